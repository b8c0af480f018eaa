#include "TFontDialog.h"

#include "FontChooser.h"
#include "TaskModal.h"

bool TFontDialog::Execute() {
    FontChoice c;
    {
        TaskModalScope scope;
        FontChooser chooser(Font);
        if (chooser.exec() != QDialog::Accepted) return false;
        c = chooser.Choice();
    }
    // Another face brings its own script with it, as if the user had picked it.
    const bool scriptMark = c.scriptMark || !SameFaceName(c.face, Font.Name());
    Font.SetName(c.face);
    Font.SetHeight(c.height);
    if (scriptMark) Font.SetCharset(c.charset);
    Font.SetStyle(c.style);
    if (c.colorMark) Font.SetColor(c.color);
    return true;
}
