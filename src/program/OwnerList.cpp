#include "OwnerList.h"

#include "OwnerListReader.h"
#include "TextFile.h"
#include "Unit2.h"

AnsiString ReadOwnerList() {
    TextFile file("plaqo.lst");
    AnsiString first = ReadNames(file, [](const AnsiString& name) { Form2->ComboBox1->Add(name); });
    file.Close();
    return first;
}
