/*
 * Opens the owner list named by the one argument. A failed read is reported and exits with 1;
 * otherwise the editor is shown, offers the UTF-8 conversion and runs the event loop.
 */
#include "EditorWindow.h"
#include "ListFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>

namespace {

int Usage() {
    std::fputs("usage: plaqo-editor FILE\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    // Checked before Qt starts, so that a wrong call needs no display.
    if (argc < 2) return Usage();
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    // QApplication may take out its own options, so the count is checked again; extra arguments
    // give the usage and exit code 2.
    if (args.size() != 2) return Usage();

    QTranslator translator;
    if (translator.load(u"qtbase_ja"_qs, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);

    ListFile file(args[1]);
    QString error;
    if (!file.Load(&error)) {
        QMessageBox::critical(
            nullptr, u"名簿の編集"_qs,
            u"「%1」を開けませんでした。\n\n%2"_qs.arg(QFileInfo(args[1]).fileName(), error));
        return 1;
    }
    EditorWindow window(std::move(file));
    window.show();
    window.OfferUtf8Conversion();
    return QApplication::exec();
}
