#pragma once

#include "pondra/commands.h"
#include "pondra/device_registry.h"
#include "pondra/interface_string.h"

#include <functional>

#include <QDialog>
#include <QObject>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace suite {
class ComPortCombo;
}

namespace pondra {

// Device dialogs of the device menu: 140 (new device: name and command) and 141 (change command, the
// name only shown). Button 1070 offers menu 143, whose command appends "{ESC}" to the command.
class CDeviceDialog : public QDialog {
    Q_OBJECT
public:
    CDeviceDialog(int templateId, QWidget* parent = nullptr);

    QString Name() const;
    void SetName(const QString& name);
    QString Command() const;
    void SetCommand(const QString& command);
    void AppendEscape();

    void accept() override;

private:
    int templateId_;
    QWidget* root_ = nullptr;
};

// What a settings form changes in its document.
struct DeviceFormTarget {
    std::function<std::string()> deviceName;
    std::function<void(const CDeviceRegistry::Device&)> setDevice;
    std::function<void(int)> setConnectionKind;
    std::function<void()> markModified;
    // The transfer page keeps its command apart: typing there leaves the device's command alone.
    bool commandEditsDevice = true;
    // The transfer page selects the first device when its device type is not in the list.
    bool selectFirstWhenMissing = false;
    // The command the interface test sends; the selected device's command when not given.
    std::function<std::string()> testCommand;
};

// The device and interface part shared by the series form and the text log form: device combo 1010,
// device menu 1063, command 1009 and the interface controls (1008, 1000, 1002, 1003, 1001, 1004, 1057,
// 1058, test 1076). Every edit goes into the selected device list entry at once.
class CDeviceForm : public QObject {
    Q_OBJECT
public:
    CDeviceForm(QWidget* root, CDeviceRegistry& devices, DeviceFormTarget target);

    // Fills the combo box and shows the document's device (the form's initial update).
    void Fill();
    CDeviceRegistry::Device Selected() const;
    void SelectDevice(int index);

    void ShowInterface(const std::string& interfaceString);
    std::string BuildInterface() const;

    // Device menu commands.
    void OnDeviceMenu(Command command);
    void AddDevice(const QString& name, const QString& command);
    void ChangeCommand(const QString& command);
    void DeleteDevice();

    // The text log's connection state rule.
    void SetConnected(bool connected, int kind);
    void RunInterfaceTest();
    // The TCP port edit 1058, while it is in use: 1 to 65536, else the standard range message.
    bool ValidatePort();

    QWidget* Root() const { return root_; }

private:
    void applySelection();
    void storeInterface();
    void setLayoutFor(int interfaceIndex);
    // The interface list shows "TCP/IP" (index 0) and the ports COM1 to COM4 that exist.
    int shownInterface(int fallback) const;
    void showInterfaceIndex(int interfaceIndex);
    void refreshNames();

    QWidget* root_;
    CDeviceRegistry& devices_;
    DeviceFormTarget target_;
    InterfaceSelection selection_;
    suite::ComPortCombo* ports_ = nullptr;
    bool filling_ = false;
    bool checkingPort_ = false;
};

} // namespace pondra
