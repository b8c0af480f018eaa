/*
 * Builds the settings dialog that edits the plate. Its OK button copies the chosen owner name and
 * the two check boxes into the plate and the shared flags. The font and colour buttons run pickers
 * on the plate's name font and panel colour. The edit button runs the owner list editor, then
 * reloads the list. Each time the dialog is shown, it resets the box and check boxes to what the
 * plate holds.
 */
#include "Unit2.h"

#include "ChildProcess.h"
#include "MulDiv.h"
#include "OwnerList.h"
#include "Screen.h"
#include "Unit1.h"

TForm2* Form2 = nullptr;

namespace {

// The layout is drawn at 96 pixels per inch, where the dialog's text is 12 pixels high.
constexpr int kDesignPixelsPerInch = 96;
constexpr int kDesignTextHeight = 12;

// Scales the 12-pixel design height to the screen: at 144 pixels per inch, MulDiv(-12, 144, 96)
// gives -18. The negative height gives the character height, not the cell height.
TFont DialogFont() {
    return TFont("ＭＳ Ｐゴシック"_sj,
                 MulDiv(-kDesignTextHeight, Screen::PixelsPerInch, kDesignPixelsPerInch),
                 SHIFTJIS_CHARSET, clWindowText);
}

TLabel* MakeLabel(TForm* parent, int left, int top, int width, int height,
                  const AnsiString& caption) {
    auto* l = new TLabel(parent);
    l->SetBounds(left, top, width, height);
    l->Font.Assign(DialogFont());
    // With autosize on, the caption decides the final size, so width and height are only starting
    // values.
    l->SetAutoSize(true);
    l->SetCaption(caption);
    return l;
}

TButton* MakeButton(TForm* parent, int left, int top, int width, int height,
                    const AnsiString& caption) {
    auto* b = new TButton(parent, caption);
    b->SetBounds(left, top, width, height);
    return b;
}

} // namespace

TForm2::TForm2() {
    SetCaption("About");
    SetLayoutSize(278, 189);
    SetLeft(200);
    SetTop(229);
    Position = poScreenCenter;
    SetColor(clBtnFace);
    SetFont(DialogFont());

    Label1 = MakeLabel(this, 56, 6, 150, 12, "名乗板 for Windows95 Ver1.1"_sj);
    Label2 = MakeLabel(this, 99, 51, 48, 12, "Free Soft");
    Label3 = MakeLabel(this, 24, 32, 212, 12, "Copyright (C) 1996 Quillmoor");
    ComboBox1 = new TComboBox(this);
    ComboBox1->SetBounds(58, 64, 135, 20);
    ComboBox1->SetText("Anyone");
    Label4 = MakeLabel(this, 6, 64, 42, 12, "所有者 :"_sj);
    Label4->SetFocusControl(ComboBox1);
    Button1 = MakeButton(this, 30, 134, 206, 20, "了解"_sj);
    Button2 = MakeButton(this, 30, 90, 97, 20, "フォント変更"_sj);
    Button3 = MakeButton(this, 133, 90, 103, 20, "背面色変更"_sj);
    FontDialog1 = new TFontDialog();
    FontDialog1->Font.Assign(DialogFont());
    FontDialog1->Font.SetHeight(-15);
    ColorDialog1 = new TColorDialog();
    CheckBox1 = new TCheckBox(this, "点滅させる"_sj);
    CheckBox1->SetBounds(30, 115, 84, 14);
    CheckBox2 = new TCheckBox(this, "ﾒﾓ機能"_sj);
    CheckBox2->SetBounds(133, 115, 103, 14);
    Image1 = new TImage(this);
    Image1->SetBounds(13, 0, 26, 26);
    Image1->LoadProgramIcon();
    Button4 = MakeButton(this, 200, 64, 41, 17, "編集"_sj);

    // The dialog's face has no internal leading: its text height is its character height.
    // (Measuring the stand-in face would move the controls even at 96 pixels per inch.)
    const int textHeight = -DialogFont().Height();
    // At 96 pixels per inch textHeight is 12 and nothing is scaled; at 144 it is 18, and
    // ScaleBy(18, 12) enlarges the layout by half.
    if (textHeight != kDesignTextHeight) ScaleBy(textHeight, kDesignTextHeight);

    // The owner box takes focus first; the edit button comes last, though it sits beside the box.
    ComboBox1->SetTabOrder(0);
    Button1->SetTabOrder(1);
    Button2->SetTabOrder(2);
    Button3->SetTabOrder(3);
    CheckBox1->SetTabOrder(4);
    CheckBox2->SetTabOrder(5);
    Button4->SetTabOrder(6);

    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    Button3->OnClick = [this](TObject* s) { Button3Click(s); };
    Button4->OnClick = [this](TObject* s) { Button4Click(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

// The two pickers are created with no parent, so the dialog deletes them itself.
TForm2::~TForm2() {
    delete FontDialog1;
    delete ColorDialog1;
}

void TForm2::Button1Click(TObject*) {
    Form1->Label1->SetCaption(ComboBox1->Text());
    // Shows the name again in case blinking had left it hidden.
    Form1->Label1->SetVisible(true);
    TenmetuOn = CheckBox1->Checked();
    MemoOn = CheckBox2->Checked();
    Form1->Edit1->SetVisible(MemoOn);
    Close();
}

// The picker starts from the plate's current font, and only a confirmed choice is copied back.
void TForm2::Button2Click(TObject*) {
    FontDialog1->Font.Assign(Form1->Label1->Font);
    if (FontDialog1->Execute()) Form1->Label1->Font.Assign(FontDialog1->Font);
}

void TForm2::Button3Click(TObject*) {
    ColorDialog1->Color = Form1->Panel1->Color();
    if (ColorDialog1->Execute()) Form1->Panel1->SetColor(ColorDialog1->Color);
}

// Waits for the editor to exit before reloading. If it cannot be started, the list is still
// cleared and read again.
void TForm2::Button4Click(TObject*) {
    ChildProcess editor;
    if (editor.StartOwnerListEditor()) {
        editor.WaitFor();
        editor.Release();
    }
    ComboBox1->Clear();
    ReadOwnerList();
}

void TForm2::FormShow(TObject*) {
    // The box opens with the name the plate shows, as the check boxes open with the flags:
    // what was not confirmed is dropped.
    ComboBox1->SetText(Form1->Label1->Caption());
    CheckBox1->SetChecked(TenmetuOn);
    CheckBox2->SetChecked(MemoOn);
}
