/*
 * Shows a picture in a label at its natural size from the top-left, unscaled, never taking focus.
 */
#include "TImage.h"

#include "AppWindow.h"

TImage::TImage(QWidget* parent) : QLabel(parent), TControl(this) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
    setFocusPolicy(Qt::NoFocus);
}

void TImage::LoadProgramIcon() { setPixmap(AppWindow::ProgramIcon().pixmap(32, 32)); }
