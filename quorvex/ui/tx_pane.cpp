/*
 * Builds the transmit pane: a stack of three editors (plain text, hex string, hex grid), chosen by
 * the TxHexEntry flag and SelectCharMode, plus controls whose state lives in the app context
 * flags. Send turns the visible editor's content into bytes through PrepareData. It then queues
 * them once or, with AutoSend, keeps them in paneData_ and re-queues them on each SendCycle tick
 * until Send is pressed again. Typing in the plain editor can send as it goes through TypingStep,
 * and clearing_ keeps edits made by the pane itself from being sent. UpdateControls recomputes
 * every enabled and checked state and relabels Send, so most state changes end with it.
 */
#include "tx_pane.h"

#include "hex_grid_edit.h"
#include "qt_conversions.h"
#include "quorvex/app_context.h"
#include "quorvex/comm_status.h"
#include "quorvex/commands.h"
#include "quorvex/language_manager.h"
#include "quorvex/send_data.h"
#include "quorvex/send_line_end.h"
#include "quorvex/string_table.h"
#include "suite/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimerEvent>
#include <QToolButton>

namespace {
// Ids given to language_.LoadString for the Send button's three captions and the empty-input
// warning.
constexpr int kSendLabel = 61212;
constexpr int kAutoSendLabel = 61222;
constexpr int kStopSendLabel = 61223;
constexpr int kInputData = 61219;
} // namespace

CTxPane::CTxPane(CAppContext& context, const LanguageManager& language, QWidget* parent)
    : QDockWidget(parent), context_(context), language_(language) {
    setObjectName("CTxPane");
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty title bar widget hides the dock's title.
    setTitleBarWidget(new QWidget(this));
    auto* body = new QWidget(this);
    auto* layout = new QGridLayout(body);
    layout->setContentsMargins(4, 2, 4, 2);

    caption_ = new QLabel(body);
    layout->addWidget(caption_, 0, 0, Qt::AlignTop);
    editors_ = new QStackedWidget(body);
    plain_ = new QPlainTextEdit(body);
    plain_->setObjectName("PlainTextEdit");
    hexString_ = new QPlainTextEdit(body);
    hexString_->setObjectName("HexStringEdit");
    grid_ = new CHexGridEdit(body);
    grid_->setObjectName("HexGrid");
    // Only the two text editors get this context menu; the grid is left as it is.
    for (QPlainTextEdit* edit : {plain_, hexString_}) {
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this,
                [this, edit](const QPoint& pos) { ShowEditMenu(edit, pos); });
    }
    editors_->addWidget(plain_);
    editors_->addWidget(hexString_);
    editors_->addWidget(grid_);
    editors_->setMinimumHeight(70);
    layout->addWidget(editors_, 0, 1, 3, 1);
    sizeLabel_ = new QLabel(body);
    layout->addWidget(sizeLabel_, 3, 1);

    auto* controls = new QGridLayout;
    send_ = new QPushButton(body);
    send_->setObjectName(QString::number(CommandId(Command::SendData)));
    clear_ = new QPushButton(body);
    clear_->setObjectName(QString::number(CommandId(Command::ClearOutput)));
    hex_ = new QRadioButton(body);
    char_ = new QRadioButton(body);
    kind_ = new QComboBox(body);
    kind_->setObjectName("1010");
    // Two empty items that Retranslate names.
    kind_->addItems({"", ""});
    realTime_ = new QCheckBox(body);
    realTime_->setObjectName("1049");
    settingButton_ = new QToolButton(body);
    settingButton_->setText("|");
    settingButton_->setObjectName("1025");
    controls->addWidget(send_, 0, 0);
    controls->addWidget(clear_, 0, 1);
    controls->addWidget(hex_, 1, 0);
    controls->addWidget(char_, 1, 1);
    controls->addWidget(kind_, 2, 0);
    controls->addWidget(settingButton_, 2, 1, Qt::AlignLeft);
    controls->addWidget(realTime_, 3, 0, 1, 2);
    layout->addLayout(controls, 0, 2, 4, 1);
    layout->setColumnStretch(1, 1);
    setWidget(body);

    settingMenu_ = new QMenu(this);
    defaultSetting_ = settingMenu_->addAction(QString());
    echo_ = settingMenu_->addAction(QString());
    echo_->setCheckable(true);
    enterToSend_ = settingMenu_->addAction(QString());
    enterToSend_->setCheckable(true);
    connect(settingButton_, &QToolButton::clicked, this,
            [this] { settingMenu_->exec(settingButton_->mapToGlobal(QPoint(0, settingButton_->height()))); });
    connect(defaultSetting_, &QAction::triggered, this, &CTxPane::DefaultSetting);
    connect(echo_, &QAction::triggered, this, [this](bool on) {
        context_.SetFlag(sysbit::Echo, on);
        emit stateChanged();
    });
    connect(enterToSend_, &QAction::triggered, this,
            [this](bool on) { context_.SetFlag(sysbit::EnterToSend, on); });
    // The checks are read from the flags each time the menu opens, so changes made elsewhere show
    // up. Enter-to-send is disabled in grid mode.
    connect(settingMenu_, &QMenu::aboutToShow, this, [this] {
        echo_->setChecked(context_.Flag(sysbit::Echo));
        enterToSend_->setChecked(context_.Flag(sysbit::EnterToSend));
        enterToSend_->setEnabled(!context_.Flag(sysbit::TxHexEntry));
    });

    connect(send_, &QPushButton::clicked, this, &CTxPane::Send);
    connect(clear_, &QPushButton::clicked, this, &CTxPane::ClearPane);
    connect(hex_, &QRadioButton::clicked, this, [this] { SetHexEntry(true); });
    connect(char_, &QRadioButton::clicked, this, [this] { SetHexEntry(false); });
    connect(kind_, &QComboBox::activated, this, [this](int index) {
        context_.SelectCharMode = index;
        ShowEditor();
        UpdateControls();
    });
    // Toggling real-time send resets sentMark_, so the next typing step starts from zero.
    connect(realTime_, &QCheckBox::clicked, this, [this](bool on) {
        context_.SetFlag(sysbit::RealTimeSend, on);
        sentMark_ = 0;
    });
    connect(plain_, &QPlainTextEdit::textChanged, this, &CTxPane::OnPlainTextChanged);
    connect(hexString_, &QPlainTextEdit::textChanged, this, &CTxPane::OnHexStringChanged);
    connect(grid_, &CHexGridEdit::changed, this, &CTxPane::UpdateControls);

    // Any SelectCharMode other than 1 shows as plain text.
    kind_->setCurrentIndex(context_.SelectCharMode == 1 ? 1 : 0);
    Retranslate();
    ShowEditor();
    UpdateControls();
}

QString CTxPane::Tr(const char* english) const {
    return Utf8(language_.Translate(english));
}

void CTxPane::Retranslate() {
    caption_->setText(Tr("Send->"));
    sizeLabel_->setText(Tr("Max Size < 64KB"));
    clear_->setText(Tr("Clear"));
    hex_->setText(Tr("Hex"));
    char_->setText(Tr("Char"));
    kind_->setItemText(0, Tr("Plain Text"));
    kind_->setItemText(1, Tr("Hex String"));
    realTime_->setText(Tr("Real Time Send"));
    defaultSetting_->setText(Tr("Default setting"));
    echo_->setText(Tr("Echo in Rx pane"));
    enterToSend_->setText(Tr("Press Enter to send"));
    // Resting the pointer on the button puts the Send prompt into the status bar (which stops a cyclic send).
    send_->setStatusTip(Tr("Send input to special port"));
    // Send reads Send without AutoSend, Stop while a cycle runs, and otherwise the auto-send
    // caption. UpdateControls calls this so the caption tracks cycling_.
    const int label = !context_.Flag(sysbit::AutoSend) ? kSendLabel
                      : cycling_                       ? kStopSendLabel
                                                       : kAutoSendLabel;
    send_->setText(Utf8(language_.LoadString(label)));
}

void CTxPane::ShowEditor() {
    // The grid wins whenever TxHexEntry is set, whatever SelectCharMode holds.
    if (context_.Flag(sysbit::TxHexEntry))
        editors_->setCurrentWidget(grid_);
    else
        editors_->setCurrentWidget(context_.SelectCharMode == 1 ? hexString_ : plain_);
}

void CTxPane::UpdateControls() {
    const bool open = context_.port.IsOpen();
    const bool hexEntry = context_.Flag(sysbit::TxHexEntry);
    const bool autoSend = context_.Flag(sysbit::AutoSend);
    const bool plainKind = context_.SelectCharMode == 0;
    bool visibleEmpty = true;
    // Clear is enabled only while the editor on show has content and no cycle runs.
    if (hexEntry)
        visibleEmpty = grid_->Data().empty();
    else
        visibleEmpty = (plainKind ? plain_ : hexString_)->document()->isEmpty();
    send_->setEnabled(open);
    clear_->setEnabled(!visibleEmpty && !cycling_);
    hex_->setChecked(hexEntry);
    char_->setChecked(!hexEntry);
    // Hex/Char switching and real-time send are offered only with the plain-text kind. Nothing
    // editable can change while a cycle runs.
    hex_->setEnabled(plainKind && !cycling_);
    char_->setEnabled(plainKind && !cycling_);
    kind_->setEnabled(!hexEntry && !cycling_);
    realTime_->setChecked(context_.Flag(sysbit::RealTimeSend));
    realTime_->setEnabled(!autoSend && !hexEntry && plainKind && !cycling_);
    for (QPlainTextEdit* edit : {plain_, hexString_})
        edit->setReadOnly(cycling_);
    grid_->SetReadOnly(cycling_);
    Retranslate();
    emit stateChanged();
}

std::string CTxPane::EditBytes(const QString& text) {
    QString windows = text;
    // QPlainTextEdit gives LF line ends; they become CR LF before UTF-8 encoding. Example: "a\nb"
    // becomes the four bytes a, CR, LF, b.
    windows.replace(QChar('\n'), QStringLiteral("\r\n"));
    // Always UTF-8: a character goes out as the same bytes whatever else the pane holds.
    const QByteArray bytes = windows.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

std::string CTxPane::PrepareData() const {
    // Hex-string text is parsed into bytes, and grid bytes are taken as they are. Plain text gets
    // the configured line end in place of CR LF and is cut to kPaneLimit bytes.
    if (context_.SelectCharMode == 1 && !context_.Flag(sysbit::TxHexEntry))
        return HexStringBytes(EditBytes(hexString_->toPlainText()));
    if (context_.Flag(sysbit::TxHexEntry))
        return grid_->Data();
    const SendLineEnd end = SendLineEndFromSetting(context_.LineEndOnSend);
    return WithLineEnds(EditBytes(plain_->toPlainText()), end, "\r\n").substr(0, kPaneLimit);
}

void CTxPane::Queue(std::string block) {
    if (block.empty())
        return;
    // QueueWrite gets a pointer into the stored copy rather than into the argument. Each copy is
    // kept until 64 newer blocks push it out.
    queued_.push_back(std::move(block));
    while (queued_.size() > 64)
        queued_.pop_front();
    context_.port.QueueWrite(queued_.back().data(), queued_.back().size());
}

bool CTxPane::HoldRefuses() const {
    // Unlike the transfer dialog's table, this one has no EOF or character-waiting entries, so
    // those bits do not block a send here. The first set bit found is the one reported.
    static const std::pair<std::uint32_t, const char*> holds[] = {
        {kCtsHold, "Tx waiting for CTS signal.\r\n"},   {kDsrHold, "Tx waiting for DSR signal.\r\n"},
        {kRlsdHold, "Tx waiting for RLSD signal.\r\n"}, {kXoffHold, "Tx waiting, XOFF char rec'd.\r\n"},
        {kXoffSent, "Tx waiting, XOFF char sent.\r\n"},
    };
    const std::uint32_t flags = context_.holdFlags.load();
    for (const auto& [bit, text] : holds) {
        if (flags & bit) {
            suite::showMessage(language_.Translate(text), "Quorvex", suite::MessageIcon::Warning);
            return true;
        }
    }
    return false;
}

void CTxPane::Send() {
    // While a cycle runs, Send acts as Stop.
    if (context_.Flag(sysbit::AutoSend) && cycling_) {
        StopCycle();
        return;
    }
    if (HoldRefuses())
        return;
    // A busy transmitter makes Send do nothing, without a message.
    if (!context_.port.TransmitterIdle())
        return;
    std::string data = PrepareData();
    if (data.empty()) {
        suite::showMessage(language_.LoadString(kInputData), "Quorvex", suite::MessageIcon::Warning);
        return;
    }
    // paneData_ keeps the bytes so the cycle timer can repeat them.
    paneData_ = std::move(data);
    if (context_.Flag(sysbit::AutoSend)) {
        StartCycle();
        return;
    }
    Queue(paneData_);
}

void CTxPane::StartCycle() {
    cycling_ = true;
    // startTimer takes milliseconds; the interval is at least 1.
    cycleTimerId_ = startTimer(std::max(1, context_.SendCycle));
    UpdateControls();
}

void CTxPane::StopCycle() {
    if (cycleTimerId_ != 0)
        killTimer(cycleTimerId_);
    cycleTimerId_ = 0;
    cycling_ = false;
    UpdateControls();
}

void CTxPane::timerEvent(QTimerEvent* event) {
    if (event->timerId() != cycleTimerId_)
        return QDockWidget::timerEvent(event);
    // A tick that finds the transmitter busy sends nothing.
    if (cycling_ && context_.port.IsOpen() && context_.port.TransmitterIdle())
        context_.port.QueueWrite(paneData_.data(), paneData_.size());
}

void CTxPane::ClearPane() {
    // clearing_ is held while the editors are emptied, so their textChanged handlers send nothing.
    // sentMark_ restarts at 0.
    clearing_ = true;
    paneData_.clear();
    grid_->SetData({});
    plain_->clear();
    hexString_->clear();
    sentMark_ = 0;
    clearing_ = false;
    UpdateControls();
}

void CTxPane::SetHexEntry(bool on) {
    // Choosing the mode already in force only refreshes the controls and keeps the content.
    if (on == context_.Flag(sysbit::TxHexEntry)) {
        UpdateControls();
        return;
    }
    clearing_ = true;
    if (on) {
        // Plain text becomes UTF-8 bytes with CR LF in the grid. Empty text first clears the whole
        // pane, the hex-string editor included.
        const std::string bytes = EditBytes(plain_->toPlainText());
        if (bytes.empty())
            ClearPane();
        grid_->SetData(bytes);
    } else {
        std::string bytes = grid_->Data();
        // Grid bytes return as UTF-8 text, with each NUL byte turned into '.'.
        for (char& c : bytes)
            if (c == '\0')
                c = '.';
        plain_->setPlainText(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    }
    clearing_ = false;
    context_.SetFlag(sysbit::TxHexEntry, on);
    sentMark_ = 0;
    ShowEditor();
    UpdateControls();
}

void CTxPane::DefaultSetting() {
    // Stops any cycle, empties every editor, returns to the plain-text kind and turns off the five
    // transmit flags.
    StopCycle();
    ClearPane();
    context_.SelectCharMode = 0;
    kind_->setCurrentIndex(0);
    for (std::uint32_t bit :
         {sysbit::TxHexEntry, sysbit::RealTimeSend, sysbit::AutoSend, sysbit::Echo, sysbit::EnterToSend})
        context_.SetFlag(bit, false);
    ShowEditor();
    UpdateControls();
}

void CTxPane::OnPlainTextChanged() {
    UpdateControls();
    // No typing-send happens when the pane made the change itself, the port is closed, the grid is
    // in use or AutoSend is on.
    if (clearing_ || !context_.port.IsOpen() || context_.Flag(sysbit::TxHexEntry) ||
        context_.Flag(sysbit::AutoSend))
        return;
    const TypingResult r =
        TypingStep(EditBytes(plain_->toPlainText()), sentMark_, context_.Flag(sysbit::EnterToSend),
                   context_.Flag(sysbit::RealTimeSend));
    if (!r.changed)
        return;
    paneData_ = r.paneData;
    // The pane's text holds CR LF line ends; a chosen line end replaces them and follows a line sent
    // with Enter.
    const SendLineEnd end = SendLineEndFromSetting(context_.LineEndOnSend);
    std::string block = WithLineEnds(r.toQueue, end, "\r\n");
    // When TypingStep reports clearPane, the line end is added after the converted text. The pane
    // is then emptied, which also resets sentMark_.
    if (r.clearPane)
        block += LineEndBytes(end);
    Queue(std::move(block));
    if (r.clearPane)
        ClearPane();
}

void CTxPane::OnHexStringChanged() {
    UpdateControls();
    // Hex strings are sent only on Enter. The whole text is parsed, queued and cleared, so each
    // Enter sends what was typed since the last one.
    if (clearing_ || !context_.port.IsOpen() || context_.Flag(sysbit::TxHexEntry) ||
        context_.Flag(sysbit::AutoSend) || !context_.Flag(sysbit::EnterToSend))
        return;
    const std::string text = EditBytes(hexString_->toPlainText());
    if (!EndsWithEnter(text))
        return;
    paneData_ = HexStringBytes(text);
    Queue(paneData_);
    ClearPane();
}

// Null unless one of the two text editors has focus.
QPlainTextEdit* CTxPane::FocusedEdit() const {
    if (plain_->hasFocus())
        return plain_;
    if (hexString_->hasFocus())
        return hexString_;
    return nullptr;
}

void CTxPane::ShowEditMenu(QPlainTextEdit* edit, const QPoint& pos) {
    // The items carry the texts of the main menu's edit popup, translated.
    const bool writable = !edit->isReadOnly();
    const bool selection = edit->textCursor().hasSelection();
    // Select All is disabled once the selection is as long as the whole text.
    const bool whollySelected =
        selection && edit->textCursor().selectedText().size() == edit->toPlainText().size();
    QMenu menu(this);
    QAction* undo = menu.addAction(Tr("&Undo\tCtrl+Z"));
    undo->setEnabled(writable && edit->document()->isUndoAvailable());
    menu.addSeparator();
    QAction* cut = menu.addAction(Tr("Cu&t\tCtrl+X"));
    cut->setEnabled(selection && writable);
    QAction* copy = menu.addAction(Tr("&Copy\tCtrl+C"));
    copy->setEnabled(selection);
    QAction* paste = menu.addAction(Tr("&Paste\tCtrl+V"));
    // Paste needs non-empty clipboard text.
    paste->setEnabled(writable && !QApplication::clipboard()->text().isEmpty());
    QAction* remove = menu.addAction(Tr("&Delete\tDel"));
    remove->setEnabled(selection && writable);
    menu.addSeparator();
    QAction* all = menu.addAction(Tr("Select A&ll\tCtrl+A"));
    all->setEnabled(!edit->document()->isEmpty() && !whollySelected);
    // exec blocks until the menu closes. The chosen action is matched by pointer and is null when
    // the menu is dismissed.
    QAction* chosen = menu.exec(edit->mapToGlobal(pos));
    if (chosen == undo)
        edit->undo();
    else if (chosen == cut)
        edit->cut();
    else if (chosen == copy)
        edit->copy();
    else if (chosen == paste)
        edit->paste();
    else if (chosen == remove)
        edit->textCursor().removeSelectedText();
    else if (chosen == all)
        edit->selectAll();
}
