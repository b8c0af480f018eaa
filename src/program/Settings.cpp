#include "Settings.h"

#include "Exception.h"
#include "RecordLedger.h"
#include "SettingsRecord.h"
#include "StoreLog.h"
#include "TRegistry.h"
#include "Unit1.h"
#include "WhenOnScreen.h"

namespace {

const char* const kKey = "\\Software\\Quillmoor\\Plaqo";

RecordLedger& Ledger() {
    static RecordLedger ledger;
    return ledger;
}

} // namespace

void RestoreSettings() {
    TRegistry reg;
    if (!reg.OpenKey(kKey, false)) {
        LogStoreNotRead(reg.OpenFailure());
        return;
    }
    // Each value is applied before the next one is read, so a failure leaves the earlier
    // ones in effect.
    RecordReader rec(reg, Ledger());
    try {
        for (const Setting& s : SettingsRecord()) s.set(rec.Read(s.name, s.type));
    } catch (const ERegistryException& e) {
        LogStoreFailure(e);
        throw;
    }
    reg.CloseKey();
}

void SaveSettings() {
    // Until the plate's show handler has ended, the plate shows nothing the user chose.
    if (!Ledger().Saves()) return;
    TRegistry reg;
    // Not tested here: a key that cannot be opened fails at the first write.
    reg.OpenKey(kKey, true);
    try {
        reg.StartTransaction();
        RecordWriter rec(reg, Ledger());
        for (const Setting& s : SettingsRecord()) rec.Write(s.name, s.type, s.get());
        reg.Commit();
    } catch (const ERegistryException& e) {
        LogStoreFailure(e);
        throw;
    }
    reg.CloseKey();
}

SettingsShowing::~SettingsShowing() {
    Ledger().ShowEnded();
    // Where the window system puts the plate is its choice, not the user's.
    WhenOnScreen(*Form1, [] {
        for (const Setting& s : SettingsRecord()) Ledger().Shown(s.name, s.get());
    });
}
