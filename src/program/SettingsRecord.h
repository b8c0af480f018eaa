#pragma once

#include "RecordLedger.h"

#include <span>

// The settings record, defined once: its values in the order in which they are restored
// and saved, each with its stored type and the part of the plate it holds. The restore,
// the save and the tests walk this table, so a new setting is one more row here (and the
// control that changes it).
struct Setting {
    const char* name;
    RecordType type;
    // The plate's value as the save writes it, and applying a value the restore read.
    RecordLedger::Value (*get)();
    void (*set)(const RecordLedger::Value&);
};

std::span<const Setting> SettingsRecord();
