/*
 * Binds the device part of a settings page to the shared CDeviceRegistry, and provides a small
 * dialog for a device's name and command. The device combo picks a registry entry, and
 * applySelection copies its command and interface string into the controls through ShowInterface.
 * User edits flow back through BuildInterface and storeInterface into the device, followed by
 * NotifyChanged so other forms showing it can update. filling_ is set around the form's own
 * registry changes so that its listChanged and deviceChanged handlers ignore them. Changes also
 * reach the owning page through the target_ callbacks.
 */
#include "pondra/device_form.h"

#include "pondra/interface_test_dialog.h"
#include "pondra/messages.h"
#include "pondra/resource_bundle.h"
#include "pondra/resource_ui.h"
#include "suite/com_port_combo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace pondra {

namespace {

// Ids of the controls inside the form's template.
constexpr int kInterfaceList = 1008, kBaud = 1000, kParity = 1002, kData = 1003, kStop = 1001,
              kHandshake = 1004, kAddress = 1057, kPort = 1058, kTest = 1076, kDeviceCombo = 1010,
              kCommand = 1009, kMenuButton = 1063;
// Interface strings name one of COM1 to COM4.
constexpr int kLastSerialPort = 4;

QString addressText(const std::array<int, 4>& a) {
    return QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
}

std::array<int, 4> readAddress(const QString& text) {
    // Missing parts stay 0, non-numeric parts read as 0, and parts after the fourth are ignored:
    // "10.0.5" gives {10, 0, 5, 0}.
    std::array<int, 4> a{0, 0, 0, 0};
    const QStringList parts = text.split('.');
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        a[static_cast<std::size_t>(i)] = parts[i].trimmed().toInt();
    return a;
}

} // namespace

CDeviceDialog::CDeviceDialog(int templateId, QWidget* parent) : QDialog(parent), templateId_(templateId) {
    root_ = EmbedTemplate(templateId, this);
    if (auto* ok = Control<QPushButton>(root_, 1))
        connect(ok, &QPushButton::clicked, this, &CDeviceDialog::accept);
    if (auto* cancel = Control<QPushButton>(root_, 2))
        connect(cancel, &QPushButton::clicked, this, &CDeviceDialog::reject);
    if (auto* keys = Control<QPushButton>(root_, 1070)) {
        // Only the menu's AppendEscape command does anything; any other command from it is
        // ignored.
        QMenu* menu = BuildPopupMenu(143, keys, [this](pondra::Command command) {
            if (command == pondra::Command::AppendEscape)
                AppendEscape();
        });
        // The menu opens at the button's lower left corner.
        connect(keys, &QPushButton::clicked, this,
                [keys, menu] { menu->popup(keys->mapToGlobal(QPoint(0, keys->height()))); });
    }
}

QString CDeviceDialog::Name() const {
    auto* edit = Control<QLineEdit>(root_, 1010);
    return edit ? edit->text() : QString();
}

void CDeviceDialog::SetName(const QString& name) {
    if (auto* edit = Control<QLineEdit>(root_, 1010))
        edit->setText(name);
}

QString CDeviceDialog::Command() const {
    auto* edit = Control<QLineEdit>(root_, 1066);
    return edit ? edit->text() : QString();
}

void CDeviceDialog::SetCommand(const QString& command) {
    if (auto* edit = Control<QLineEdit>(root_, 1066))
        edit->setText(command);
}

void CDeviceDialog::AppendEscape() {
    if (auto* edit = Control<QLineEdit>(root_, 1066)) {
        // The literal token is appended, and the cursor moves to the end so typing continues after
        // it.
        edit->setText(edit->text() + "{ESC}");
        edit->setFocus();
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
    }
}

void CDeviceDialog::accept() {
    // Only the template 140 dialog, which OnDeviceMenu opens for a new device, requires a name.
    // Without one the dialog stays open with the name field focused.
    if (templateId_ == 140 && Name().isEmpty()) {
        ShowMessageId(17101);
        if (auto* edit = Control<QLineEdit>(root_, 1010))
            edit->setFocus();
        return;
    }
    QDialog::accept();
}

CDeviceForm::CDeviceForm(QWidget* root, CDeviceRegistry& devices, DeviceFormTarget target)
    : QObject(root), root_(root), devices_(devices), target_(std::move(target)) {
    if (auto* list = Control<QComboBox>(root_, kInterfaceList)) {
        // Item 0 gets data 0. setLayoutFor treats index 0 as the non-serial layout and positive
        // indexes as serial.
        list->setItemData(0, 0); // "TCP/IP"
        ports_ = new suite::ComPortCombo(list, 1, kLastSerialPort);
        ports_->setMissingText(Resources().String(kPortMissingText));
    }
    if (auto* combo = Control<QComboBox>(root_, kDeviceCombo))
        connect(combo, &QComboBox::activated, this, [this](int) {
            target_.markModified();
            applySelection();
        });
    if (auto* command = Control<QLineEdit>(root_, kCommand))
        connect(command, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (!target_.commandEditsDevice) {
                target_.markModified();
                return;
            }
            if (auto device = Selected()) {
                device->command = text.toStdString();
                devices_.NotifyChanged(device);
            }
        });
    for (int id : {kInterfaceList, kBaud, kParity, kData, kStop, kHandshake}) {
        if (auto* combo = Control<QComboBox>(root_, id))
            connect(combo, &QComboBox::activated, this, [this, id](int) {
                // A change of interface type first switches which settings are enabled, following
                // the combo's current choice, and then the new interface string is stored.
                if (id == kInterfaceList) {
                    setLayoutFor(shownInterface(-1));
                    target_.markModified();
                }
                storeInterface();
            });
    }
    if (auto* address = Control<QLineEdit>(root_, kAddress))
        connect(address, &QLineEdit::textEdited, this, [this] {
            target_.markModified();
            storeInterface();
        });
    if (auto* port = Control<QLineEdit>(root_, kPort))
        connect(port, &QLineEdit::editingFinished, this, [this] {
            if (ValidatePort())
                storeInterface();
        });
    if (auto* menuButton = Control<QPushButton>(root_, kMenuButton)) {
        QMenu* menu = BuildPopupMenu(139, menuButton, [this](Command command) { OnDeviceMenu(command); });
        connect(menuButton, &QPushButton::clicked, this, [menuButton, menu] {
            menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
        });
    }
    if (auto* test = Control<QPushButton>(root_, kTest))
        connect(test, &QPushButton::clicked, this, &CDeviceForm::RunInterfaceTest);
    // Another form may change a device this form shows.
    connect(&devices_, &CDeviceRegistry::deviceChanged, this, [this](const CDeviceRegistry::Device& device) {
        // Changes made elsewhere to the selected device are shown unless this form caused them. A
        // focused command field is left alone so the user's typing is not overwritten.
        if (device == Selected() && !filling_) {
            if (auto* command = Control<QLineEdit>(root_, kCommand); command && !command->hasFocus())
                command->setText(QString::fromStdString(device->command));
            ShowInterface(device->interface);
        }
    });
    connect(&devices_, &CDeviceRegistry::listChanged, this, &CDeviceForm::refreshNames);
}

void CDeviceForm::refreshNames() {
    auto* combo = Control<QComboBox>(root_, kDeviceCombo);
    // This returns early during the form's own Add and Remove, whose callers update the combo
    // themselves.
    if (!combo || filling_)
        return;
    auto current = Selected();
    filling_ = true;
    combo->clear();
    for (const auto& device : devices_.Devices())
        combo->addItem(QString::fromStdString(device->name));
    // After the rebuild the previous device is found by identity. It keeps its entry if it is
    // still present; otherwise the first entry is chosen, or none if the list is empty.
    int index = devices_.IndexOf(current);
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
    filling_ = false;
}

void CDeviceForm::Fill() {
    auto* combo = Control<QComboBox>(root_, kDeviceCombo);
    if (!combo)
        return;
    filling_ = true;
    combo->clear();
    for (const auto& device : devices_.Devices())
        combo->addItem(QString::fromStdString(device->name));
    filling_ = false;
    // The target's device name picks the entry. With selectFirstWhenMissing, an unknown name falls
    // back to the first device; with no device at all, the command is cleared and an empty
    // interface string is shown.
    auto device = devices_.Find(target_.deviceName());
    if (!device && target_.selectFirstWhenMissing && !devices_.Devices().empty())
        device = devices_.Devices().front();
    if (!device) {
        if (auto* command = Control<QLineEdit>(root_, kCommand))
            command->clear();
        ShowInterface({});
        return;
    }
    combo->setCurrentIndex(devices_.IndexOf(device));
    applySelection();
}

CDeviceRegistry::Device CDeviceForm::Selected() const {
    auto* combo = Control<QComboBox>(root_, kDeviceCombo);
    // The combo can lag behind the registry, so an index outside the registry yields null rather
    // than a wrong device.
    if (!combo || combo->currentIndex() < 0 || combo->currentIndex() >= devices_.Size())
        return nullptr;
    return devices_.Devices()[static_cast<std::size_t>(combo->currentIndex())];
}

void CDeviceForm::SelectDevice(int index) {
    if (auto* combo = Control<QComboBox>(root_, kDeviceCombo)) {
        combo->setCurrentIndex(index);
        // Choosing a device counts as a change for the target, including when AddDevice or
        // DeleteDevice selects one.
        target_.markModified();
        applySelection();
    }
}

void CDeviceForm::applySelection() {
    auto device = Selected();
    if (!device)
        return;
    if (auto* command = Control<QLineEdit>(root_, kCommand))
        command->setText(QString::fromStdString(device->command));
    // The target learns the device before the controls show its interface and before it receives
    // the connection kind derived from the same string.
    target_.setDevice(device);
    ShowInterface(device->interface);
    target_.setConnectionKind(ConnectionKindFor(device->interface));
}

void CDeviceForm::setLayoutFor(int interfaceIndex) {
    // A positive index enables the five serial settings; 0 or -1 enables the address and port
    // instead.
    bool serial = interfaceIndex > 0;
    for (int id : {kBaud, kParity, kData, kStop, kHandshake}) {
        if (auto* w = Control<QWidget>(root_, id))
            w->setEnabled(serial);
    }
    for (int id : {kAddress, kPort}) {
        if (auto* w = Control<QWidget>(root_, id))
            w->setEnabled(!serial);
    }
}

int CDeviceForm::shownInterface(int fallback) const {
    return ports_ ? ports_->selected() : fallback;
}

void CDeviceForm::showInterfaceIndex(int interfaceIndex) {
    if (!ports_)
        return;
    // Positive indexes go through the port combo's select. 0 and -1 set the combo index directly,
    // and -1 leaves it without a selection.
    if (interfaceIndex > 0)
        ports_->select(interfaceIndex);
    else
        ports_->combo()->setCurrentIndex(interfaceIndex);
}

void CDeviceForm::ShowInterface(const std::string& interfaceString) {
    // The previous selection is the base for parsing, and the result stays in selection_ so
    // BuildInterface can start from it.
    selection_ = ParseInterfaceString(interfaceString, selection_);
    auto set = [this](int id, int index) {
        if (auto* combo = Control<QComboBox>(root_, id))
            combo->setCurrentIndex(index);
    };
    showInterfaceIndex(selection_.interfaceIndex);
    set(kBaud, selection_.baudIndex);
    set(kParity, selection_.parityIndex);
    set(kData, selection_.dataIndex);
    set(kStop, selection_.stopIndex);
    set(kHandshake, selection_.handshakeIndex);
    if (auto* address = Control<QLineEdit>(root_, kAddress))
        address->setText(addressText(selection_.address));
    if (auto* port = Control<QLineEdit>(root_, kPort))
        port->setText(QString::fromStdString(selection_.port));
    // The enabled controls follow the parsed serialLayout flag, not the shown index.
    setLayoutFor(selection_.serialLayout ? 1 : 0);
}

std::string CDeviceForm::BuildInterface() const {
    // Values are taken from the controls read below where the template has them, and otherwise
    // kept from the last parsed selection.
    InterfaceSelection s = selection_;
    auto get = [this](int id, int fallback) {
        auto* combo = Control<QComboBox>(root_, id);
        return combo ? combo->currentIndex() : fallback;
    };
    s.interfaceIndex = shownInterface(s.interfaceIndex);
    s.baudIndex = get(kBaud, s.baudIndex);
    s.parityIndex = get(kParity, s.parityIndex);
    s.dataIndex = get(kData, s.dataIndex);
    s.stopIndex = get(kStop, s.stopIndex);
    if (auto* address = Control<QLineEdit>(root_, kAddress))
        s.address = readAddress(address->text());
    if (auto* port = Control<QLineEdit>(root_, kPort))
        s.port = port->text().toStdString();
    return BuildInterfaceString(s);
}

bool CDeviceForm::ValidatePort() {
    auto* port = Control<QLineEdit>(root_, kPort);
    // The message box takes the focus, which finishes the edit once more: one message at a time.
    if (!port || !port->isEnabled() || checkingPort_)
        return true;
    checkingPort_ = true;
    // Valid only when ReadRangedField gives a value for the range 1 to 65536. A disabled port
    // field, as in the serial layout, always counts as valid.
    bool valid = ReadRangedField(root_, kPort, 1, 65536).has_value();
    checkingPort_ = false;
    return valid;
}

void CDeviceForm::storeInterface() {
    std::string built = BuildInterface();
    // The connection kind is updated even when no device is selected; a device receives the new
    // string only if one is selected.
    target_.setConnectionKind(ConnectionKindFor(built));
    if (auto device = Selected()) {
        device->interface = built;
        // With filling_ set, this form's deviceChanged handler skips its own notification, so
        // ShowInterface does not rewrite the controls being edited.
        filling_ = true;
        devices_.NotifyChanged(device);
        filling_ = false;
    }
}

void CDeviceForm::OnDeviceMenu(Command command) {
    if (command == Command::NewDevice) {
        CDeviceDialog dialog(140, root_);
        if (dialog.exec() == QDialog::Accepted)
            AddDevice(dialog.Name(), dialog.Command());
    } else if (command == Command::ChangeCommand) {
        auto device = Selected();
        CDeviceDialog dialog(141, root_);
        // The dialog starts with the selected name and the command as currently shown in the form.
        dialog.SetName(device ? QString::fromStdString(device->name) : QString());
        if (auto* edit = Control<QLineEdit>(root_, kCommand))
            dialog.SetCommand(edit->text());
        if (dialog.exec() == QDialog::Accepted)
            ChangeCommand(dialog.Command());
    } else if (command == Command::DeleteDevice) {
        DeleteDevice();
    }
}

void CDeviceForm::AddDevice(const QString& name, const QString& command) {
    CWaage device;
    // Name and command are cut to the CWaage limits before the device is added.
    device.name = name.left(static_cast<qsizetype>(CWaage::kMaxName)).toStdString();
    device.command = command.left(static_cast<qsizetype>(CWaage::kMaxCommand)).toStdString();
    // With filling_ set, refreshNames ignores the registry's listChanged. It runs explicitly
    // afterwards, and then the new device is selected, which marks the target modified.
    filling_ = true;
    auto added = devices_.Add(device);
    filling_ = false;
    refreshNames();
    SelectDevice(devices_.IndexOf(added));
}

void CDeviceForm::ChangeCommand(const QString& command) {
    auto device = Selected();
    if (!device)
        return;
    device->command = command.toStdString();
    if (auto* edit = Control<QLineEdit>(root_, kCommand))
        edit->setText(command);
    devices_.NotifyChanged(device);
}

void CDeviceForm::DeleteDevice() {
    auto* combo = Control<QComboBox>(root_, kDeviceCombo);
    if (!combo || combo->count() == 0)
        return;
    if (suite::showMessage(LoadString(17200), LoadString(17201), suite::MessageIcon::Question,
                           suite::MessageButtons::YesNo) != suite::MessageAnswer::Yes)
        return;
    // The index is read before removal, and the entry before it is selected next. For example,
    // deleting entry 3 selects entry 2, and deleting entry 0 selects the new entry 0.
    int index = combo->currentIndex();
    auto device = Selected();
    // filling_ keeps refreshNames from rebuilding the combo, so the entry is removed from the
    // combo by hand instead.
    filling_ = true;
    devices_.Remove(device);
    filling_ = false;
    combo->removeItem(index);
    if (combo->count() > 0)
        SelectDevice(std::max(0, index - 1));
}

void CDeviceForm::SetConnected(bool connected, int kind) {
    // While connected, every device and interface control is disabled. When not connected, only
    // kind 2 enables the serial settings, and any other kind enables the address and port.
    for (int id : {kDeviceCombo, kMenuButton, kCommand, kInterfaceList, kTest}) {
        if (auto* w = Control<QWidget>(root_, id))
            w->setEnabled(!connected);
    }
    bool serial = kind == 2;
    for (int id : {kBaud, kParity, kData, kStop, kHandshake}) {
        if (auto* w = Control<QWidget>(root_, id))
            w->setEnabled(!connected && serial);
    }
    for (int id : {kAddress, kPort}) {
        if (auto* w = Control<QWidget>(root_, id))
            w->setEnabled(!connected && !serial);
    }
}

void CDeviceForm::RunInterfaceTest() {
    // The built interface is written into the selected device directly, with no registry
    // notification, before the test uses it.
    std::string built = BuildInterface();
    if (auto device = Selected())
        device->interface = built;
    auto device = Selected();
    // The target's testCommand callback takes precedence; otherwise the selected device's command
    // is used, or an empty command when no device is selected.
    std::string command = target_.testCommand ? target_.testCommand()
                          : device            ? device->command
                                              : std::string();
    CInterfaceTestDlg::Run(root_, built, command);
}

} // namespace pondra
