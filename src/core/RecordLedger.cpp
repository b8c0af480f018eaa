/*
 * Ties registry reads and writes to a RecordLedger. Each RecordReader read runs under a Reading
 * guard, which notes the name in the ledger whether the read returns or throws. RecordWriter asks
 * the ledger's Writes before each write, so only the values the ledger allows reach the store.
 */
#include "RecordLedger.h"

#include "TRegistry.h"

namespace {

// Notes the value as unreadable unless the read got through.
class Reading {
public:
    Reading(RecordLedger& ledger, const AnsiString& name) : ledger_(ledger), name_(name) {}
    // Runs on return and on a throw alike, so a failed read is still noted and its value gets
    // repaired at the close.
    ~Reading() {
        if (done_)
            ledger_.Applied(name_);
        else
            ledger_.Unreadable(name_);
    }
    template <class T> T Done(T value) {
        done_ = true;
        return value;
    }

private:
    RecordLedger& ledger_;
    // A reference, so the name must outlive the guard, as Read's parameter does.
    const AnsiString& name_;
    bool done_ = false;
};

} // namespace

// A missing value or one taken in is written; otherwise only a changed shown value is written,
// e.g. shown 5 and now 7 writes, while a value never shown does not.
bool RecordLedger::Writes(const AnsiString& name, const Value& now, bool stored) const {
    if (!stored || takenIn_.count(name)) return true;
    const auto shown = shown_.find(name);
    return shown != shown_.end() && shown->second != now;
}

RecordLedger::Value RecordReader::Read(const AnsiString& name, RecordType type) {
    Reading r(ledger_, name);
    switch (type) {
    case RecordType::Integer:
        return r.Done(RecordLedger::Value(reg_.ReadInteger(name)));
    case RecordType::String:
        return r.Done(RecordLedger::Value(reg_.ReadString(name)));
    // Falls through to the integer read, storing ReadBool's result as 0 or 1.
    case RecordType::Boolean:
        break;
    }
    return r.Done(RecordLedger::Value(std::int32_t(reg_.ReadBool(name))));
}

void RecordWriter::Write(const AnsiString& name, RecordType type,
                         const RecordLedger::Value& value) {
    if (!ledger_.Writes(name, value, reg_.ValueExists(name))) return;
    switch (type) {
    case RecordType::Integer:
        reg_.WriteInteger(name, std::get<std::int32_t>(value));
        break;
    case RecordType::String:
        reg_.WriteString(name, std::get<AnsiString>(value));
        break;
    case RecordType::Boolean:
        reg_.WriteBool(name, std::get<std::int32_t>(value) != 0);
        break;
    }
}
