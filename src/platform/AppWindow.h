#pragma once

#include "AnsiString.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

class TForm;

// The application's own top-level window: it carries the title and the program icon and
// is the program's one taskbar entry; the program's windows have none of their own.
// It is on the screen, without size, while any program window is visible. Minimising the
// plate minimises the application: every program window disappears and only the entry
// stays; restoring the entry brings back the windows that were visible. Where the window
// system has no such stand-in, it stays hidden and each window keeps an entry of its own.
class AppWindow : public QWidget {
    Q_OBJECT
public:
    AppWindow();

    void SetTitle(const AnsiString& title);
    void Own(TForm* form);
    // Only the taskbar entry; the form is shown when the user first restores it.
    void StartMinimized(TForm* mainForm);
    // On the screen, without size and without activation.
    void ShowEntry();

    static QIcon ProgramIcon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* e) override;
    // "Close" on the taskbar entry closes the main window.
    void closeEvent(QCloseEvent* e) override;

private:
    void Minimize();
    void Restore();
    void Sync();

    QList<QPointer<TForm>> forms_;
    // The windows that minimising hid, each with its client area's place on the screen.
    QList<QPair<QPointer<TForm>, QPoint>> hiddenByMinimize_;
    QPointer<TForm> showOnRestore_;
    // The program window that was active last: choosing the entry activates it again.
    QPointer<TForm> lastActive_;
    bool minimized_ = false;
};
