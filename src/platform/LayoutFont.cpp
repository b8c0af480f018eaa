/*
 * Puts the parent's font in place as the application's font, keeping the previous one so that End
 * can restore it once.
 */
#include "LayoutFont.h"

#include <QGuiApplication>
#include <QWidget>

LayoutFontScope::LayoutFontScope(const QWidget* parent) {
    if (!parent) return;
    saved_ = QGuiApplication::font();
    QGuiApplication::setFont(parent->font());
    held_ = true;
}

void LayoutFontScope::End() {
    if (!held_) return;
    held_ = false;
    QGuiApplication::setFont(saved_);
}
