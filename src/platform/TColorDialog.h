#pragma once

#include "TColor.h"

#include <array>

// The standard colour dialog component: the caller sets Color, runs Execute and reads
// Color. The custom colours live as long as the component and are never stored.
class TColorDialog {
public:
    TColorDialog() { CustomColors.fill(-1); }

    TColor Color = clBlack;
    // -1 marks a slot the user has not defined.
    std::array<TColor, 16> CustomColors;

    // Runs the colour dialog task-modal on Color resolved to RGB. On OK Color becomes the
    // chosen RGB colour and CustomColors those of the dialog; on cancel nothing changes.
    bool Execute();
};
