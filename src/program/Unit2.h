#pragma once

#include "TButton.h"
#include "TCheckBox.h"
#include "TColorDialog.h"
#include "TComboBox.h"
#include "TFontDialog.h"
#include "TForm.h"
#include "TImage.h"
#include "TLabel.h"

// The settings dialog "About": the about box, and the place where the user picks the
// name, the font, the background colour, blinking and the memo field.
class TForm2 : public TForm {
    Q_OBJECT
public:
    TForm2();

    TLabel* Label1;       // program name and version
    TLabel* Label2;       // freeware note
    TLabel* Label3;       // maker's notice
    TComboBox* ComboBox1; // owner box
    TLabel* Label4;       // caption of the owner box
    TButton* Button1;     // 了解
    TButton* Button2;     // font
    TButton* Button3;     // background colour
    TFontDialog* FontDialog1;
    TColorDialog* ColorDialog1;
    TCheckBox* CheckBox1; // blinking
    TCheckBox* CheckBox2; // memo field
    TImage* Image1;       // program icon
    TButton* Button4;     // edit the owner list

    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void FormShow(TObject* Sender);

    ~TForm2() override;
};

extern TForm2* Form2;
