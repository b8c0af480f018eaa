// The best way we know to offer a long owner list, as the yardstick of the plate's
// owner box: the whole file read at once and kept as bytes, a model set on the box in
// one piece that decodes only the rows the list draws, uniform row heights, a box that
// keeps its own size and the drop-down that is not screen-high. Around it, the plate's
// two windows as plain Qt widgets with the same contents: the first name in 64-pixel
// letters over the sentence (and a hidden memo field); a click on the name shows the
// window "About" with the same labels, buttons and check boxes, the owner box at
// (58, 64), 135 x 20. So the figures against it show what the plate's list handling costs.
//
//   bench_combo_best LISTFILE
#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QWidget>

#include <cstdio>
#include <fcntl.h>
#include <iconv.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

QString Decode(const char* bytes, std::size_t size) {
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string out(size * 3 + 4, '\0');
    char* in = const_cast<char*>(bytes);
    char* to = out.data();
    std::size_t inLeft = size, outLeft = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1)) {
        // A byte the code page lacks: skip it.
        ++in;
        --inLeft;
    }
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(to - out.data()));
}

class LinesModel : public QAbstractListModel {
public:
    // The lines of the file, each ended by CR or CR LF.
    explicit LinesModel(std::string bytes) : bytes_(std::move(bytes)) {
        std::size_t from = 0;
        while (from < bytes_.size()) {
            std::size_t cr = bytes_.find('\r', from);
            if (cr == std::string::npos) cr = bytes_.size();
            lines_.emplace_back(static_cast<unsigned>(from), static_cast<unsigned>(cr - from));
            from = cr + 1;
            if (from < bytes_.size() && bytes_[from] == '\n') ++from;
        }
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(lines_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        const auto [from, size] = lines_.at(static_cast<std::size_t>(index.row()));
        return Decode(bytes_.data() + from, size);
    }

private:
    std::string bytes_;
    std::vector<std::pair<unsigned, unsigned>> lines_;
};

std::string ReadAll(const char* path) {
    std::string bytes;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat st;
    if (fstat(fd, &st) == 0) bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    close(fd);
    return bytes;
}

class Style : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

class NameLabel : public QLabel {
public:
    NameLabel(const QString& text, QWidget* parent, QWidget* dialog)
        : QLabel(text, parent), dialog_(dialog) {}

protected:
    void mouseReleaseEvent(QMouseEvent*) override {
        dialog_->show();
        dialog_->raise();
        dialog_->activateWindow();
    }

private:
    QWidget* dialog_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_combo_best LISTFILE\n");
        return 2;
    }
    app.setStyle(new Style(app.style()->name()));

    auto* model = new LinesModel(ReadAll(argv[1]));
    const QString first =
        model->rowCount() ? model->data(model->index(0), Qt::DisplayRole).toString() : QString();

    QFont small(u"IPAPGothic"_qs);
    small.setPixelSize(12);

    QWidget dialog;
    dialog.setWindowTitle(u"About"_qs);
    dialog.resize(270, 162);
    dialog.setFont(small);
    auto addLabel = [&](int x, int y, const QString& text) {
        auto* l = new QLabel(text, &dialog);
        l->move(x, y);
        l->adjustSize();
    };
    auto addButton = [&](int x, int y, int w, int h, const QString& text) {
        (new QPushButton(text, &dialog))->setGeometry(x, y, w, h);
    };
    addLabel(56, 6, u"名乗板 for Windows95 Ver1.1"_qs);
    addLabel(99, 51, u"Free Soft"_qs);
    addLabel(24, 32, u"Copyright (C) 1996 Quillmoor"_qs);
    auto* box = new QComboBox(&dialog);
    box->setGeometry(58, 64, 135, 20);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setMaxVisibleItems(8);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* view = new QListView(box);
    view->setUniformItemSizes(true);
    box->setView(view);
    model->setParent(box);
    box->setModel(model);
    box->setEditText(first);
    addLabel(6, 64, u"所有者 :"_qs);
    addButton(30, 134, 206, 20, u"了解"_qs);
    addButton(30, 90, 97, 20, u"フォント変更"_qs);
    addButton(133, 90, 103, 20, u"背面色変更"_qs);
    (new QCheckBox(u"点滅させる"_qs, &dialog))->setGeometry(30, 115, 84, 14);
    (new QCheckBox(u"ﾒﾓ機能"_qs, &dialog))->setGeometry(133, 115, 103, 14);
    QPixmap icon(26, 26);
    icon.fill(Qt::darkBlue);
    auto* image = new QLabel(&dialog);
    image->setPixmap(icon);
    image->setGeometry(13, 0, 26, 26);
    addButton(200, 64, 41, 17, u"編集"_qs);

    QWidget window;
    window.setWindowTitle(u"bench-plate"_qs);
    window.resize(357, 105);
    window.setFont(small);
    auto* label = new NameLabel(first, &window, &dialog);
    QFont font(u"IPAPGothic"_qs);
    font.setPixelSize(64);
    label->setFont(font);
    label->setGeometry(1, 1, 355, 70);
    (new QLabel(u"このデスクトップを占有しているのは私です。"_qs, &window))
        ->setGeometry(8, 83, 337, 14);
    auto* memo = new QLineEdit(&window);
    memo->setGeometry(8, 80, 340, 20);
    memo->hide();
    window.show();
    return app.exec();
}
