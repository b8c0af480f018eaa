#include "Exception.h"
#include "Graphics.h"
#include "Messages.h"
#include "StartupInfo.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QFileInfo>
#include <QMessageBox>
#include <typeinfo>

namespace {

// A failure outside any handler: the windows could not be made. Reported without an
// owner, then the program ends with status 1.
int ReportStartupFailure(const std::exception& e) {
    const auto* ex = dynamic_cast<const Exception*>(&e);
    AnsiString className = ex ? ex->ClassName() : "Exception";
    AnsiString message = ex ? ex->Message : AnsiString(e.what());
    AnsiString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    // The place: where the failure's object lies; any eight digits serve to tell failures apart.
    auto place = reinterpret_cast<std::uintptr_t>(&e);
    AnsiString text = messages::ApplicationErrorText(className, module, place, message);
    QMessageBox box(QMessageBox::Critical, ToQString(messages::kApplicationErrorCaption),
                    ToQString(text), QMessageBox::Ok);
    box.exec();
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    TApplication app(argc, argv);
    try {
        Application->Initialize();
        Application->SetTitle("名乗板 Ver1.0"_sj);
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->ShowMainForm(StartupShowCommand());
        Application->Run();
    } catch (const std::exception& e) {
        return ReportStartupFailure(e);
    }
    return 0;
}
