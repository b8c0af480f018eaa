#include "Settings.h"

#include "RecordLedger.h"
#include "TRegistry.h"
#include "Unit1.h"
#include "WhenOnScreen.h"

namespace {

const char* const kKey = "\\Software\\Quillmoor\\Plaqo";

RecordLedger& Ledger() {
    static RecordLedger ledger;
    return ledger;
}

// The plate's side of the record, in the record's order: the save writes it, and the
// plate's first showing notes it.
template <class Record> void PutRecord(Record& rec) {
    rec.WriteInteger("Width", Form1->Width());
    rec.WriteInteger("Height", Form1->Height());
    rec.WriteInteger("Top", Form1->Top());
    rec.WriteInteger("Left", Form1->Left());
    rec.WriteString("Name", Form1->Label1->Caption());
    rec.WriteString("Font", Form1->Label1->Font.Name());
    rec.WriteInteger("FColor", Form1->Label1->Color());
    rec.WriteInteger("FSize", Form1->Label1->Font.Size());
    rec.WriteInteger("BColor", Form1->Panel1->Color());
    rec.WriteBool("Tenmetu", TenmetuOn);
    rec.WriteBool("Memo", MemoOn);
}

} // namespace

void RestoreSettings() {
    TRegistry reg;
    if (!reg.OpenKey(kKey, false)) return;
    // Each value is applied before the next one is read, so a failure leaves the earlier
    // ones in effect.
    RecordReader rec(reg, Ledger());
    Form1->SetWidth(rec.ReadInteger("Width"));
    Form1->SetHeight(rec.ReadInteger("Height"));
    Form1->SetTop(rec.ReadInteger("Top"));
    Form1->SetLeft(rec.ReadInteger("Left"));
    Form1->Label1->SetCaption(rec.ReadString("Name"));
    Form1->Label1->Font.SetName(rec.ReadString("Font"));
    Form1->Label1->SetColor(rec.ReadInteger("FColor"));
    Form1->Label1->Font.SetSize(rec.ReadInteger("FSize"));
    Form1->Panel1->SetColor(rec.ReadInteger("BColor"));
    TenmetuOn = rec.ReadBool("Tenmetu");
    MemoOn = rec.ReadBool("Memo");
    reg.CloseKey();
}

void SaveSettings() {
    // Until the plate's show handler has ended, the plate shows nothing the user chose.
    if (!Ledger().Saves()) return;
    TRegistry reg;
    // Not tested here: a key that cannot be opened fails at the first write.
    reg.OpenKey(kKey, true);
    reg.StartTransaction();
    RecordWriter rec(reg, Ledger());
    PutRecord(rec);
    reg.Commit();
    reg.CloseKey();
}

SettingsShowing::~SettingsShowing() {
    Ledger().ShowEnded();
    // Where the window system puts the plate is its choice, not the user's.
    WhenOnScreen(*Form1, [] {
        ShownRecord shown(Ledger());
        PutRecord(shown);
    });
}
