#pragma once

#include "pondra/device_form.h"

#include <QWidget>

namespace pondra {

class CVoskBCDoc;

// The series settings form (template 130): device, command, interface, request interval (hours 1005,
// minutes 1006, seconds 1007, tenths 1013) and the options beep 1011 and unit check 1012.
class CVazovoView : public QWidget {
    Q_OBJECT
public:
    CVazovoView(CVoskBCDoc& document, CDeviceRegistry& devices, QWidget* parent = nullptr);

    void OnInitialUpdate();
    // Validates the ranges (showing the range message) and stores options and interval in the document.
    bool SaveData();
    CDeviceForm& Form() { return *form_; }
    QWidget* Root() const { return root_; }

private:
    void loadInterval();

    CVoskBCDoc& document_;
    QWidget* root_ = nullptr;
    CDeviceForm* form_ = nullptr;
};

} // namespace pondra
