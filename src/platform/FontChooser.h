#pragma once

#include "AnsiString.h"
#include "FaceName.h"
#include "TColor.h"
#include "TFont.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLayout;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class FontSample;

// What the user settled on when the chooser was confirmed.
struct FontChoice {
    AnsiString face; // the chosen face, in code page 932
    int height = 0;  // character height for the chosen size (the given height when the
                     // size was left as shown)
    TFontStyles style = 0;
    int charset = 0;         // the script list's current entry
    TColor color = 0;        // the colour list's current entry
    bool colorMark = false;  // the user confirmed a choice in the colour list
    bool scriptMark = false; // the user confirmed a choice in the script list
};

// The font chooser in the manner of the system's font dialog with effects: face, style
// and size lists, strike-out and underline, a text colour list, a sample and the scripts
// that the chosen face covers.
class FontChooser : public QDialog {
    Q_OBJECT
public:
    explicit FontChooser(const TFont& font, QWidget* parent = nullptr);

    FontChoice Choice() const;

    void accept() override;

private:
    void createColumn(QGridLayout* grid, int column, const QString& caption, QLineEdit* edit,
                      QListWidget* list, QWidget* buddy, int width);
    void createFaceColumn(QGridLayout* grid, int column);
    void createStyleColumn(QGridLayout* grid, int column);
    void createSizeColumn(QGridLayout* grid, int column);
    QLayout* createButtons();
    QWidget* createEffects();
    QLayout* createSampleAndScripts();
    void connectControls();

    void FillStyles();
    void FillSizes();
    void FillColors();
    void FillFaces();
    void FillScripts();
    void FaceRowChanged();
    void FaceTyped(const QString& text);
    void SizeTyped(const QString& text);
    void UpdateSample();
    QListWidgetItem* FaceItemNamed(const QString& name) const;
    int ChosenSize() const;
    TFontStyles ChosenStyle() const;

    const TFont given_;
    int givenSize_;
    bool colorMark_ = false;
    bool scriptMark_ = false;
    bool syncing_ = false;
    QString typedFace_; // the face name as the user typed it, without the completion

    QLineEdit* faceEdit_;
    QListWidget* faceList_;
    QLineEdit* styleEdit_;
    QListWidget* styleList_;
    QLineEdit* sizeEdit_;
    QListWidget* sizeList_;
    QCheckBox* strikeOut_;
    QCheckBox* underline_;
    QComboBox* colorBox_;
    QComboBox* scriptBox_;
    FontSample* sample_;
};
