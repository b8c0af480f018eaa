#pragma once

#include "AnsiString.h"
#include "TColor.h"
#include "TControl.h"
#include "TFont.h"

#include <QAccessible>
#include <QRect>
#include <QWidget>

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition { poDesigned, poDefaultPosOnly, poScreenCenter };

// A top-level window. Its bounds are the outer rectangle, frame included, as the window
// system last reported it. Showing runs the show handler first; closing asks the close
// query; the main window's close ends the program, any other window's only hides it.
class TForm : public QWidget, public TObject {
    Q_OBJECT
public:
    // Where the client area was on the screen when the window was last moved or resized,
    // as the window system has it. Asked only as the window is minimised, the answer may
    // be a frame the window manager is already moving away (Openbox's iconify animation).
    QPoint ClientPlace() const;
    TForm();

    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);

    int Left() const { return bounds_.x(); }
    int Top() const { return bounds_.y(); }
    int Width() const { return bounds_.width(); }
    int Height() const { return bounds_.height(); }
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    void SetBounds(int left, int top, int width, int height);
    // The outer size of the layout, drawn for the frame of a sizeable window with a caption
    // bar at 96 pixels per inch. The client area it leaves there is kept on every frame:
    // where the window manager's frame is larger, the outer size grows. A size set later
    // (a stored one) is taken as it is.
    void SetLayoutSize(int width, int height);

    TPosition Position = poDesigned;
    TWindowState WindowState() const;
    void SetWindowState(TWindowState s);

    // Hidden: show handler, then visible, raised and activated. Visible: only raised and
    // activated.
    void Show();
    // Asks the close query, as the close box does.
    void Close() { close(); }

    TNotifyEvent OnShow;
    TCloseQueryEvent OnCloseQuery;

    // The font of the window and of the controls that do not draw with their own.
    void SetFont(const TFont& font);
    // The window's background; a system colour follows the desktop's palette.
    void SetColor(TColor color);
    // Scales the controls' bounds by m / d (the layout drawn for another text height).
    void ScaleBy(int m, int d);

    // Given by the application to its main window: the close ends the program, where
    // any other window's close only hides it.
    void SetCloseEndsProgram(std::function<void()> endProgram) {
        endProgram_ = std::move(endProgram);
    }
    bool IsMainWindow() const { return bool(endProgram_); }

    // The frame that the window system puts around the client area: the standard frame
    // until the window manager has reported its own.
    QMargins FrameMargins() const;
    // Moves the window so that its outer top-left corner lies at topLeft.
    void MoveOuter(QPoint topLeft);

    // The session manager asks before a log-out: the close query's answer. A failure is
    // reported only where someone can still answer the box.
    bool QueryEnd(bool reportFailure = true);

    // For assistive technology: the main window is a window, the others dialogs, each
    // named by its caption.
    static QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object);

protected:
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

    // Lays out the aligned controls of a container: bottom-aligned ones along the bottom
    // edge at their height, then the client-aligned one in the rest, which keeps its last
    // bounds when no area is left.
    static void AlignControls(QWidget* container, QRect area);

    friend class TPanel;

private:
    void ApplyBounds();
    QSize ClientFor(QSize outer, const QMargins& frame) const;
    void KeepOnScreen();
    void ShowInState(TWindowState s);
    void TrackBounds();
    void ScreenChanged();
    bool RunCloseQuery(bool reportFailure = true);

    AnsiString caption_;
    // The bounds in the window's own units (those of 96 pixels per inch, Qt's on a scaled
    // display).
    QRect bounds_;
    // The layout's client area, while the outer size is the layout's.
    QSize layoutClient_;
    bool positionSet_ = false;
    // The window manager's frame differs from the one assumed until it is reported.
    bool frameKnown_ = false;
    TWindowState pendingState_ = wsNormal;
    bool screenWatched_ = false;
    void NoteClientPlace();
    QPoint clientPlace_;
    bool clientPlaceKnown_ = false;
    // The scale of the screen the window was last laid out for.
    qreal laidOutScale_ = 0;
    // The client area in the normal state, as last seen.
    QRect normalClient_;
    std::function<void()> endProgram_;
};
