#pragma once

class QWidget;

// A control whose costly inner widgets are not made on the way to the plate's first paint:
// they are made when the control is first shown, or as soon as the program is idle after
// its main window was first drawn, whichever comes first.
class MadeAfterFirstPaint {
public:
    MadeAfterFirstPaint();
    virtual ~MadeAfterFirstPaint();
    MadeAfterFirstPaint(const MadeAfterFirstPaint&) = delete;
    MadeAfterFirstPaint& operator=(const MadeAfterFirstPaint&) = delete;

    // Makes the inner widget now, if it was not made yet.
    void MakeNow();

    // Every control still waiting is made once the window has been drawn for the first
    // time (or at once, if it has no window on the screen yet to wait for).
    static void AfterFirstPaintOf(QWidget* window);

private:
    virtual void Make() = 0;
    bool made_ = false;
};
