#pragma once

#include <QFont>

class QWidget;

// Qt's edit field lays out an empty line in the application's font as it is made, before
// it takes its own: on a desktop whose font is a name fontconfig must resolve, that loads
// a face the program never draws with (and sorts the system's fonts for its fallbacks).
// While this is held, the application's font is the one the field will take from its
// parent, a face the windows draw with anyway; what the application shows does not change.
class LayoutFontScope {
public:
    explicit LayoutFontScope(const QWidget* parent);
    ~LayoutFontScope() { End(); }
    LayoutFontScope(const LayoutFontScope&) = delete;
    LayoutFontScope& operator=(const LayoutFontScope&) = delete;

    // Gives the application its own font back (also when the scope ends).
    void End();

private:
    QFont saved_;
    bool held_ = false;
};
