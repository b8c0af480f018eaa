#pragma once

#include "TFont.h"

// The standard font dialog component: the caller sets Font, runs Execute and reads Font.
class TFontDialog {
public:
    TFont Font;

    // Runs the font chooser task-modal. On OK the font takes the chosen face, height and
    // style; its character set only when the user picked a script or another face, its
    // colour only when the user picked a colour; the pitch stays. On cancel nothing
    // changes.
    bool Execute();
};
