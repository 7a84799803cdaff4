/*
 * A modal dialog that sends one fixed command over either a TCP connection or a serial link and
 * lists each received byte as its character, decimal and hex values. Run picks the transport from
 * the interface string, and ConnectTcp or OpenSerial records the choice in kind_ (1 for TCP, 2 for
 * serial, 0 for none), which OnSend consults. TCP replies are read synchronously inside OnSend.
 * Serial bytes arrive through the callback handed to Open. Both paths end in appendByte, which
 * adds one line to the received list.
 */
#include "pondra/interface_test_dialog.h"

#include "pondra/document_link.h"
#include "pondra/link_messages.h"
#include "pondra/messages.h"
#include "pondra/resource_ui.h"
#include "pondra/tcp_exchange.h"
#include "suite/message_box.h"

#include <cstdio>

#include <QPlainTextEdit>
#include <QPushButton>

namespace pondra {

CInterfaceTestDlg::CInterfaceTestDlg(std::string command, QWidget* parent)
    : QDialog(parent), command_(std::move(command)) {
    root_ = EmbedTemplate(145, this);
    if (auto* send = Control<QPushButton>(root_, 1052))
        connect(send, &QPushButton::clicked, this, &CInterfaceTestDlg::OnSend);
    if (auto* close = Control<QPushButton>(root_, 2))
        connect(close, &QPushButton::clicked, this, &CInterfaceTestDlg::reject);
    if (auto* received = Control<QPlainTextEdit>(root_, 1080)) {
        // One byte a line: character, decimal and hex columns stay on that line however narrow the list.
        received->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Tab stops sit four digit-widths apart, so the double tabs written by ByteLine line the
        // three columns up.
        received->setTabStopDistance(received->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 4);
    }
}

bool CInterfaceTestDlg::ConnectTcp(const std::string& interfaceString) {
    if (!tcp_.Connect(interfaceString))
        return false;
    // OnSend exchanges over tcp_ only while kind_ is 1, so it is set only after Connect succeeds.
    kind_ = 1;
    return true;
}

bool CInterfaceTestDlg::OpenSerial(const std::string& interfaceString) {
    // The callback keeps only received-character messages and ignores the rest; the byte's value
    // comes in wParam and becomes its own line.
    bool opened = serial_.Open(
        this,
        [this](int message, unsigned wParam, int) {
            if (message == WM_LINK_RXCHAR)
                appendByte(static_cast<unsigned char>(wParam));
        },
        interfaceString, kOwnerEventMask, kOwnerWriteBufferSize);
    if (!opened)
        return false;
    kind_ = 2;
    // Monitoring starts only once the port has opened and kind_ marks the serial path.
    serial_.StartMonitoring();
    return true;
}

QString CInterfaceTestDlg::ByteLine(unsigned char byte) {
    char line[64];
    // Example: byte 65 gives "A\t\t65\t\t41", and byte 10 has the hex column "0a" because %2.2x
    // pads to two digits; 64 bytes is far more than the longest such line needs.
    std::snprintf(line, sizeof line, "%c\t\t%d\t\t%2.2x", byte, byte, byte);
    return QString::fromLatin1(line);
}

void CInterfaceTestDlg::appendByte(unsigned char byte) {
    if (auto* edit = Control<QPlainTextEdit>(root_, 1080))
        edit->appendPlainText(ByteLine(byte));
}

void CInterfaceTestDlg::OnSend() {
    if (kind_ == 1) {
        // Only the part of the reply before the first carriage return is listed; the rest is
        // dropped.
        std::string reply = ExchangeWhileWindowsRun(tcp_, command_);
        for (char c : reply) {
            if (c == '\r')
                break;
            appendByte(static_cast<unsigned char>(c));
        }
        if (tcp_.PeerGone()) {
            // Told once, as a series is told; what came stays listed and there is nothing left to send to.
            const std::string text = DocumentLink::TcpLossText(tcp_);
            tcp_.Close();
            // With kind_ at 0, OnSend does nothing, and the disabled button keeps it from being
            // clicked anyway.
            kind_ = 0;
            if (auto* send = Control<QPushButton>(root_, 1052))
                send->setEnabled(false);
            suite::showMessage(text, SerialLink::kErrorCaption, suite::MessageIcon::Error);
        }
    } else if (kind_ == 2) {
        serial_.Send(command_); // no CR LF on this path
    }
}

QString CInterfaceTestDlg::ReceivedText() const {
    auto* edit = Control<QPlainTextEdit>(root_, 1080);
    return edit ? edit->toPlainText() : QString();
}

void CInterfaceTestDlg::Run(QWidget* parent, const std::string& interfaceString, const std::string& command) {
    CInterfaceTestDlg dialog(command, parent);
    bool ok = false;
    // A string starting with "TCP/IP" selects TCP, and any other non-empty string is opened as a
    // serial port. An empty string leaves ok false.
    if (interfaceString.starts_with("TCP/IP"))
        ok = dialog.ConnectTcp(interfaceString);
    else if (!interfaceString.empty())
        ok = dialog.OpenSerial(interfaceString);
    if (!ok) {
        // The dialog is never shown when nothing opened; the message carries serial_'s
        // open-failure reason.
        ShowMessageWithReason(17100, dialog.serial_.OpenFailureReason());
        return;
    }
    dialog.exec();
}

} // namespace pondra
