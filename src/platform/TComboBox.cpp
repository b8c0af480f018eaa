#include "TComboBox.h"

#include "Cp932.h"
#include "Cp932Validator.h"
#include "Exception.h"
#include "LayoutFont.h"
#include "QtEdge.h"

#include <QAbstractListModel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <climits>
#include <new>

namespace {

// Wider than any screen: a row or the edit field shows at most this many characters of a
// line, so that a name of any length is kept whole but never laid out whole.
constexpr std::size_t kMaxShownChars = 4096;

QString Shown(const AnsiString& line) {
    std::size_t i = 0;
    for (std::size_t chars = 0; i < line.size() && chars < kMaxShownChars; ++chars)
        i += cp932::IsLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size() ? 2 : 1;
    return ToQString(i < line.size() ? line.substr(0, i) : line);
}

} // namespace

// The lines as bytes, decoded only for the rows the list draws. Lines appended in a
// burst (a whole owner list) reach the view in one notification.
class ByteListModel : public QAbstractListModel {
public:
    explicit ByteListModel(QObject* parent) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : shown_ + (blank_ ? 1 : 0);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (index.isValid() && index.row() >= shown_) return Qt::NoItemFlags;
        return QAbstractListModel::flags(index);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= shown_) return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return Shown(Line(static_cast<std::size_t>(index.row())));
        return {};
    }

    void Append(const AnsiString& line) {
        if (ends_.size() >= static_cast<std::size_t>(INT_MAX)) throw std::bad_alloc();
        bytes_ += line;
        ends_.push_back(bytes_.size());
        if (!flushPosted_) {
            flushPosted_ = true;
            QTimer::singleShot(0, this, [this] { Flush(); });
        }
    }
    void Flush() {
        flushPosted_ = false;
        const int all = static_cast<int>(ends_.size());
        if (all == shown_) return;
        if (blank_) {
            beginResetModel();
            blank_ = false;
            shown_ = all;
            endResetModel();
            return;
        }
        beginInsertRows({}, shown_, all - 1);
        shown_ = all;
        endInsertRows();
    }
    void Clear() {
        beginResetModel();
        bytes_.clear();
        bytes_.shrink_to_fit();
        ends_.clear();
        ends_.shrink_to_fit();
        shown_ = 0;
        blank_ = false;
        endResetModel();
    }
    // An empty list opens one blank line high, not at all: the blank line is a row that
    // cannot be picked, there only while the list is open.
    void SetBlankLine(bool on) {
        if (on == blank_ || (on && shown_ > 0)) return;
        beginResetModel();
        blank_ = on;
        endResetModel();
    }
    std::size_t Count() const { return ends_.size(); }
    AnsiString Line(std::size_t i) const {
        const std::size_t end = ends_.at(i);
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return bytes_.substr(begin, end - begin);
    }

private:
    // All lines in one buffer, each ending at its offset: a million names cost their
    // bytes and one offset each, not a string object each.
    std::string bytes_;
    std::vector<std::size_t> ends_;
    int shown_ = 0;
    bool blank_ = false;
    bool flushPosted_ = false;
};

TComboBox::TComboBox(QWidget* parent)
    : QComboBox(parent), TControl(this), model_(new ByteListModel(this)) {
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    setDuplicatesEnabled(true);
    setFocusPolicy(Qt::StrongFocus);

    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index >= 0 && index < Count()) text_ = UpToNul(Item(index));
        ShowText();
    });
}

void TComboBox::Make() {
    // Sizing a box to its contents measures every line: the box keeps its own size.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(0);
    // The model first: the list's view then connects to it once, not to Qt's own first.
    setModel(model_);
    // Qt puts the first line into the edit field when lines come into an empty list; the
    // edit text is ours. Connected after Qt's own, so that it has the last word.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { ShowText(); });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { ShowText(); });
    if (auto* list = qobject_cast<QListView*>(view())) list->setUniformItemSizes(true);
    {
        LayoutFontScope layout(this);
        setEditable(true);
    }
    setCompleter(nullptr);
    lineEdit()->setValidator(new Cp932Validator(this));
    // Qt sets a policy of its own as the box becomes editable.
    setFocusPolicy(Qt::StrongFocus);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) {
        AnsiString bytes;
        if (FromQString(typed, bytes)) text_ = UpToNul(bytes);
    });
    ShowText();
}

void TComboBox::showEvent(QShowEvent* e) {
    MakeNow();
    QComboBox::showEvent(e);
}

TComboBox::~TComboBox() = default;

void TComboBox::Clear() {
    model_->Clear();
    setCurrentIndex(-1);
    ShowText();
}

void TComboBox::Add(const AnsiString& line) {
    try {
        model_->Append(line);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources("行を挿入できません"_sj);
    }
}

int TComboBox::Count() const { return static_cast<int>(model_->Count()); }

AnsiString TComboBox::Item(int index) const {
    return model_->Line(static_cast<std::size_t>(index));
}

void TComboBox::SetText(const AnsiString& text) {
    text_ = UpToNul(text);
    ShowText();
}

void TComboBox::ShowText() {
    if (!lineEdit()) return;
    const QString shown = Shown(text_);
    if (lineEdit()->text() != shown) {
        QSignalBlocker block(lineEdit());
        lineEdit()->setText(shown);
    }
}

void TComboBox::showPopup() {
    model_->Flush();
    model_->SetBlankLine(Count() == 0);
    QComboBox::showPopup();
}

void TComboBox::hidePopup() {
    QComboBox::hidePopup();
    model_->SetBlankLine(false);
}
