/*
 * Builds a three-tab settings dialog over one shared TransferSettings. The pages cover what is
 * recorded (value, unit, time, date and four macros), the device, trigger and timer, and the
 * interface string. Each page fills its embedded template's controls from the settings in its
 * constructor, marks itself modified when the user clicks or edits, and writes back only in Store.
 * The sheet enables Apply while any page is modified. Apply stores only modified pages, OK stores
 * all of them, and the first page whose Store fails is brought to the front and stops the pages
 * after it. The transfer page's device choice reaches the interface page through the
 * interfaceChosen signal.
 */
#include "pondra/balance_sheet.h"

#include "pondra/device_form.h"
#include "pondra/macro_record_dialog.h"
#include "pondra/messages.h"
#include "pondra/resource_bundle.h"
#include "pondra/resource_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pondra {

namespace {

// A macro's switch, its key string edit and its record button.
struct MacroControls {
    // Control ids inside the measure template; entry i belongs to settings_.macro[i] and
    // settings_.macroString[i].
    int check, edit, record;
};
constexpr MacroControls kMacros[4] = {
    {1036, 1044, 1045}, {1037, 1048, 1049}, {1038, 1050, 1051}, {1039, 1052, 1053}};

// A check box and the controls it enables.
struct EnableRule {
    int check;
    // Both ids are enabled while the check box is checked and disabled otherwise.
    int enabled[2];
};
// The first three rules tie the value, time and date switches to their format radio pairs. The
// last four repeat kMacros so that a macro's edit and record button follow its switch. The unit
// switch 1041 has no rule.
constexpr EnableRule kMeasureRules[] = {{1040, {1046, 1047}}, {1042, {1054, 1055}}, {1043, {1056, 1057}},
                                        {1036, {1044, 1045}}, {1037, {1048, 1049}}, {1038, {1050, 1051}},
                                        {1039, {1052, 1053}}};

// Control ids on the transfer page template.
constexpr int kDeviceCombo = 1010, kCommand = 1009, kByKey = 1013, kByInterval = 1014, kTriggerKey = 1015,
              kHours = 1005, kMinutes = 1006, kSeconds = 1007, kBeep = 1011, kBigView = 1071;

// These helpers look up a control by id under root and do nothing when Control yields null. A
// template lacking a control therefore leaves that control's setting unshown rather than failing.
void setChecked(QWidget* root, int id, bool on) {
    if (auto* button = Control<QAbstractButton>(root, id))
        button->setChecked(on);
}

bool isChecked(QWidget* root, int id) {
    auto* button = Control<QAbstractButton>(root, id);
    // A missing button reads as unchecked, so Store writes false for it.
    return button && button->isChecked();
}

void setText(QWidget* root, int id, const QString& text) {
    if (auto* edit = Control<QLineEdit>(root, id))
        edit->setText(text);
}

void enableControl(QWidget* root, int id, bool on) {
    if (auto* w = Control<QWidget>(root, id))
        w->setEnabled(on);
}

} // namespace

// Emits only on a real change, so repeated marks don't re-run listeners such as the sheet's
// updateApply.
void CSheetPage::SetModified(bool modified) {
    if (modified_ == modified)
        return;
    modified_ = modified;
    emit modifiedChanged();
}

// ---- What is typed --------------------------------------------------------------------------------

CMeasurePage::CMeasurePage(TransferSettings& settings, const CX11KeyboardLayout* layout, QWidget* parent)
    : CSheetPage(parent), settings_(settings), layout_(layout) {
    setObjectName("CMeasurePage");
    // root_ may be null; every helper below tolerates that.
    root_ = EmbedTemplate(136, this);
    setChecked(root_, 1040, settings_.value);
    setChecked(root_, 1041, settings_.unit);
    setChecked(root_, 1042, settings_.time);
    setChecked(root_, 1043, settings_.date);
    // Format 1 checks the second radio of each pair and any other value checks the first, while
    // Store writes back only 1 or 0. For example, decimalFormat 3 shows 1046 checked and becomes 0
    // on the next Store.
    setChecked(root_, settings_.decimalFormat == 1 ? 1047 : 1046, true);
    setChecked(root_, settings_.timeFormat == 1 ? 1055 : 1054, true);
    setChecked(root_, settings_.dateFormat == 1 ? 1057 : 1056, true);
    for (std::size_t i = 0; i < 4; ++i) {
        setChecked(root_, kMacros[i].check, settings_.macro[i]);
        setText(root_, kMacros[i].edit, QString::fromStdString(settings_.macroString[i]));
        // i is captured by value, so each record button fills its own macro edit.
        if (auto* record = Control<QPushButton>(root_, kMacros[i].record))
            connect(record, &QPushButton::clicked, this, [this, i] { RecordMacro(static_cast<int>(i)); });
    }
    // Clicking a switch or a format marks the page modified; typing into a macro does not.
    for (int id : {1040, 1041, 1042, 1043, 1036, 1037, 1038, 1039, 1046, 1047, 1054, 1055, 1056, 1057}) {
        if (auto* button = Control<QAbstractButton>(root_, id))
            connect(button, &QAbstractButton::clicked, this, [this] {
                SetModified(true);
                // Every rule is re-evaluated after each click, so enabled states follow the new
                // check state.
                applyEnableRules();
            });
    }
    // Run once after loading so the initial enabled states match the loaded switches.
    applyEnableRules();
}

void CMeasurePage::applyEnableRules() {
    for (const EnableRule& rule : kMeasureRules) {
        bool on = isChecked(root_, rule.check);
        for (int id : rule.enabled)
            enableControl(root_, id, on);
    }
}

void CMeasurePage::RecordMacro(int index) {
    // The page is marked modified before recording, so even a cancelled recording enables Apply.
    SetModified(true);
    QString text;
    bool ok = false;
    // When the recordMacro callback is set, it replaces the dialog and its return value decides
    // whether the text is used.
    if (recordMacro) {
        ok = recordMacro(text);
    } else {
        CMacroRecordDlg dialog(layout_, this);
        ok = dialog.exec() == QDialog::Accepted;
        text = dialog.Text();
    }
    // index comes from the constructor's 0..3 loop; the text is applied only when recording was
    // accepted.
    if (ok)
        setText(root_, kMacros[static_cast<std::size_t>(index)].edit, text);
}

// Always succeeds. It copies every check state and macro text from the controls into settings_ and
// then clears the modified flag.
bool CMeasurePage::Store() {
    settings_.value = isChecked(root_, 1040);
    settings_.unit = isChecked(root_, 1041);
    settings_.time = isChecked(root_, 1042);
    settings_.date = isChecked(root_, 1043);
    settings_.decimalFormat = isChecked(root_, 1047) ? 1 : 0;
    settings_.timeFormat = isChecked(root_, 1055) ? 1 : 0;
    settings_.dateFormat = isChecked(root_, 1057) ? 1 : 0;
    for (std::size_t i = 0; i < 4; ++i) {
        settings_.macro[i] = isChecked(root_, kMacros[i].check);
        if (auto* edit = Control<QLineEdit>(root_, kMacros[i].edit))
            settings_.macroString[i] = edit->text().toStdString();
    }
    SetModified(false);
    return true;
}

// ---- Device, trigger and interval ---------------------------------------------------------------

CTransferPage::CTransferPage(TransferSettings& settings, CDeviceRegistry& devices,
                             const std::string& deviceType, QWidget* parent)
    : CSheetPage(parent), settings_(settings) {
    setObjectName("CTransferPage");
    root_ = EmbedTemplate(134, this);
    DeviceFormTarget target;
    // deviceType is copied into the lambda, so the form always sees the type given at
    // construction.
    target.deviceName = [deviceType] { return deviceType; };
    // Only a non-empty device is forwarded; the sheet connects interfaceChosen to the interface
    // page.
    target.setDevice = [this](const CDeviceRegistry::Device& device) {
        if (device)
            emit interfaceChosen(device->interface);
    };
    target.setConnectionKind = [](int) {};
    target.markModified = [this] { SetModified(true); };
    target.commandEditsDevice = false;
    target.selectFirstWhenMissing = true;
    // Falls back to the page itself as parent when the template did not load.
    form_ = new CDeviceForm(root_ ? root_ : this, devices, std::move(target));

    // triggerMode 1 means by interval; any other value shows by key.
    setChecked(root_, settings_.triggerMode == 1 ? kByInterval : kByKey, true);
    if (auto* keys = Control<QComboBox>(root_, kTriggerKey))
        keys->setCurrentIndex(settings_.triggerKey);
    setText(root_, kHours, QString::number(settings_.timerH));
    setText(root_, kMinutes, QString::number(settings_.timerM));
    setText(root_, kSeconds, QString::number(settings_.timerS));
    setChecked(root_, kBeep, settings_.beep);
    setChecked(root_, kBigView, settings_.bigView);
    // Enables either the timer edits or the key combo to match the loaded mode before any click.
    applyTriggerMode(settings_.triggerMode);

    // Shared slot for controls whose only effect is marking the page modified.
    auto modified = [this] { SetModified(true); };
    if (auto* byKey = Control<QRadioButton>(root_, kByKey))
        connect(byKey, &QRadioButton::clicked, this, [this] {
            applyTriggerMode(0);
            SetModified(true);
        });
    if (auto* byInterval = Control<QRadioButton>(root_, kByInterval))
        connect(byInterval, &QRadioButton::clicked, this, [this] {
            applyTriggerMode(1);
            SetModified(true);
        });
    if (auto* keys = Control<QComboBox>(root_, kTriggerKey))
        connect(keys, &QComboBox::activated, this, modified);
    for (int id : {kHours, kMinutes, kSeconds}) {
        if (auto* edit = Control<QLineEdit>(root_, id))
            connect(edit, &QLineEdit::textEdited, this, modified);
    }
    for (int id : {kBeep, kBigView}) {
        if (auto* box = Control<QCheckBox>(root_, id))
            connect(box, &QCheckBox::clicked, this, modified);
    }
}

// Mode 1 enables the hours, minutes and seconds edits and disables the key combo, and mode 0 does
// the reverse. Any other value disables all four.
void CTransferPage::applyTriggerMode(int mode) {
    for (int id : {kHours, kMinutes, kSeconds})
        enableControl(root_, id, mode == 1);
    enableControl(root_, kTriggerKey, mode == 0);
}

// Validates before writing anything. On a bad timer field, an all-zero interval or a too-long
// device name, it returns false with settings_ untouched and the page still modified.
bool CTransferPage::Store() {
    // Hours accept 0..100, minutes and seconds 0..59; an empty result stops Store.
    std::optional<int> hours = ReadRangedField(root_, kHours, 0, 100);
    if (!hours)
        return false;
    std::optional<int> minutes = ReadRangedField(root_, kMinutes, 0, 59);
    if (!minutes)
        return false;
    std::optional<int> seconds = ReadRangedField(root_, kSeconds, 0, 59);
    if (!seconds)
        return false;
    int mode = isChecked(root_, kByInterval) ? 1 : 0;
    // An interval of 0:00:00 is refused only in interval mode; in key mode zeros are stored.
    if (mode == 1 && *hours == 0 && *minutes == 0 && *seconds == 0) {
        ShowMessageId(17103, suite::MessageIcon::Warning);
        if (auto* edit = Control<QLineEdit>(root_, kSeconds))
            edit->setFocus();
        return false;
    }
    auto* combo = Control<QComboBox>(root_, kDeviceCombo);
    // A longer name would be stored cut and not be found again: said instead.
    if (combo && !CheckTextLength(combo, combo->currentText(), 30))
        return false;
    // With no combo, the device name is stored empty.
    settings_.balance = combo ? combo->currentText().toStdString() : std::string();
    if (auto* command = Control<QLineEdit>(root_, kCommand))
        settings_.command = command->text().left(10).toStdString();
    settings_.triggerMode = mode;
    if (auto* keys = Control<QComboBox>(root_, kTriggerKey))
        settings_.triggerKey = std::max(0, keys->currentIndex());
    settings_.timerH = *hours;
    settings_.timerM = *minutes;
    settings_.timerS = *seconds;
    settings_.beep = isChecked(root_, kBeep);
    settings_.bigView = isChecked(root_, kBigView);
    SetModified(false);
    return true;
}

// ---- Interface ---------------------------------------------------------------------------------------

CSchnittstellePage::CSchnittstellePage(TransferSettings& settings, CDeviceRegistry& devices, QWidget* parent)
    : CSheetPage(parent), settings_(settings) {
    setObjectName("CSchnittstellePage");
    root_ = EmbedTemplate(106, this);
    DeviceFormTarget target;
    // This form has no device name and ignores device and connection-kind callbacks; it only edits
    // the interface string.
    target.deviceName = [] { return std::string(); };
    target.setDevice = [](const CDeviceRegistry::Device&) {};
    target.setConnectionKind = [](int) {};
    target.markModified = [this] { SetModified(true); };
    // Reads settings_.command when called, so the command last stored by the transfer page is
    // used, not unsaved text on that page.
    target.testCommand = [this] { return settings_.command; };
    form_ = new CDeviceForm(root_ ? root_ : this, devices, std::move(target));
    form_->ShowInterface(settings_.serial);
}

void CSchnittstellePage::ShowInterface(const std::string& interfaceString) {
    form_->ShowInterface(interfaceString);
}

std::string CSchnittstellePage::BuiltInterface() const {
    return form_->BuildInterface();
}

// Always succeeds; stored_ records that the interface was written at least once.
bool CSchnittstellePage::Store() {
    settings_.serial = BuiltInterface();
    stored_ = true;
    SetModified(false);
    return true;
}

// ---- The sheet ---------------------------------------------------------------------------------------

CBalanceSheet::CBalanceSheet(TransferSettings& settings, CDeviceRegistry& devices,
                             const std::string& deviceType, const CX11KeyboardLayout* layout, QWidget* parent)
    : QDialog(parent) {
    setObjectName("CBalanceSheet");
    // All three pages hold the same TransferSettings by reference, so each Store writes into one
    // object.
    setWindowTitle(Resources().String(15000));
    tabs_ = new QTabWidget(this);
    measure_ = new CMeasurePage(settings, layout, tabs_);
    interface_ = new CSchnittstellePage(settings, devices, tabs_);
    transfer_ = new CTransferPage(settings, devices, deviceType, tabs_);
    // Opening the sheet keeps the interface the user set; only a sheet without one starts from the
    // selected device's. Choosing another device afterwards puts that device's interface in.
    transfer_->Devices().Fill();
    if (settings.serial.empty()) {
        if (CDeviceRegistry::Device device = transfer_->Devices().Selected())
            interface_->ShowInterface(device->interface);
    }
    connect(transfer_, &CTransferPage::interfaceChosen, interface_, [this](const std::string& chosen) {
        interface_->ShowInterface(chosen);
        // The interface page is marked modified so that Apply stores the newly shown interface.
        interface_->SetModified(true);
    });
    for (CSheetPage* page : {static_cast<CSheetPage*>(measure_), static_cast<CSheetPage*>(transfer_),
                             static_cast<CSheetPage*>(interface_)}) {
        // Clears any flag set during construction, for example by the device forms, so Apply
        // starts disabled.
        page->SetModified(false);
        // The tab title is the embedded template's window title, or empty when the template is
        // missing.
        tabs_->addTab(page, page->Root() ? page->Root()->windowTitle() : QString());
        connect(page, &CSheetPage::modifiedChanged, this, &CBalanceSheet::updateApply);
    }

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName("1");
    auto* cancel = buttons->addButton(Resources().String(15001), QDialogButtonBox::RejectRole);
    cancel->setObjectName("2");
    apply_ = buttons->addButton(Resources().String(15002), QDialogButtonBox::ApplyRole);
    apply_->setObjectName("12321");
    auto* help = buttons->addButton(Resources().String(15003), QDialogButtonBox::HelpRole);
    help->setObjectName("9");
    help->setEnabled(false); // the program has no help file for the sheet
    connect(ok, &QPushButton::clicked, this, &CBalanceSheet::accept);
    connect(cancel, &QPushButton::clicked, this, &CBalanceSheet::reject);
    connect(apply_, &QPushButton::clicked, this, &CBalanceSheet::Apply);

    auto* column = new QVBoxLayout(this);
    column->addWidget(tabs_);
    column->addWidget(buttons);
    // All pages are unmodified here, so this leaves Apply disabled.
    updateApply();
}

void CBalanceSheet::updateApply() {
    apply_->setEnabled(measure_->IsModified() || transfer_->IsModified() || interface_->IsModified());
}

// Pages are stored in tab order: measure, transfer, interface. A failure skips the later pages,
// while earlier ones may already have written into settings.
bool CBalanceSheet::storePages(bool onlyModified) {
    for (CSheetPage* page : {static_cast<CSheetPage*>(measure_), static_cast<CSheetPage*>(transfer_),
                             static_cast<CSheetPage*>(interface_)}) {
        if (onlyModified && !page->IsModified())
            continue;
        if (!page->Store()) {
            tabs_->setCurrentWidget(page);
            return false;
        }
    }
    return true;
}

bool CBalanceSheet::Apply() {
    // Each successful Store clears its page's flag, which also refreshes Apply through
    // modifiedChanged.
    bool stored = storePages(true);
    updateApply();
    return stored;
}

// OK stores every page regardless of flags and closes only if all succeed; otherwise the dialog
// stays open on the failing tab.
void CBalanceSheet::accept() {
    if (storePages(false))
        QDialog::accept();
    updateApply();
}

} // namespace pondra
