#pragma once

#include "TEdit.h"
#include "TForm.h"
#include "TLabel.h"
#include "TPanel.h"
#include "TTimer.h"

// The name plate: the name in large letters on the name panel, and under it the fixed
// sentence or the memo field.
class TForm1 : public TForm {
    Q_OBJECT
public:
    TForm1();

    TPanel* Panel1; // name panel
    TLabel* Label1; // the name
    TPanel* Panel2; // bottom panel
    TEdit* Edit1;   // memo field
    TLabel* Label2; // the fixed sentence
    TTimer* Timer1; // blink timer

    void Label1Click(TObject* Sender);
    void Initform(TObject* Sender);
    void flush(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
};

extern TForm1* Form1;

// The name blinks.
extern bool TenmetuOn;
// The memo field replaces the fixed sentence.
extern bool MemoOn;
