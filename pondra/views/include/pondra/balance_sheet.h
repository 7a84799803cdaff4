#pragma once

#include "pondra/device_registry.h"
#include "transfer_settings.h"

#include <functional>

#include <QDialog>

class QPushButton;
class QTabWidget;

namespace pondra {

class CDeviceForm;
class CX11KeyboardLayout;

// A page of the settings sheet: it fills its controls from the settings when it opens and writes them
// back when its data are stored (OK or Apply). Changing a control marks it modified.
class CSheetPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // False (with the message shown) when a control holds something not allowed; nothing is stored then.
    virtual bool Store() = 0;
    bool IsModified() const { return modified_; }
    void SetModified(bool modified);
    QWidget* Root() const { return root_; }

signals:
    void modifiedChanged();

protected:
    QWidget* root_ = nullptr;

private:
    bool modified_ = false;
};

// Page 136: what is typed — value, unit, time, date, the four macros and their formats.
class CMeasurePage : public CSheetPage {
    Q_OBJECT
public:
    CMeasurePage(TransferSettings& settings, const CX11KeyboardLayout* layout, QWidget* parent = nullptr);
    bool Store() override;
    // Record button of macro `index` (0 to 3): runs the recorder; on OK its text replaces the macro's.
    void RecordMacro(int index);
    // Lets tests stand in for the recorder's window: returns true with the text for OK.
    std::function<bool(QString&)> recordMacro;

private:
    void applyEnableRules();

    TransferSettings& settings_;
    const CX11KeyboardLayout* layout_;
};

// Page 134: device, command, trigger mode, trigger key, interval, beep and big display.
class CTransferPage : public CSheetPage {
    Q_OBJECT
public:
    CTransferPage(TransferSettings& settings, CDeviceRegistry& devices, const std::string& deviceType,
                  QWidget* parent = nullptr);
    bool Store() override;
    CDeviceForm& Devices() { return *form_; }

signals:
    // A device was chosen: its interface string becomes the sheet's.
    void interfaceChosen(const std::string& interfaceString);

private:
    void applyTriggerMode(int mode);

    TransferSettings& settings_;
    CDeviceForm* form_ = nullptr;
};

// Page 106: the interface string ("Serial") in the interface controls, with the interface test.
class CSchnittstellePage : public CSheetPage {
    Q_OBJECT
public:
    CSchnittstellePage(TransferSettings& settings, CDeviceRegistry& devices, QWidget* parent = nullptr);
    void ShowInterface(const std::string& interfaceString);
    std::string BuiltInterface() const;
    bool Store() override;
    // True once the page's data went into the settings (OK or Apply).
    bool Stored() const { return stored_; }

private:
    TransferSettings& settings_;
    bool stored_ = false;
    CDeviceForm* form_ = nullptr;
};

// The transfer settings sheet: pages 136, 134 and 106 in this order, titled with string 15000, with OK,
// Cancel (15001), Apply (15002) and Help (15003). The pages edit the transfer settings in place.
class CBalanceSheet : public QDialog {
    Q_OBJECT
public:
    CBalanceSheet(TransferSettings& settings, CDeviceRegistry& devices, const std::string& deviceType,
                  const CX11KeyboardLayout* layout, QWidget* parent = nullptr);

    CMeasurePage& Measure() { return *measure_; }
    CTransferPage& Transfer() { return *transfer_; }
    CSchnittstellePage& Interface() { return *interface_; }
    QTabWidget& Tabs() { return *tabs_; }
    QPushButton& ApplyButton() { return *apply_; }

    // OK: stores every page; stays open on the first page that refuses.
    void accept() override;
    bool Apply();

private:
    bool storePages(bool onlyModified);
    void updateApply();

    CMeasurePage* measure_ = nullptr;
    CTransferPage* transfer_ = nullptr;
    CSchnittstellePage* interface_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPushButton* apply_ = nullptr;
};

} // namespace pondra
