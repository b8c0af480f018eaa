#include "Settings.h"

#include "TRegistry.h"
#include "Unit1.h"

namespace {
const char* const kKey = "\\Software\\Quillmoor\\Plaqo";
}

void RestoreSettings() {
    TRegistry reg;
    if (!reg.OpenKey(kKey, false)) return;
    // Each value is applied before the next one is read, so a failure leaves the earlier
    // ones in effect.
    Form1->SetWidth(reg.ReadInteger("Width"));
    Form1->SetHeight(reg.ReadInteger("Height"));
    Form1->SetTop(reg.ReadInteger("Top"));
    Form1->SetLeft(reg.ReadInteger("Left"));
    Form1->Label1->SetCaption(reg.ReadString("Name"));
    Form1->Label1->Font.SetName(reg.ReadString("Font"));
    Form1->Label1->SetColor(reg.ReadInteger("FColor"));
    Form1->Label1->Font.SetSize(reg.ReadInteger("FSize"));
    Form1->Panel1->SetColor(reg.ReadInteger("BColor"));
    TenmetuOn = reg.ReadBool("Tenmetu");
    MemoOn = reg.ReadBool("Memo");
    reg.CloseKey();
}

void SaveSettings() {
    TRegistry reg;
    // Not tested here: a key that cannot be opened fails at the first write.
    reg.OpenKey(kKey, true);
    reg.WriteInteger("Width", Form1->Width());
    reg.WriteInteger("Height", Form1->Height());
    reg.WriteInteger("Top", Form1->Top());
    reg.WriteInteger("Left", Form1->Left());
    reg.WriteString("Name", Form1->Label1->Caption());
    reg.WriteString("Font", Form1->Label1->Font.Name());
    reg.WriteInteger("FColor", Form1->Label1->Color());
    reg.WriteInteger("FSize", Form1->Label1->Font.Size());
    reg.WriteInteger("BColor", Form1->Panel1->Color());
    reg.WriteBool("Tenmetu", TenmetuOn);
    reg.WriteBool("Memo", MemoOn);
    reg.CloseKey();
}
