/*
 * Builds the options dialog: a tree of five page titles beside a stack holding the General,
 * Events, Flow, Timeouts and Monitor pages, at the same indexes in all three lists. Each page
 * fills its widgets from the shared CAppContext when it is built and writes them back in Apply.
 * The flow page also copies an open port's state into the context's line settings as soon as it is
 * built. OK runs Validate on every page first and then Apply on all of them in order, so one
 * refused page stops every write. PortClosedForReopen tells the caller whether the general page
 * closed the port because its number changed.
 */
#include "options_dialog.h"

#include "qt_conversions.h"
#include "quorvex/app_context.h"
#include "quorvex/language_manager.h"
#include "quorvex/string_table.h"
#include "suite/com_port_combo.h"
#include "suite/message_box.h"

#include <cstdio>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Sets the widget's object name to its number, such as "1030", so it can be found with findChild.
// The numbers are unique only within a page: 1030 and 1043 each appear on two pages.
template <typename T>
T* Named(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// Returns two upper-case hex digits padded with '0'. Going through unsigned char makes '\xFF' give
// "FF" instead of a sign-extended value, and 10 gives "0A".
QString HexByte(char c) {
    return QString("%1").arg(unsigned(static_cast<unsigned char>(c)), 2, 16, QChar('0')).toUpper();
}

// The first two characters of a hex character edit; an empty edit gives 0.
char HexEditChar(const QLineEdit* edit) {
    // Text that is not hex, such as "1G", also gives 0, because QString::toUInt returns 0 on
    // failure. "ABC" is cut to "AB" first.
    return char(edit->text().left(2).toUInt(nullptr, 16) & 0xFF);
}

// Control bytes below 0x20 show as empty text. Other bytes show as the character with that code,
// so 0x41 shows "A".
QString Shown(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return b < 0x20 ? QString() : QString(QChar(b));
}

// Shows the "integer between" warning filled with low and high.
void RefuseRange(const LanguageManager& language, int low, int high) {
    suite::showMessage(FormatRange(language.LoadString(ids::kIntegerBetween), low, high), "Quorvex",
                       suite::MessageIcon::Warning);
}

// The serial line settings, the send and receive display modes, auto send and the start-up
// switches. The combos start from the port engine's current line state, and Apply writes them back
// into that same state and the context.
class GeneralPage : public COptionsPage {
public:
    GeneralPage(CAppContext& c, const LanguageManager& l) : context_(c), language_(l) {
        auto tr = [&](const char* e) { return Utf8(l.Translate(e)); };
        auto* grid = new QGridLayout(this);
        port_ = Named(new QComboBox, 1030);
        // Only ports that exist, made again whenever the list is opened.
        ports_ = new suite::ComPortCombo(port_, 0, 255);
        baud_ = Named(new QComboBox, 1026);
        baud_->addItems({"4000000", "3000000", "2000000", "1500000", "1000000", "921600", "460800", "256000",
                         "128000",  "115200",  "57600",   "56000",   "43000",   "38400",  "28800",  "19200",
                         "9600",    "4800",    "2400",    "1200",    "600",     "300",    "110"});
        custom_ = Named(new QCheckBox(tr("Enable")), 1068);
        customBaud_ = Named(new QLineEdit, 1069);
        parity_ = Named(new QComboBox, 1027);
        parity_->addItems({tr("None"), tr("Odd"), tr("Even"), tr("Mark"), tr("Space")});
        data_ = Named(new QComboBox, 1028);
        data_->addItems({"8", "7", "6"});
        stop_ = Named(new QComboBox, 1029);
        stop_->addItems({"1", "1.5", "2"});
        buffer_ = Named(new QComboBox, 1043);
        buffer_->addItems({"256", "512", "1024", "2048", "4096", "8192"});
        int row = 0;
        grid->addWidget(new QLabel(tr("Port:")), row, 0);
        grid->addWidget(port_, row++, 1);
        grid->addWidget(new QLabel(tr("Baud Rate:")), row, 0);
        grid->addWidget(baud_, row++, 1);
        auto* customBox = new QGroupBox(tr("Custom Baud Rate"));
        auto* customRow = new QHBoxLayout(customBox);
        customRow->addWidget(custom_);
        customRow->addWidget(customBaud_);
        grid->addWidget(customBox, row++, 0, 1, 2);
        grid->addWidget(new QLabel(tr("Parity Bit:")), row, 0);
        grid->addWidget(parity_, row++, 1);
        grid->addWidget(new QLabel(tr("Data Bit:")), row, 0);
        grid->addWidget(data_, row++, 1);
        grid->addWidget(new QLabel(tr("Stop Bit:")), row, 0);
        grid->addWidget(stop_, row++, 1);
        grid->addWidget(new QLabel(tr("Buffer Size:")), row, 0);
        grid->addWidget(buffer_, row++, 1);

        auto* sendBox = new QGroupBox(tr("Send display"));
        auto* sendRow = new QHBoxLayout(sendBox);
        sendHex_ = Named(new QRadioButton(tr("Hex  Format")), 1063);
        sendChar_ = Named(new QRadioButton(tr("Char Format")), 1064);
        sendRow->addWidget(sendHex_);
        sendRow->addWidget(sendChar_);
        auto* receiveBox = new QGroupBox(tr("Receive display"));
        auto* receiveRow = new QHBoxLayout(receiveBox);
        receiveHex_ = Named(new QRadioButton(tr("Hex  Format")), 1061);
        receiveChar_ = Named(new QRadioButton(tr("Char Format")), 1062);
        receiveRow->addWidget(receiveHex_);
        receiveRow->addWidget(receiveChar_);
        grid->addWidget(sendBox, 0, 2, 2, 2);
        grid->addWidget(receiveBox, 2, 2, 2, 2);
        auto* autoBox = new QGroupBox(tr("AutoSend"));
        auto* autoRow = new QHBoxLayout(autoBox);
        autoSend_ = Named(new QCheckBox(tr("Enable auto send")), 1065);
        cycle_ = Named(new QLineEdit, 1066);
        autoRow->addWidget(autoSend_);
        autoRow->addWidget(new QLabel(tr("Cycle")));
        autoRow->addWidget(cycle_);
        autoRow->addWidget(new QLabel(tr("ms")));
        grid->addWidget(autoBox, 4, 2, 1, 2);
        autoOpen_ = Named(new QCheckBox(tr("Auto open port when application start")), 1049);
        prompt_ = Named(new QCheckBox(tr("Prompt for saving when application exit")), 1060);
        prompt_->setEnabled(false);
        remind_ = Named(new QCheckBox(tr("Remind me when update is available")), 1067);
        grid->addWidget(autoOpen_, 5, 2, 1, 2);
        grid->addWidget(prompt_, 6, 2, 1, 2);
        grid->addWidget(remind_, 7, 2, 1, 2);

        // The combos show the engine's current line state.
        const DeviceControlBlock& line = c.port.LineState();
        // A stored port number outside 1..255 is clamped before it is selected.
        ports_->select(std::clamp(c.SerialPort, 1, 255));
        const int baudIndex = baud_->findText(QString::number(line.BaudRate));
        // A rate missing from the list falls back to index 2, "2000000". Example: a rate of 12345
        // shows "2000000" in the combo while the custom edit holds "12345".
        baud_->setCurrentIndex(baudIndex >= 0 ? baudIndex : 2);
        customBaud_->setText(QString::number(line.BaudRate));
        custom_->setChecked(c.Flag(sysbit::CustomBaud));
        // Parity values 0..4 index None, Odd, Even, Mark and Space directly, and Apply stores the
        // index back, so the item order must match the values.
        parity_->setCurrentIndex(std::min<int>(line.Parity, 4));
        // An unlisted size, such as 5, shows the first item, "8".
        data_->setCurrentIndex(std::max(0, data_->findText(QString::number(line.ByteSize))));
        // Stop bit values 0, 1 and 2 index "1", "1.5" and "2"; Apply maps them back the same way.
        stop_->setCurrentIndex(std::min<int>(line.StopBits, 2));
        buffer_->setCurrentIndex(std::max(0, buffer_->findText(QString::number(c.BufferSize))));
        // The buffer size can only be changed while the port is closed, and Apply skips it when
        // the combo is disabled.
        buffer_->setEnabled(!c.port.IsOpen());
        (c.Flag(sysbit::TxHexEntry) ? sendHex_ : sendChar_)->setChecked(true);
        (c.Flag(sysbit::HexDisplay) ? receiveHex_ : receiveChar_)->setChecked(true);
        autoSend_->setChecked(c.Flag(sysbit::AutoSend));
        cycle_->setText(QString::number(c.SendCycle));
        autoOpen_->setChecked(c.Flag(sysbit::AutoOpen));
        prompt_->setChecked(c.Flag(sysbit::PromptSave));
        remind_->setChecked(c.Flag(sysbit::RemindUpdate));
        connect(custom_, &QCheckBox::toggled, this, [this] { Enable(); });
        connect(autoSend_, &QCheckBox::toggled, this, [this] { Enable(); });
        // Sets the enabled states once for the initial check boxes; afterwards the toggled
        // connections keep them in step.
        Enable();
    }

    // The custom check box decides which of the two baud inputs is active. The cycle edit becomes
    // read-only rather than disabled while auto send is off.
    void Enable() {
        baud_->setEnabled(!custom_->isChecked());
        customBaud_->setEnabled(custom_->isChecked());
        cycle_->setReadOnly(!autoSend_->isChecked());
    }

    // Checks only the custom rate and only while it is enabled. It is parsed as long long, so a
    // huge entry fails the range test instead of wrapping, and text that is not a number is
    // refused too.
    bool Validate() override {
        bool ok = false;
        const long long baud = customBaud_->text().trimmed().toLongLong(&ok);
        // Any rate the driver takes: whether it does is known only when the port takes the setting.
        if (custom_->isChecked() && (!ok || baud < 1 || baud > CAppContext::kMaxBaudRate)) {
            RefuseRange(language_, 1, CAppContext::kMaxBaudRate);
            return false;
        }
        return true;
    }

    void Apply() override {
        DeviceControlBlock& line = context_.port.LineState();
        // toUInt gives 0 for text that is not a number. The range test below then falls back to
        // the combo's rate.
        const unsigned custom = customBaud_->text().trimmed().toUInt();
        line.BaudRate = custom_->isChecked() && custom >= 1 && custom <= CAppContext::kMaxBaudRate
                            ? custom
                            : baud_->currentText().toUInt();
        line.ByteSize = static_cast<std::uint8_t>(data_->currentText().toInt());
        line.Parity = static_cast<std::uint8_t>(parity_->currentIndex());
        const QString stop = stop_->currentText();
        // Example: "1" gives 0, "1.5" starts with '1' and gives 1, and "2" gives 2.
        line.StopBits = stop == "1" ? 0 : stop.startsWith('1') ? 1 : 2;
        // A combo with no valid selection keeps the current port number.
        const int port = ports_->selected() > 0 ? ports_->selected() : context_.SerialPort;
        // Changing the port while it is open closes it here and records that, so the caller can
        // reopen it on the new number.
        if (port != context_.SerialPort && context_.port.IsOpen()) {
            context_.port.ClosePort();
            closedForReopen_ = true;
        }
        context_.SerialPort = port;
        context_.SetFlag(sysbit::CustomBaud, custom_->isChecked());
        if (buffer_->isEnabled())
            context_.BufferSize = buffer_->currentText().toInt();
        context_.SetFlag(sysbit::TxHexEntry, sendHex_->isChecked());
        context_.SetFlag(sysbit::HexDisplay, receiveHex_->isChecked());
        context_.SetFlag(sysbit::AutoSend, autoSend_->isChecked());
        // The cycle is at least 1 ms; an empty or non-numeric entry parses as 0 and becomes 1.
        context_.SendCycle = std::max(1, cycle_->text().toInt());
        context_.SetFlag(sysbit::AutoOpen, autoOpen_->isChecked());
        context_.SetFlag(sysbit::RemindUpdate, remind_->isChecked());
        // Of the five pages, only this one calls Save.
        context_.Save();
    }

    // Set only by Apply, and read by COptionsSheet::PortClosedForReopen.
    bool closedForReopen_ = false;

private:
    CAppContext& context_;
    const LanguageManager& language_;
    QComboBox *port_, *baud_, *parity_, *data_, *stop_, *buffer_;
    suite::ComPortCombo* ports_;
    QCheckBox *custom_, *autoSend_, *autoOpen_, *prompt_, *remind_;
    QLineEdit *customBaud_, *cycle_;
    QRadioButton *sendHex_, *sendChar_, *receiveHex_, *receiveChar_;
};

// Selects which comm events are watched. It also holds the flag character, which can be edited
// only while "Flag Character Reception" is checked.
class EventsPage : public COptionsPage {
public:
    EventsPage(CAppContext& c, const LanguageManager& l) : context_(c) {
        auto tr = [&](const char* e) { return Utf8(l.Translate(e)); };
        auto* grid = new QGridLayout(this);
        const std::pair<int, std::pair<const char*, std::uint32_t>> boxes[] = {
            {1020, {"Break", EV_BREAK}},
            {1021, {"CTS Changes", EV_CTS}},
            {1022, {"DSR Changes", EV_DSR}},
            {1023, {"Errors", EV_ERR}},
            {1024, {"Ring Indicator", EV_RING}},
            {1025, {"RLSD (CD) Changes", EV_RLSD}},
            {1026, {"Character Reception", EV_RXCHAR}},
            {1027, {"Flag Character Reception", EV_RXFLAG}},
            {1028, {"Transmit Buffer Empty", EV_TXEMPTY}},
        };
        int row = 0;
        // The nine boxes fill a grid of five rows: the first five go in column 0 and the last four
        // in column 1. Each box keeps its event bit for Mask and SetMask.
        for (const auto& [id, event] : boxes) {
            auto* box = Named(new QCheckBox(tr(event.first)), id);
            box->setChecked(c.lineControl.eventMask & event.second);
            boxes_.emplace_back(box, event.second);
            grid->addWidget(box, row % 5, row / 5);
            ++row;
        }
        flag_ = Named(new QLineEdit(HexByte(c.lineControl.flagChar)), 1029);
        flag_->setMaxLength(2);
        flagShown_ = Named(new QLabel(Shown(c.lineControl.flagChar)), 1036);
        auto* flagRow = new QHBoxLayout;
        flagRow->addWidget(new QLabel(tr("Flag Char Value:")));
        flagRow->addWidget(new QLabel("0x"));
        flagRow->addWidget(flag_);
        flagRow->addWidget(flagShown_);
        grid->addLayout(flagRow, 5, 0, 1, 2);
        auto* defaults = Named(new QPushButton(tr("&Defaults")), 1030);
        grid->addWidget(defaults, 6, 1);
        // Defaults checks only Character Reception and CTS Changes and leaves the flag character
        // as it is. The toggled connection updates the flag edit's state.
        connect(defaults, &QPushButton::clicked, this, [this] { SetMask(EV_RXCHAR | EV_CTS); });
        connect(flag_, &QLineEdit::textChanged, this,
                [this] { flagShown_->setText(Shown(HexEditChar(flag_))); });
        // Only the flag reception box affects which widgets are enabled, so it is the only box
        // connected to Enable.
        for (auto& [box, bit] : boxes_)
            if (bit == EV_RXFLAG)
                connect(box, &QCheckBox::toggled, this, [this] { Enable(); });
        Enable();
    }
    void SetMask(std::uint32_t mask) {
        for (auto& [box, bit] : boxes_)
            box->setChecked(mask & bit);
    }
    std::uint32_t Mask() const {
        std::uint32_t mask = 0;
        for (const auto& [box, bit] : boxes_)
            if (box->isChecked())
                mask |= bit;
        return mask;
    }
    void Enable() {
        const bool on = Mask() & EV_RXFLAG;
        flag_->setEnabled(on);
        flagShown_->setEnabled(on);
    }
    // The event mask is always stored. The flag character is stored, and an open port is given the
    // settings again, only when the character changed or the flag reception bit was switched on or
    // off.
    void Apply() override {
        LineControlSettings& s = context_.lineControl;
        const std::uint32_t mask = Mask();
        const char flag = HexEditChar(flag_);
        // The XOR keeps only bits that differ. Example: the old mask had the flag reception bit
        // and the new one does not, so the result counts as a change even when the character is
        // the same.
        const bool flagChanged = flag != s.flagChar || ((mask ^ s.eventMask) & EV_RXFLAG);
        s.eventMask = mask;
        if (flagChanged) {
            s.flagChar = flag;
            if (context_.port.IsOpen())
                context_.port.ApplyLineSettings();
        }
    }

private:
    CAppContext& context_;
    std::vector<std::pair<QCheckBox*, std::uint32_t>> boxes_;
    QLineEdit* flag_;
    QLabel* flagShown_;
};

// Flow control: a preset selector, DTR and RTS modes, handshake switches, and the XON/XOFF limits
// and characters. Apply compares the result with the context's line settings and gives them to an
// open port only when something differs.
class FlowPage : public COptionsPage {
public:
    FlowPage(CAppContext& c, const LanguageManager& l) : context_(c) {
        auto tr = [&](const char* e) { return Utf8(l.Translate(e)); };
        // With the port open the page starts from the port's own line state.
        if (c.port.IsOpen()) {
            DeviceControlBlock line = c.port.LineState();
            try {
                // If GetState throws, the copy keeps the engine's line state and the page carries
                // on with it.
                c.port.GetState(line);
            } catch (...) {
            }
            LineControlSettings& s = c.lineControl;
            // An event character of 0 keeps the stored flag character.
            s.flagChar = line.EvtChar ? line.EvtChar : s.flagChar;
            s.dtrControl = line.fDtrControl;
            s.rtsControl = line.fRtsControl;
            s.ctsOutputFlow = line.fOutxCtsFlow;
            s.dsrOutputFlow = line.fOutxDsrFlow;
            s.dsrSensitivity = line.fDsrSensitivity;
            s.xonXoffOutput = line.fOutX;
            s.xonXoffInput = line.fInX;
            s.continueAfterXoff = line.fTXContinueOnXoff;
            s.xonChar = line.XonChar;
            s.xoffChar = line.XoffChar;
            s.xonLimit = line.XonLim;
            s.xoffLimit = line.XoffLim;
        }
        auto* grid = new QGridLayout(this);
        select_ = Named(new QComboBox, 1005);
        select_->addItems({"NONE", "RTS/CTS(Hardware)", "DTR/DSR(Hardware)", "XOFF/XON(Software)"});
        dtr_ = Named(new QComboBox, 1043);
        dtr_->addItems({tr("Enable"), tr("Disable"), tr("Handshake")});
        rts_ = Named(new QComboBox, 1051);
        rts_->addItems({tr("Enable"), tr("Disable"), tr("Handshake"), tr("Toggle")});
        cts_ = Named(new QCheckBox(tr("CTS Output Control")), 1040);
        dsr_ = Named(new QCheckBox(tr("DSR Output Control")), 1041);
        dsrSense_ = Named(new QCheckBox(tr("DSR Sensitivity (Input Control)")), 1044);
        xonOut_ = Named(new QCheckBox(tr("XON/XOFF Output Control")), 1045);
        xonIn_ = Named(new QCheckBox(tr("XON/XOFF Input Control")), 1046);
        cont_ = Named(new QCheckBox(tr("Continue sending after XOFF sent")), 1066);
        xonLimit_ = Named(new QLineEdit, 1047);
        xoffLimit_ = Named(new QLineEdit, 1048);
        xonChar_ = Named(new QLineEdit, 1049);
        xoffChar_ = Named(new QLineEdit, 1050);
        xonShown_ = Named(new QLabel, 1054);
        xoffShown_ = Named(new QLabel, 1055);
        int row = 0;
        grid->addWidget(new QLabel(tr("Select")), row, 0);
        grid->addWidget(select_, row++, 1);
        grid->addWidget(new QLabel(tr("DTR Control:")), row, 0);
        grid->addWidget(dtr_, row++, 1);
        grid->addWidget(new QLabel(tr("RTS Control:")), row, 0);
        grid->addWidget(rts_, row++, 1);
        for (QCheckBox* box : {cts_, dsr_, dsrSense_, xonOut_, xonIn_, cont_})
            grid->addWidget(box, row++, 0, 1, 2);
        grid->addWidget(new QLabel(tr("XON Limit:")), 0, 2);
        grid->addWidget(xonLimit_, 0, 3);
        grid->addWidget(new QLabel(tr("XOFF Limit:")), 1, 2);
        grid->addWidget(xoffLimit_, 1, 3);
        grid->addWidget(new QLabel(tr("XON Char:") + " 0x"), 2, 2);
        grid->addWidget(xonChar_, 2, 3);
        grid->addWidget(xonShown_, 2, 4);
        grid->addWidget(new QLabel(tr("XOFF Char:") + " 0x"), 3, 2);
        grid->addWidget(xoffChar_, 3, 3);
        grid->addWidget(xoffShown_, 3, 4);
        connect(xonChar_, &QLineEdit::textChanged, this,
                [this] { xonShown_->setText(Shown(HexEditChar(xonChar_))); });
        connect(xoffChar_, &QLineEdit::textChanged, this,
                [this] { xoffShown_->setText(Shown(HexEditChar(xoffChar_))); });
        // activated fires only on user choice, not on setCurrentIndex, so the preset for the
        // stored selection is applied explicitly below.
        connect(select_, &QComboBox::activated, this, [this](int index) { Preset(index); });
        select_->setCurrentIndex(std::clamp(c.FlowControl, 0, 3));
        // The combos and boxes show the preset of the stored selection, while the characters and
        // limits come from the context's line settings.
        Preset(select_->currentIndex());
    }

    // The combos list Enable, Disable, Handshake, Toggle, while the control values put Disable at
    // 0 and Enable at 1. Only the first two are swapped: control 0 maps to index 1, control 1 to
    // index 0, and 2 to 2.
    static int ComboForControl(std::uint32_t control) {
        return control == 0 ? 1 : control == 1 ? 0 : int(control);
    }
    // The inverse of ComboForControl: index 0 (Enable) gives 1, index 1 (Disable) gives 0, and the
    // others pass through.
    static std::uint32_t ControlForCombo(int index) {
        return index == 0 ? 1 : index == 1 ? 0 : std::uint32_t(index);
    }

    // Indexed by selection clamped to 0..3. Example: selection 1 (RTS/CTS) sets DTR to Enable, RTS
    // to Handshake and CTS output on. XON/XOFF turns on both directions. DSR sensitivity and
    // "continue after XOFF" are always cleared, and the characters and limits are reloaded from
    // the context, discarding unsaved edits.
    void Preset(int selection) {
        static const struct {
            int dtr, rts;
            bool cts, dsr, xon;
        } presets[] = {{1, 1, false, false, false},
                       {1, 2, true, false, false},
                       {2, 1, false, true, false},
                       {1, 1, false, false, true}};
        const auto& p = presets[std::clamp(selection, 0, 3)];
        dtr_->setCurrentIndex(ComboForControl(std::uint32_t(p.dtr)));
        rts_->setCurrentIndex(ComboForControl(std::uint32_t(p.rts)));
        cts_->setChecked(p.cts);
        dsr_->setChecked(p.dsr);
        xonOut_->setChecked(p.xon);
        xonIn_->setChecked(p.xon);
        dsrSense_->setChecked(false);
        cont_->setChecked(false);
        const LineControlSettings& s = context_.lineControl;
        xonChar_->setText(HexByte(s.xonChar));
        xoffChar_->setText(HexByte(s.xoffChar));
        xonLimit_->setText(QString::number(s.xonLimit));
        xoffLimit_->setText(QString::number(s.xoffLimit));
    }

    void Apply() override {
        // A copy is built first, so it can be compared field by field with the stored settings
        // before it replaces them.
        LineControlSettings s = context_.lineControl;
        s.dtrControl = ControlForCombo(dtr_->currentIndex());
        s.rtsControl = ControlForCombo(rts_->currentIndex());
        s.ctsOutputFlow = cts_->isChecked();
        s.dsrOutputFlow = dsr_->isChecked();
        s.dsrSensitivity = dsrSense_->isChecked();
        s.xonXoffOutput = xonOut_->isChecked();
        s.xonXoffInput = xonIn_->isChecked();
        s.continueAfterXoff = cont_->isChecked();
        // The limits are cut to 16 bits: "70000" becomes 70000 - 65536 = 4464. Text that is not a
        // number gives 0.
        s.xonLimit = static_cast<std::uint16_t>(xonLimit_->text().toUInt());
        s.xoffLimit = static_cast<std::uint16_t>(xoffLimit_->text().toUInt());
        s.xonChar = HexEditChar(xonChar_);
        s.xoffChar = HexEditChar(xoffChar_);
        const LineControlSettings& old = context_.lineControl;
        const bool changed = s.dtrControl != old.dtrControl || s.rtsControl != old.rtsControl ||
                             s.ctsOutputFlow != old.ctsOutputFlow || s.dsrOutputFlow != old.dsrOutputFlow ||
                             s.dsrSensitivity != old.dsrSensitivity || s.xonXoffOutput != old.xonXoffOutput ||
                             s.xonXoffInput != old.xonXoffInput ||
                             s.continueAfterXoff != old.continueAfterXoff || s.xonLimit != old.xonLimit ||
                             s.xoffLimit != old.xoffLimit || s.xonChar != old.xonChar ||
                             s.xoffChar != old.xoffChar;
        context_.lineControl = s;
        // The preset choice is stored even when no line setting changed.
        context_.FlowControl = select_->currentIndex();
        if (changed && context_.port.IsOpen())
            context_.port.ApplyLineSettings();
    }

private:
    CAppContext& context_;
    QComboBox *select_, *dtr_, *rts_;
    QCheckBox *cts_, *dsr_, *dsrSense_, *xonOut_, *xonIn_, *cont_;
    QLineEdit *xonLimit_, *xoffLimit_, *xonChar_, *xoffChar_;
    QLabel *xonShown_, *xoffShown_;
};

// The five comm timeouts in CommTimeouts field order, and the switch for timeout status messages.
// Edits that are not numbers apply as 0.
class TimeoutsPage : public COptionsPage {
public:
    TimeoutsPage(CAppContext& c, const LanguageManager& l) : context_(c) {
        auto tr = [&](const char* e) { return Utf8(l.Translate(e)); };
        auto* grid = new QGridLayout(this);
        const std::pair<int, const char*> fields[] = {
            {1058, "Read Interval Timeout:"},        {1059, "Read Total Timeout Multiplier:"},
            {1060, "Read Total Timeout Constant:"},  {1061, "Write Total Timeout Multiplier:"},
            {1062, "Write Total Timeout Constant:"},
        };
        int row = 0;
        for (const auto& [id, text] : fields) {
            auto* edit = Named(new QLineEdit, id);
            edits_.push_back(edit);
            grid->addWidget(new QLabel(tr(text)), row, 0);
            grid->addWidget(edit, row, 1);
            grid->addWidget(new QLabel(tr("ms")), row++, 2);
        }
        show_ = Named(new QCheckBox(tr("Display Timeout Status Messages")), 1083);
        show_->setChecked(c.lineControl.showTimeoutMessages);
        grid->addWidget(show_, row++, 0, 1, 3);
        auto* defaults = Named(new QPushButton(tr("&Defaults")), 1030);
        grid->addWidget(defaults, row, 1);
        // Defaults sets the read interval timeout to 1 and the other four to 0.
        connect(defaults, &QPushButton::clicked, this, [this] { Show({1, 0, 0, 0, 0}); });
        Show(c.lineControl.timeouts);
    }
    // The edits are filled in the same field order that Apply reads them back.
    void Show(const CommTimeouts& t) {
        const std::uint32_t values[] = {t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier,
                                        t.ReadTotalTimeoutConstant, t.WriteTotalTimeoutMultiplier,
                                        t.WriteTotalTimeoutConstant};
        for (std::size_t i = 0; i < 5; ++i)
            edits_[i]->setText(QString::number(values[i]));
    }
    void Apply() override {
        const CommTimeouts t{edits_[0]->text().toUInt(), edits_[1]->text().toUInt(),
                             edits_[2]->text().toUInt(), edits_[3]->text().toUInt(),
                             edits_[4]->text().toUInt()};
        // The timeouts are stored only when they differ. This page never gives them to an open
        // port.
        if (!(t == context_.lineControl.timeouts))
            context_.lineControl.timeouts = t;
        context_.lineControl.showTimeoutMessages = show_->isChecked();
    }

private:
    CAppContext& context_;
    std::vector<QLineEdit*> edits_;
    QCheckBox* show_;
};

// Edits the maximum log size in megabytes and the monitor support switch. The spin box only offers
// 1..4096, and a stored value outside that range is clamped for display.
class MonitorPage : public COptionsPage {
public:
    MonitorPage(CAppContext& c, const LanguageManager& l) : context_(c) {
        auto tr = [&](const char* e) { return Utf8(l.Translate(e)); };
        auto* column = new QVBoxLayout(this);
        auto* row = new QHBoxLayout;
        column->addLayout(row);
        support_ = new QCheckBox(tr("Enable monitor support (from the next start)"));
        support_->setObjectName("MonitorSupport");
        support_->setChecked(c.MonitorSupport != 0);
        column->addWidget(support_);
        column->addStretch(1);
        size_ = Named(new QSpinBox, 1014);
        size_->setRange(1, 4096);
        size_->setSingleStep(1);
        size_->setValue(std::clamp(c.MaxLogSize_MB, 1, 4096));
        row->addWidget(new QLabel(tr("Max Log Size(MB) 0 <")));
        row->addWidget(size_);
        row->addWidget(new QLabel(tr("<= 4096 (4G)")));
        row->addStretch(1);
    }
    void Apply() override {
        const int value = size_->value();
        context_.MaxLogSize_MB = value == 0 || value > 4096 ? 6 : value;
        context_.MonitorSupport = support_->isChecked() ? 1 : 0;
    }

private:
    CAppContext& context_;
    QSpinBox* size_;
    QCheckBox* support_;
};

} // namespace

// The page order here must match the title ids below, and PortClosedForReopen relies on the
// general page being first. Building the pages reads the context, and the flow page also writes to
// it while the port is open.
COptionsSheet::COptionsSheet(CAppContext& context, const LanguageManager& language, QWidget* parent)
    : QDialog(parent), context_(context) {
    setWindowTitle(Utf8(language.LoadString(ids::kOptions)));
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setMaximumWidth(170);
    title_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    stack_ = new QStackedWidget(this);
    pages_ = {new GeneralPage(context, language), new EventsPage(context, language),
              new FlowPage(context, language), new TimeoutsPage(context, language),
              new MonitorPage(context, language)};
    for (int id :
         {ids::kPageGeneral, ids::kPageEvents, ids::kPageFlow, ids::kPageTimeouts, ids::kPageMonitor})
        titles_.push_back(Utf8(language.LoadString(id)));
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        stack_->addWidget(pages_[i]);
        tree_->addTopLevelItem(new QTreeWidgetItem(QStringList{titles_[i]}));
    }
    tree_->expandAll();
    // A null item gives index -1, which SelectPage ignores.
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { SelectPage(tree_->indexOfTopLevelItem(item)); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Utf8(language.Translate("&OK")));
    buttons->button(QDialogButtonBox::Cancel)->setText(Utf8(language.Translate("&Cancel")));
    connect(buttons, &QDialogButtonBox::accepted, this, &COptionsSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COptionsSheet::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(title_);
    right->addWidget(stack_, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(tree_);
    body->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    SelectPage(0);
}

// No range check is done here; index must be in 0..PageCount() - 1.
QString COptionsSheet::PageTitle(int index) const {
    return titles_[std::size_t(index)];
}

// Out-of-range indexes are ignored. Setting the tree's current item emits currentItemChanged,
// which calls back in with the same index. The inequality test then stops the recursion after that
// one extra call.
void COptionsSheet::SelectPage(int index) {
    if (index < 0 || index >= PageCount())
        return;
    stack_->setCurrentIndex(index);
    title_->setText(titles_[std::size_t(index)]);
    if (tree_->currentItem() != tree_->topLevelItem(index))
        tree_->setCurrentItem(tree_->topLevelItem(index));
    tree_->scrollToItem(tree_->topLevelItem(index));
}

// Every page is validated before any page applies. A refusal therefore leaves the context as it
// was and shows the first refusing page.
bool COptionsSheet::ApplyAll() {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (!pages_[i]->Validate()) {
            SelectPage(int(i));
            return false;
        }
    }
    for (COptionsPage* page : pages_)
        page->Apply();
    return true;
}

// When validation fails, the dialog stays open on the refusing page.
void COptionsSheet::accept() {
    if (ApplyAll())
        QDialog::accept();
}

// The cast relies on pages_[0] being the GeneralPage built in the constructor.
bool COptionsSheet::PortClosedForReopen() const {
    return static_cast<GeneralPage*>(pages_[0])->closedForReopen_;
}
