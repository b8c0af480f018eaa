/*
 * Fills the settings dialog's owner box from plaqo.lst through ReadNamesFromFile; a failure is
 * logged with the path, then rethrown.
 */
#include "OwnerList.h"

#include "Exception.h"
#include "StoreLog.h"
#include "TextFile.h"
#include "Unit2.h"

AnsiString ReadOwnerList() {
    const char* const path = "plaqo.lst";
    try {
        return ReadNamesFromFile(path, [](const AnsiString& name) { Form2->ComboBox1->Add(name); });
    } catch (const Exception& e) {
        LogListFailure(e, path);
        throw;
    }
}
