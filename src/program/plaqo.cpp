/*
 * Starts the program: builds the application, sets its title, creates Form1 then Form2, shows the
 * main form as the start-up information asks, and runs until it quits; a start-up exception
 * becomes the exit status.
 */
#include "StartupInfo.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"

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
        // Outside any handler: the windows could not be made.
        return Application->ReportStartupFailure(e);
    }
    return 0;
}
