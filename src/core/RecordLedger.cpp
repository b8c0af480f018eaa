#include "RecordLedger.h"

#include "TRegistry.h"

namespace {

// Notes the value as unreadable unless the read got through.
class Reading {
public:
    Reading(RecordLedger& ledger, const AnsiString& name) : ledger_(ledger), name_(name) {}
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
    const AnsiString& name_;
    bool done_ = false;
};

} // namespace

bool RecordLedger::Writes(const AnsiString& name, const Value& now, bool stored) const {
    if (!stored || takenIn_.count(name)) return true;
    const auto shown = shown_.find(name);
    return shown != shown_.end() && shown->second != now;
}

std::int32_t RecordReader::ReadInteger(const AnsiString& name) {
    Reading r(ledger_, name);
    return r.Done(reg_.ReadInteger(name));
}

AnsiString RecordReader::ReadString(const AnsiString& name) {
    Reading r(ledger_, name);
    return r.Done(reg_.ReadString(name));
}

bool RecordReader::ReadBool(const AnsiString& name) {
    Reading r(ledger_, name);
    return r.Done(reg_.ReadBool(name));
}

void RecordWriter::WriteInteger(const AnsiString& name, std::int32_t value) {
    if (ledger_.Writes(name, value, reg_.ValueExists(name))) reg_.WriteInteger(name, value);
}

void RecordWriter::WriteString(const AnsiString& name, const AnsiString& value) {
    if (ledger_.Writes(name, value, reg_.ValueExists(name))) reg_.WriteString(name, value);
}
