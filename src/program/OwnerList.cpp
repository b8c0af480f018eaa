#include "OwnerList.h"

#include "TextFile.h"
#include "Unit2.h"

AnsiString ReadOwnerList() {
    return ReadNamesFromFile("plaqo.lst",
                             [](const AnsiString& name) { Form2->ComboBox1->Add(name); });
}
