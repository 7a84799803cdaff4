#pragma once

#include "pondra/serial_link.h"
#include "pondra/tcp_link.h"

#include <string>

#include <QDialog>

class QPlainTextEdit;

namespace pondra {

// Interface test (template 145): button 1052 sends the request command, edit 1080 lists every byte
// received as character, decimal code and hex code.
class CInterfaceTestDlg : public QDialog {
    Q_OBJECT
public:
    CInterfaceTestDlg(std::string command, QWidget* parent = nullptr);

    // Kind 1 with a connected link; kind 2 after OpenSerial.
    bool ConnectTcp(const std::string& interfaceString);
    bool OpenSerial(const std::string& interfaceString);
    int Kind() const { return kind_; }

    void OnSend();
    QString ReceivedText() const;

    // The whole test as started from a form: connects, shows the dialog modally, or shows 17100.
    static void Run(QWidget* parent, const std::string& interfaceString, const std::string& command);
    // One line of edit 1080 for a byte.
    static QString ByteLine(unsigned char byte);

private:
    void appendByte(unsigned char byte);

    std::string command_;
    int kind_ = 0;
    QWidget* root_ = nullptr;
    TcpLink tcp_;
    SerialLink serial_;
};

} // namespace pondra
