/*
 * Builds the name plate window and wires its events. Clicking the name or its panel opens the
 * settings dialog, and the show handler loads the owner list and restores stored settings. The
 * timer blinks the name, and a close request saves settings. The two global flags are shared with
 * the settings dialog and the settings table.
 */
#include "Unit1.h"

#include "OwnerList.h"
#include "Settings.h"
#include "Unit2.h"

TForm1* Form1 = nullptr;
bool TenmetuOn = false;
bool MemoOn = false;

namespace {

const TFont WindowFont("ＭＳ Ｐゴシック"_sj, -12, SHIFTJIS_CHARSET, clWindowText);

} // namespace

TForm1::TForm1() {
    SetCaption("名乗板 Ver1.1"_sj);
    Position = poDefaultPosOnly;
    SetLayoutSize(365, 132);
    SetFont(WindowFont);

    Panel1 = new TPanel(this);
    Panel1->SetBounds(0, 0, 357, 72);
    Panel1->SetAlign(alClient);

    Label1 = new TLabel(Panel1);
    Label1->SetBounds(1, 1, 355, 70);
    Label1->SetAlign(alClient);
    Label1->SetCaption("Name");
    Label1->SetHint("ここをクリックすると設定を変更できます。"_sj);
    Label1->Font.Assign(TFont("ＭＳ Ｐゴシック"_sj, -64, SHIFTJIS_CHARSET, clBlack));

    Panel2 = new TPanel(this);
    Panel2->SetBounds(0, 72, 357, 33);
    Panel2->SetAlign(alBottom);

    Label2 = new TLabel(Panel2);
    Label2->SetBounds(8, 11, 337, 14);
    Label2->Font.Assign(WindowFont);
    Label2->SetCaption("このデスクトップを占有しているのは私です。"_sj);

    // Created after the sentence, so it lies over it.
    Edit1 = new TEdit(Panel2);
    Edit1->SetBounds(8, 8, 340, 20);
    Edit1->SetFont(WindowFont);
    Edit1->SetHint("メモを書くことができます。"_sj);
    Edit1->SetAccessibleName("メモ"_sj);

    Timer1 = new TTimer(this, 500);

    Panel1->OnClick = [this](TObject* s) { Label1Click(s); };
    Label1->OnClick = [this](TObject* s) { Label1Click(s); };
    Timer1->OnTimer = [this](TObject* s) { flush(s); };
    OnShow = [this](TObject* s) { Initform(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
}

void TForm1::Label1Click(TObject*) { Form2->Show(); }

void TForm1::Initform(TObject*) {
    // Lives to the end of the handler, so its destructor notes the values as shown only after the
    // restore and the memo visibility have been applied.
    const SettingsShowing showing;
    // A list that cannot be read is reported, and the stored settings are applied all
    // the same: the next close would otherwise write the layout over them.
    CallHandler([this] {
        AnsiString first = ReadOwnerList();
        Label1->SetCaption(first);
        Form2->ComboBox1->SetText(first);
    });
    // Runs after the owner list, so a stored Name replaces the list's first name.
    RestoreSettings();
    Edit1->SetVisible(MemoOn);
}

void TForm1::flush(TObject*) {
    // Each tick flips the name's visibility. When blinking is turned off the name keeps its last
    // state until the dialog's OK button shows it again.
    if (TenmetuOn) Label1->SetVisible(!Label1->Visible());
}

// CanClose is left unchanged, so this handler only saves.
void TForm1::FormCloseQuery(TObject*, bool&) { SaveSettings(); }
