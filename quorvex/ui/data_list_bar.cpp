/*
 * Implements a docking bar that shows either the predefined list or the auto-acknowledge list
 * through one table model pointing at the current list. Showing a list loads its remembered file
 * once, restores its column widths from QSettings and sets the PredefShown flag. Hiding the bar or
 * destroying it saves the widths. The toolbar buttons and a double click edit the current list in
 * memory and then reset the model. Sent items are queued on the port from buffers the bar keeps
 * alive, and the auto-acknowledge list answers received blocks that match an item's ID.
 */
#include "data_list_bar.h"

#include "qt_conversions.h"
#include "quorvex/app_context.h"
#include "quorvex/comm_errors.h"
#include "quorvex/language_manager.h"
#include "quorvex/send_data.h"
#include "quorvex/send_line_end.h"
#include "suite/icons.h"
#include "suite/message_box.h"

#include <algorithm>
#include <set>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kPredefTitle = 61261;
constexpr int kAutoAckTitle = 61262;
constexpr int kNewItemTitle = 61259;
constexpr int kEditItemTitle = 61260;

} // namespace

// A full reset is needed because switching lists changes the column count between 3 and 4.
void DataListModel::SetList(DataList* list, bool autoAck) {
    beginResetModel();
    list_ = list;
    autoAck_ = autoAck;
    endResetModel();
}

// Called after every in-place change to the items; the reset clears the view's selection, so
// callers that keep a row select it again.
void DataListModel::Reset() {
    beginResetModel();
    endResetModel();
}

// A flat table: child indexes and a missing list have no rows.
int DataListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !list_ ? 0 : int(list_->items.size());
}

int DataListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : autoAck_ ? 4 : 3;
}

QVariant DataListModel::data(const QModelIndex& index, int role) const {
    // Only display text is served, and rows past the end of the list are empty.
    if (role != Qt::DisplayRole || !list_ || index.row() >= int(list_->items.size()))
        return {};
    const DataItem& item = list_->items[std::size_t(index.row())];
    auto type = [&](int t) { return Utf8(language_.Translate(TypeCellText(t))); };
    // Auto-acknowledge columns are ID type, ID, content type, content; predefined ones are ID,
    // type, content.
    if (autoAck_) {
        switch (index.column()) {
        case 0:
            return type(item.idType);
        case 1:
            return Utf8(item.id);
        case 2:
            return type(item.contentType);
        default:
            return Utf8(item.content);
        }
    }
    switch (index.column()) {
    case 0:
        return Utf8(item.id);
    case 1:
        return type(item.contentType);
    default:
        return Utf8(item.content);
    }
}

QVariant DataListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    static const char* const predef[] = {"ID", "Data Type", "Content"};
    static const char* const autoAck[] = {"ID Type", "ID", "Content Type", "Content"};
    // Out-of-range sections are clamped to the nearest header text.
    const char* text = autoAck_ ? autoAck[std::clamp(section, 0, 3)] : predef[std::clamp(section, 0, 2)];
    return Utf8(language_.Translate(text));
}

CDataItemDlg::CDataItemDlg(const LanguageManager& language, const DataItem& item, bool isNew, bool autoAck,
                           QWidget* parent)
    : QDialog(parent) {
    auto tr = [&](const char* e) { return Utf8(language.Translate(e)); };
    setWindowTitle(Utf8(language.LoadString(isNew ? kNewItemTitle : kEditItemTitle)));
    id_ = new QLineEdit(Utf8(item.id), this);
    id_->setObjectName("1016");
    // The ID is limited to the 256 characters the file parser reads.
    id_->setMaxLength(256);
    content_ = new QPlainTextEdit(Utf8(item.content), this);
    content_->setObjectName("1017");
    contentType_ = new QComboBox(this);
    contentType_->setObjectName("1021");
    idType_ = new QComboBox(this);
    idType_->setObjectName("1022");
    for (QComboBox* combo : {contentType_, idType_})
        combo->addItems({tr("Plain Text"), tr("Hex String"), tr("Float Type")});
    // Types are clamped to the three combo entries, so type 3 shows as Float Type.
    contentType_->setCurrentIndex(std::clamp(item.contentType, 0, 2));
    idType_->setCurrentIndex(std::clamp(item.idType, 0, 2));
    // Only auto-acknowledge items have an editable ID type.
    idType_->setEnabled(autoAck);
    auto* form = new QFormLayout;
    form->addRow(tr("ID"), id_);
    form->addRow(tr("Content"), content_);
    form->addRow(tr("Data Type"), contentType_);
    form->addRow(tr("ID Type"), idType_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

DataItem CDataItemDlg::Item() const {
    DataItem item;
    // The ID and content are cut to the same 256 and 8192 byte limits the parser applies.
    item.id = id_->text().toStdString().substr(0, 256);
    item.content = content_->toPlainText().toStdString().substr(0, 8192);
    item.contentType = contentType_->currentIndex();
    // A disabled ID type is stored as 0, so predefined items always carry ID type 0.
    item.idType = idType_->isEnabled() ? idType_->currentIndex() : 0;
    return item;
}

CDataListBar::CDataListBar(CAppContext& context, const LanguageManager& language, QWidget* parent)
    : QDockWidget(parent), context_(context), language_(language), model_(language) {
    setObjectName("CDataListBar");
    // Marks the second list as auto-acknowledge.
    autoAck_.autoAck = true;
    chooseOpenFile = [this](const QString& proposed) {
        return QFileDialog::getOpenFileName(this, QString(), proposed, "Text Files (*.txt)");
    };
    chooseSaveFile = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, QString(), proposed, "Text Files (*.txt)");
    };
    // The default item editor runs the dialog modally; Cancel returns false and leaves the item as
    // it was.
    editItem = [this](DataItem& item, bool isNew) {
        CDataItemDlg dialog(language_, item, isNew, current_ == AutoAck, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        item = dialog.Item();
        return true;
    };

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* strip = new QHBoxLayout;
    // Icons and actions are paired by index with the tooltips in Retranslate; index 9 is the send
    // button that ShowList hides for the auto-acknowledge list.
    const char* pictures[] = {"close",       "document-open", "document-save", "list-add", "edit",
                              "list-remove", "clear",         "go-up",         "go-down",  "send"};
    const std::function<void()> actions[] = {
        [this] { HideBar(); },
        [this] {
            const QString file = chooseOpenFile(QString());
            if (!file.isEmpty())
                LoadFrom(file);
        },
        [this] {
            const QString file =
                chooseSaveFile(current_ == Predefined ? "PredefData.txt" : "AutoAckData.txt");
            if (!file.isEmpty())
                SaveTo(file);
        },
        [this] { NewItem(); },
        [this] { EditItem(); },
        [this] { DeleteSelected(); },
        [this] { ClearList(); },
        [this] { MoveSelected(-1); },
        [this] { MoveSelected(1); },
        [this] { StepNext(); },
    };
    for (int i = 0; i < 10; ++i) {
        auto* button = new QToolButton(body);
        button->setIcon(suite::icon(pictures[i]));
        button->setIconSize(QSize(16, 16));
        button->setFixedSize(22, 22);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, actions[i]);
        strip->addWidget(button);
        buttons_.push_back(button);
    }
    strip->addStretch(1);
    layout->addLayout(strip);
    view_ = new QTableView(body);
    view_->setModel(&model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setShowGrid(true);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(false);
    connect(view_, &QTableView::doubleClicked, this, [this] { EditItem(); });
    layout->addWidget(view_);
    setWidget(body);
    Retranslate();
    // Starts hidden; only ShowList shows the bar.
    hide();
}

CDataListBar::~CDataListBar() {
    // Saves only when a list's widths were restored, so a frame that never showed a list keeps the
    // stored widths.
    SaveColumnWidths();
}

void CDataListBar::Retranslate() {
    setWindowTitle(Utf8(language_.LoadString(current_ == Predefined ? kPredefTitle : kAutoAckTitle)));
    const char* tips[] = {
        "Hide",         "Load from file", "Save to file", "New item",  "Edit item",
        "Delete items", "Clear list",     "Move up",      "Move down", "Send and step to the next item"};
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setToolTip(Utf8(language_.Translate(tips[i])));
    // The reset makes the view reread the translated type cells and headers.
    model_.Reset();
}

void CDataListBar::SaveColumnWidths() {
    // Without this guard, widths never set from the settings would overwrite the saved ones.
    if (!columnsRestored_)
        return;
    QList<QVariant> widths;
    for (int c = 0; c < model_.columnCount(); ++c)
        widths << view_->columnWidth(c);
    // Widths are stored under the current list's key, which is why ShowList saves before it
    // changes current_.
    QSettings().setValue(current_ == Predefined ? "PreDataListCtrl/WP" : "AutoAckListCtrl/WP", widths);
}

void CDataListBar::RestoreColumnWidths() {
    static const int predef[] = {80, 100, 550};
    static const int autoAck[] = {100, 80, 100, 450};
    const QList<QVariant> saved =
        QSettings().value(current_ == Predefined ? "PreDataListCtrl/WP" : "AutoAckListCtrl/WP").toList();
    for (int c = 0; c < model_.columnCount(); ++c) {
        // Columns missing from the saved list fall back: a saved {81, 101} for the predefined list
        // gives a third column of 550.
        const int fallback = current_ == Predefined ? predef[c] : autoAck[c];
        view_->setColumnWidth(c, c < saved.size() ? saved[c].toInt() : fallback);
    }
    columnsRestored_ = true;
}

void CDataListBar::ShowList(List list) {
    // Saves the widths of the list being left before current_ changes.
    if (isVisible())
        SaveColumnWidths();
    current_ = list;
    DataList& data = ListData(list);
    // A list reads its remembered file once.
    const std::string& remembered = list == Predefined ? context_.PredefDataFile : context_.AutoAckDataFile;
    // The loaded flag is set even when the read fails, so the file is not retried until LoadFrom
    // succeeds.
    if (!data.loaded && !remembered.empty()) {
        if (auto items = ReadDataListFile(remembered, list == AutoAck))
            data.items = *items;
        data.loaded = true;
    }
    model_.SetList(&data, list == AutoAck);
    // Stepping through items and sending them applies only to the predefined list.
    buttons_[9]->setVisible(list == Predefined);
    RestoreColumnWidths();
    Retranslate();
    show();
    // The flag is true only while the predefined list is shown.
    context_.SetFlag(sysbit::PredefShown, list == Predefined);
}

void CDataListBar::ToggleList(List list) {
    if (ShowsList(list))
        HideBar();
    else
        ShowList(list);
}

void CDataListBar::HideBar() {
    SaveColumnWidths();
    hide();
    context_.SetFlag(sysbit::PredefShown, false);
}

bool CDataListBar::LoadFrom(const QString& file) {
    // A failed read leaves the current list and its remembered file unchanged.
    auto items = ReadDataListFile(file.toStdString(), current_ == AutoAck);
    if (!items)
        return false;
    DataList& data = ListData(current_);
    data.items = *items;
    data.loaded = true;
    (current_ == Predefined ? context_.PredefDataFile : context_.AutoAckDataFile) = file.toStdString();
    model_.Reset();
    return true;
}

bool CDataListBar::SaveTo(const QString& file) {
    std::string error;
    if (!WriteDataListFile(file.toStdString(), ListData(current_).items, current_ == AutoAck, &error)) {
        suite::showMessage(error, kProgramName, suite::MessageIcon::Error);
        return false;
    }
    (current_ == Predefined ? context_.PredefDataFile : context_.AutoAckDataFile) = file.toStdString();
    return true;
}

int CDataListBar::SelectedRow() const {
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    // With several rows selected, the first row the selection model reports is used.
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CDataListBar::Select(int row) {
    // The selection is cleared first, so an out-of-range row leaves nothing selected.
    view_->selectionModel()->clearSelection();
    if (row < 0 || row >= model_.rowCount())
        return;
    view_->selectionModel()->select(model_.index(row, 0), QItemSelectionModel::Select |
                                                              QItemSelectionModel::Rows |
                                                              QItemSelectionModel::Current);
    view_->setCurrentIndex(model_.index(row, 0));
}

void CDataListBar::NewItem() {
    DataItem item;
    // New items start with the content type chosen last time.
    item.contentType = lastNewType_;
    if (!editItem(item, true))
        return;
    lastNewType_ = item.contentType;
    // The chosen type is remembered even when an empty item is dropped.
    if (item.content.empty())
        return;
    ListData(current_).items.push_back(item);
    model_.Reset();
}

void CDataListBar::EditItem() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The dialog edits a copy, which is written back only when the dialog is accepted.
    DataItem item = ListData(current_).items[std::size_t(row)];
    if (!editItem(item, false))
        return;
    ListData(current_).items[std::size_t(row)] = item;
    model_.Reset();
    Select(row);
}

void CDataListBar::DeleteSelected() {
    std::set<int> rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        rows.insert(index.row());
    auto& items = ListData(current_).items;
    // Rows are erased from the highest down so earlier erases do not shift later ones: for rows
    // {1, 3}, row 3 goes first.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        items.erase(items.begin() + *it);
    model_.Reset();
}

void CDataListBar::ClearList() {
    ListData(current_).items.clear();
    model_.Reset();
}

void CDataListBar::MoveSelected(int delta) {
    auto& items = ListData(current_).items;
    const int row = SelectedRow();
    const int other = row + delta;
    // Moving the top row up or the bottom row down does nothing.
    if (row < 0 || other < 0 || other >= int(items.size()))
        return;
    std::swap(items[std::size_t(row)], items[std::size_t(other)]);
    model_.Reset();
    Select(other);
}

void CDataListBar::SendItem(const DataItem& item) {
    std::string bytes = ItemBytes(item.content, item.contentType);
    // Plain text items keep the line ends they hold unless a line end is chosen for sending.
    const SendLineEnd end = SendLineEndFromSetting(context_.LineEndOnSend);
    // Only plain text gets the chosen line end; hex and float bytes are sent unchanged.
    if (item.contentType == kPlainText && end != SendLineEnd::AsBefore)
        bytes = WithLineEnds(bytes, end, {});
    if (bytes.empty())
        return;
    // The engine writes from this memory: keep it past the end of the write.
    sent_.push_back(std::move(bytes));
    // Only the 64 most recent buffers are kept, so a buffer lives while up to 63 later items are
    // queued after it.
    while (sent_.size() > 64)
        sent_.pop_front();
    context_.port.QueueWrite(sent_.back().data(), sent_.back().size());
}

void CDataListBar::StepNext() {
    const int row = SelectedRow();
    auto& items = ListData(current_).items;
    // Sending needs an open port and a selected row inside the list.
    if (!context_.port.IsOpen() || row < 0 || row >= int(items.size()))
        return;
    SendItem(items[std::size_t(row)]);
    const int next = int(StepNextIndex(std::size_t(row), items.size()));
    Select(next);
    // On wrapping to the first row, the view scrolls to the top.
    if (next == 0)
        view_->scrollToTop();
    else
        view_->scrollTo(model_.index(next, 0));
}

void CDataListBar::OnReceived(const char* data, std::size_t length) {
    // Answers only while the auto-acknowledge list is shown; the whole received block must equal
    // an item's ID.
    if (!ShowsList(AutoAck))
        return;
    if (const DataItem* item = FindAutoAck(autoAck_.items, std::string(data, length)))
        SendItem(*item);
}
