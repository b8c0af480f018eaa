#pragma once

#include "AnsiString.h"

#include <cstdint>
#include <map>
#include <set>
#include <variant>

class TRegistry;

// What this run knows of the stored settings record. A close writes back what the plate
// took in from the record, what could not be read (so that it is repaired) and what changed
// once the plate was on the screen; a stored value that the plate never took in stays as
// it is, so a restore cut short, or a close before the restore, loses nothing. Values the
// store lacks are always written.
class RecordLedger {
public:
    using Value = std::variant<std::int32_t, AnsiString>;

    void Applied(const AnsiString& name) { takenIn_.insert(name); }
    void Unreadable(const AnsiString& name) { takenIn_.insert(name); }
    // The plate's show handler has ended, however it ended.
    void ShowEnded() { showEnded_ = true; }
    // The plate's value once it is on the screen: what differs from it later is the user's.
    void Shown(const AnsiString& name, const Value& value) { shown_[name] = value; }

    // Before the show handler has ended, the plate holds nothing of the user's.
    bool Saves() const { return showEnded_; }
    // stored: the store holds a value of that name now.
    bool Writes(const AnsiString& name, const Value& now, bool stored) const;

private:
    bool showEnded_ = false;
    std::set<AnsiString> takenIn_;
    std::map<AnsiString, Value> shown_;
};

// How a value of the record is stored: a Boolean is an integer, 1 or 0, and reads as true
// when it is not 0.
enum class RecordType { Integer, String, Boolean };

// The restore's reads, each noted in the ledger as applied or as unreadable. A read that
// fails still fails. Integers and Booleans come as std::int32_t, strings as AnsiString.
class RecordReader {
public:
    RecordReader(TRegistry& reg, RecordLedger& ledger) : reg_(reg), ledger_(ledger) {}
    RecordLedger::Value Read(const AnsiString& name, RecordType type);

private:
    TRegistry& reg_;
    RecordLedger& ledger_;
};

// The save's writes: each value is written only when the ledger says so.
class RecordWriter {
public:
    RecordWriter(TRegistry& reg, const RecordLedger& ledger) : reg_(reg), ledger_(ledger) {}
    void Write(const AnsiString& name, RecordType type, const RecordLedger::Value& value);

private:
    TRegistry& reg_;
    const RecordLedger& ledger_;
};
