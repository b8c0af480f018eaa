#include "Unit1.h"

#include "Graphics.h"
#include "OwnerList.h"
#include "Settings.h"
#include "TControl.h"
#include "Unit2.h"

TForm1* Form1 = nullptr;
bool TenmetuOn = false;
bool MemoOn = false;

namespace {

TFont WindowFont() {
    TFont f;
    f.SetName("ＭＳ Ｐゴシック"_sj);
    f.SetHeight(-12);
    f.SetCharset(SHIFTJIS_CHARSET);
    f.SetColor(clWindowText);
    return f;
}

} // namespace

TForm1::TForm1() {
    SetCaption("名乗板 Ver1.1"_sj);
    Position = poDefaultPosOnly;
    SetWidth(365);
    SetHeight(132);
    setFont(ToQFont(WindowFont()));

    Panel1 = new TPanel(this);
    Panel1->setGeometry(0, 0, 357, 72);
    SetAlign(Panel1, alClient);

    Label1 = new TLabel(Panel1);
    Label1->setGeometry(1, 1, 355, 70);
    SetAlign(Label1, alClient);
    Label1->SetCaption("Name");
    Label1->SetHint("ここをクリックすると設定を変更できます。"_sj);
    Label1->Font.SetName("ＭＳ Ｐゴシック"_sj);
    Label1->Font.SetHeight(-64);
    Label1->Font.SetCharset(SHIFTJIS_CHARSET);
    Label1->Font.SetColor(clBlack);

    Panel2 = new TPanel(this);
    Panel2->setGeometry(0, 72, 357, 33);
    SetAlign(Panel2, alBottom);

    Label2 = new TLabel(Panel2);
    Label2->setGeometry(8, 11, 337, 14);
    Label2->Font.Assign(WindowFont());
    Label2->SetCaption("このデスクトップを占有しているのは私です。"_sj);

    // Created after the sentence, so it lies over it.
    Edit1 = new TEdit(Panel2);
    Edit1->setGeometry(8, 8, 340, 20);
    Edit1->SetFont(WindowFont());
    Edit1->SetHint("メモを書くことができます。"_sj);

    Timer1 = new TTimer(this, 500);

    Panel1->OnClick = [this](TObject* s) { Label1Click(s); };
    Label1->OnClick = [this](TObject* s) { Label1Click(s); };
    Timer1->OnTimer = [this](TObject* s) { flush(s); };
    OnShow = [this](TObject* s) { Initform(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
}

void TForm1::Label1Click(TObject*) { Form2->Show(); }

void TForm1::Initform(TObject*) {
    // A list that cannot be read is reported, and the stored settings are applied all
    // the same: the next close would otherwise write the layout over them.
    CallHandler([this] {
        AnsiString first = ReadOwnerList();
        Label1->SetCaption(first);
        Form2->ComboBox1->SetText(first);
    });
    RestoreSettings();
    Edit1->SetVisible(MemoOn);
}

void TForm1::flush(TObject*) {
    if (TenmetuOn) Label1->SetVisible(!Label1->Visible());
}

void TForm1::FormCloseQuery(TObject*, bool&) { SaveSettings(); }
