#pragma once

#include "AnsiString.h"
#include "Handler.h"
#include "NestedLoop.h"
#include "StartupInfo.h"

#include <QApplication>
#include <exception>
#include <new>

class TForm;
class AppWindow;

class TApplication : public QApplication, public NestedLoopCounter {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The system's start-up step that prepares the application; everything it would
    // prepare is done by the constructor here, so it is kept only as the step itself.
    void Initialize();

    // The title: the taskbar entry's text and the error box's caption, at most 255 bytes.
    AnsiString Title() const;
    void SetTitle(const AnsiString& title);

    // Creates a window; the first one becomes the main window. The global is set before
    // the window's construction starts.
    template <class T> void CreateForm(T*& reference) {
        void* memory = ::operator new(sizeof(T));
        reference = static_cast<T*>(memory);
        try {
            new (memory) T();
        } catch (...) {
            reference = nullptr;
            ::operator delete(memory);
            throw;
        }
        Adopt(reference);
    }

    // Shows the main window as the start-up show request says.
    void ShowMainForm(int showCommand);
    // Runs the message loop until the terminated flag is set; then hides the windows.
    void Run();

    bool Terminated() const { return terminated_; }

    // Posts the quit request (the close of the main window). The loop ends once no nested
    // wait is left.
    void PostQuitMessage();

    // The session ends (a signal, the session manager's end or its loss): the main window's
    // close query runs, without the error box, unless the state was saved for this end
    // already; the program ends with status 0 whatever it answered.
    void EndSession();
    // The same once the display has gone: the windows can no longer be used, so the process
    // ends at once after the save.
    [[noreturn]] void EndSessionWithoutDisplay();

    // Nested loops of the program (the editor wait, the error box, standard dialogs):
    // the main loop ends only when none is running.
    void EnterNestedLoop() override { ++nesting_; }
    void LeaveNestedLoop() override;

    // The failure report: the error box, task-modal, captioned with the title.
    void ShowException(const std::exception& e);
    // A failure outside any handler (the windows could not be made): reported without an
    // owner, with the module and the failure's class; gives the exit status, 1.
    int ReportStartupFailure(const std::exception& e);

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* e) override;

private:
    void Adopt(TForm* form);
    void TakeQuitRequest();
    void SaveForEnd();

    AnsiString title_;
    TForm* mainForm_ = nullptr;
    QList<TForm*> forms_;
    AppWindow* appWindow_ = nullptr;
    bool terminated_ = false;
    int nesting_ = 0;
    // The state as shown was saved for the end of the session (the session manager asked,
    // or the end has begun): a further end writes nothing.
    bool savedForEnd_ = false;
};

extern TApplication* Application;
