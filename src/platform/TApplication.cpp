#include "TApplication.h"

#include "AppWindow.h"
#include "DisplayChoice.h"
#include "EndSignals.h"
#include "Exception.h"
#include "MadeAfterFirstPaint.h"
#include "Messages.h"
#include "PlaqoStyle.h"
#include "QtEdge.h"
#include "Screen.h"
#include "SessionLink.h"
#include "TForm.h"
#include "TaskModal.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QThread>
#include <QTranslator>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

TApplication* Application = nullptr;

namespace {

// The quit request as it sits in the queue.
const QEvent::Type kQuitRequest = static_cast<QEvent::Type>(QEvent::User + 1);
// Asks the main loop to end once no nested loop is left.
const QEvent::Type kQuitCheck = static_cast<QEvent::Type>(QEvent::User + 2);

// Qt's messages while it opens the display: held back, and dropped with the rest of its
// report when no platform can be opened, which Qt would otherwise end with an abort.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage>* heldMessages = nullptr;
QtMessageHandler qtMessageHandler = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        ReportNoDisplay();
        _exit(1);
    }
    heldMessages->append({type, QByteArray(context.category), text});
}

// The program takes no command-line arguments, so Qt is given none of them either: its
// own options (-reverse, -platform, -qwindowtitle, ...) would change the windows.
int& QtArguments(int argc) {
    static int programNameOnly = 1;
    if (argc < 1) programNameOnly = 0;
    if (!ChooseDisplay()) std::exit(1);
    heldMessages = new QList<HeldMessage>;
    qtMessageHandler = qInstallMessageHandler(HoldMessage);
    return programNameOnly;
}

// Qt ends the process as soon as its connection to the display breaks (the X server or the
// Wayland compositor went away, as at a log-out from a desktop without a session manager):
// exit(1) on X11, _exit(1) on Wayland. Its warning in these words is the last thing that
// runs before, and the only one both have in common.
bool ReportsLostDisplay(QtMsgType type, const QString& text) {
    return type == QtWarningMsg && (text.startsWith(u"The X11 connection broke"_qs) ||
                                    text.startsWith(u"The Wayland connection broke"_qs) ||
                                    text.startsWith(u"The Wayland connection experienced"_qs));
}

void PassMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (qtMessageHandler)
        qtMessageHandler(type, context, text);
    else
        qt_message_output(type, context, text);
    if (!ReportsLostDisplay(type, text) || !Application) return;
    if (QThread::currentThread() == Application->thread()) Application->EndSessionWithoutDisplay();
    // Qt's Wayland side finds the loss on its reading thread, which ends the process as
    // soon as this returns: the save belongs to the event loop's thread, so that one is
    // woken for it and this one waits for the end.
    QMetaObject::invokeMethod(
        Application, [] { Application->EndSessionWithoutDisplay(); }, Qt::QueuedConnection);
    for (;;) QThread::sleep(3600);
}

void ReleaseMessages() {
    qInstallMessageHandler(PassMessage);
    for (const HeldMessage& m : *heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        PassMessage(m.type, context, m.text);
    }
    delete heldMessages;
    heldMessages = nullptr;
}

// A box at least as wide as its caption: the window system draws the caption between the
// window's icon and its three buttons, and Qt leaves only a little room beside it, so a
// short text cut the caption down to its first character.
void WidenToCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont font = box.font();
    font.setBold(true);
    const QFontMetrics m(font);
    const int button = m.height() + 8;
    const int width = m.horizontalAdvance(box.windowTitle()) + 5 * button;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

void CallHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        if (Application) Application->ShowException(e);
    }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(QtArguments(argc), argv) {
    ReleaseMessages();
    Application = this;
    setQuitOnLastWindowClosed(false);
    setDesktopFileName(u"io.github.quillmoor.plaqo"_qs);
    setStyle(new PlaqoStyle(style()->name()));
    RegisterFontSubstitutions();
    if (QScreen* s = primaryScreen()) Screen::PixelsPerInch = qRound(s->logicalDotsPerInchY());

    // Qt's own texts (the colour dialog, box buttons) in Japanese where the translation exists.
    auto* tr = new QTranslator(this);
    if (tr->load(QLocale(QLocale::Japanese), u"qtbase"_qs, u"_"_qs,
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(tr);

    // Before a log-out the session manager asks: the plate's close query answers, and a
    // failure there answers no. The log-out itself then ends the program without a
    // further save.
    connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!mainForm_) return;
        if (mainForm_->QueryEnd())
            savedForEnd_ = true;
        else
            manager.cancel();
    });

    // Without a session manager the end of a session comes as a signal, or the session
    // manager goes away in the middle of one: the same question, and nobody left to answer
    // a box.
    WatchEndSignals(this, [this] { EndSession(); });
    // Through the global: the link can break while the application object is being
    // destroyed, when Qt closes it.
    WatchSessionManagerLink([] {
        if (Application) Application->EndSession();
    });
    QAccessible::installFactory(TForm::AccessibleFactory);

    appWindow_ = new AppWindow();
    // Until the program sets one, the title is the program file's name.
    SetTitle(QFileInfo(applicationFilePath()).completeBaseName().toStdString());
}

TApplication::~TApplication() {
    savedForEnd_ = true;
    for (TForm* f : forms_) delete f;
    forms_.clear();
    mainForm_ = nullptr;
    delete appWindow_;
    Application = nullptr;
}

void TApplication::Initialize() {}

AnsiString TApplication::Title() const { return title_; }

void TApplication::SetTitle(const AnsiString& title) {
    title_ = UpToNul(title).substr(0, 255);
    appWindow_->SetTitle(title_);
}

void TApplication::Adopt(TForm* form) {
    forms_.append(form);
    if (!mainForm_) {
        mainForm_ = form;
        form->SetCloseEndsProgram([this] { PostQuitMessage(); });
    }
    appWindow_->Own(form);
}

void TApplication::ShowMainForm(int showCommand) {
    // The taskbar entry is there before the plate: an error box of its show handler comes
    // up while the plate is not yet visible.
    if (showCommand != SW_SHOWMINNOACTIVE) appWindow_->ShowEntry();
    switch (showCommand) {
    case SW_SHOWMAXIMIZED:
        mainForm_->SetWindowState(wsMaximized);
        mainForm_->Show();
        break;
    case SW_SHOWMINNOACTIVE:
        // Only the taskbar entry: the plate is shown, and its show handler runs, when the
        // user first restores the application.
        appWindow_->StartMinimized(mainForm_);
        break;
    default:
        mainForm_->Show();
        break;
    }
    // What no window shows yet is made once the plate is on the screen.
    MadeAfterFirstPaint::AfterFirstPaintOf(mainForm_);
}

void TApplication::Run() {
    if (!terminated_) exec();
    // Whatever was to be saved has been saved by the close query; an end of the session
    // from now on has nothing more to write.
    savedForEnd_ = true;
    for (TForm* f : forms_) f->hide();
    appWindow_->hide();
}

void TApplication::PostQuitMessage() { postEvent(this, new QEvent(kQuitRequest)); }

void TApplication::TakeQuitRequest() {
    terminated_ = true;
    if (nesting_ == 0) exit(0);
}

void TApplication::SaveForEnd() {
    if (savedForEnd_ || !mainForm_) return;
    savedForEnd_ = true;
    mainForm_->QueryEnd(false);
}

void TApplication::EndSession() {
    SaveForEnd();
    // Ends every loop at once, nested ones included; nothing waits for them any more.
    terminated_ = true;
    exit(0);
}

void TApplication::EndSessionWithoutDisplay() {
    // The state is taken from what the windows last reported, which the program's side
    // keeps; nothing here asks the display.
    SaveForEnd();
    std::fflush(nullptr);
    _exit(0);
}

void TApplication::LeaveNestedLoop() {
    --nesting_;
    // The quit request may have been taken inside; the main loop ends only after the
    // handler that ran the nested loop has returned, so the check is posted, not run.
    if (nesting_ == 0 && terminated_) postEvent(this, new QEvent(kQuitCheck));
}

bool TApplication::event(QEvent* e) {
    // The session manager's word that the session ends now, after it asked or without
    // asking: closing the windows as Qt would do here runs the close query a second time,
    // and shows its failure to nobody.
    if (e->type() == QEvent::Quit) {
        EndSession();
        return true;
    }
    if (e->type() == kQuitRequest) {
        TakeQuitRequest();
        return true;
    }
    if (e->type() == kQuitCheck) {
        if (terminated_ && nesting_ == 0) exit(0);
        return true;
    }
    return QApplication::event(e);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // The user goes on after a session manager asked without ending the session (a
    // checkpoint, a cancelled log-out): what is shown may change again.
    if (savedForEnd_ && !terminated_ &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        savedForEnd_ = false;
    // The safety net: handlers are wrapped where they are called, so nothing should
    // arrive here; whatever does is still reported rather than ending the program.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e);
        return true;
    }
}

void TApplication::ShowException(const std::exception& e) {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    if (dynamic_cast<const EAbort*>(&e)) return;
    const auto* ex = dynamic_cast<const Exception*>(&e);
    AnsiString text = messages::WithFullStop(ex ? ex->Message : AnsiString(e.what()));

    TaskModalScope modal;
    QMessageBox box(QMessageBox::Critical, ToQString(title_), ToQString(text), QMessageBox::Ok);
    box.setWindowIcon(appWindow_->windowIcon());
    WidenToCaption(box);
    // Owned by the application window, so it has no taskbar entry of its own.
    box.winId();
    if (appWindow_->isVisible()) box.windowHandle()->setTransientParent(appWindow_->windowHandle());
    box.exec();
}

int TApplication::ReportStartupFailure(const std::exception& e) {
    const auto* ex = dynamic_cast<const Exception*>(&e);
    AnsiString className = ex ? ex->ClassName() : "Exception";
    AnsiString message = ex ? ex->Message : AnsiString(e.what());
    AnsiString module = QFileInfo(applicationFilePath()).fileName().toStdString();
    // The place: where the failure's object lies; any eight digits serve to tell failures apart.
    auto place = reinterpret_cast<std::uintptr_t>(&e);
    AnsiString text = messages::ApplicationErrorText(className, module, place, message);
    QMessageBox box(QMessageBox::Critical, ToQString(messages::ApplicationErrorCaption()),
                    ToQString(text), QMessageBox::Ok);
    box.exec();
    return 1;
}
