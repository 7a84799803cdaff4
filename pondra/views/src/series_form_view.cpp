/*
 * Settings tab of a series. It embeds dialog template 130 and hands device selection to a
 * CDeviceForm whose callbacks write into the document. The beep and unit-check boxes write to the
 * document as they are toggled. The measuring interval is shown in four fields of hours, minutes,
 * seconds and tenths. SaveData checks every field before it stores anything.
 */
#include "pondra/series_form_view.h"

#include "pondra/messages.h"
#include "pondra/resource_ui.h"
#include "pondra/series_document.h"

#include <QCheckBox>
#include <QLineEdit>

namespace pondra {

namespace {

struct Range {
    int id, low, high;
};
// Bounds of the four interval fields in order: hours, minutes, seconds and tenths of a second.
constexpr Range kIntervalFields[] = {{1005, 0, 24}, {1006, 0, 59}, {1007, 0, 59}, {1013, 0, 9}};

} // namespace

CVazovoView::CVazovoView(CVoskBCDoc& document, CDeviceRegistry& devices, QWidget* parent)
    : QWidget(parent), document_(document) {
    setObjectName("CVazovoView");
    root_ = EmbedTemplate(130, this);
    DeviceFormTarget target;
    // These callbacks are the form's only way to reach the document.
    target.deviceName = [this] { return document_.Data().deviceName; };
    target.setDevice = [this](const CDeviceRegistry::Device& device) { document_.SetDevice(device); };
    target.setConnectionKind = [this](int kind) { document_.SetConnectionKind(kind); };
    target.markModified = [this] { document_.SetModified(true); };
    form_ = new CDeviceForm(root_ ? root_ : this, devices, std::move(target));
    if (auto* beep = Control<QCheckBox>(root_, 1011))
        connect(beep, &QCheckBox::toggled, this, [this](bool on) { document_.SetBeep(on); });
    if (auto* unitCheck = Control<QCheckBox>(root_, 1012))
        connect(unitCheck, &QCheckBox::toggled, this, [this](bool on) { document_.SetUnitCheck(on); });
}

void CVazovoView::OnInitialUpdate() {
    form_->Fill();
    loadInterval();
}

void CVazovoView::loadInterval() {
    unsigned v = document_.Interval();
    // The interval counts tenths of a second. 37265 splits into 1 h, 62 % 60 = 2 min, 3726 % 60 =
    // 6 s and 5 tenths.
    unsigned parts[] = {v / 36000, v / 600 % 60, v / 10 % 60, v % 10};
    for (int i = 0; i < 4; ++i) {
        if (auto* edit = Control<QLineEdit>(root_, kIntervalFields[i].id))
            edit->setText(QString::number(parts[i]));
    }
    if (auto* beep = Control<QCheckBox>(root_, 1011))
        beep->setChecked(document_.Beep());
    if (auto* unitCheck = Control<QCheckBox>(root_, 1012))
        unitCheck->setChecked(document_.UnitCheck());
}

// Stops at the first field that fails, which has already shown its warning, and then checks the
// port. Nothing is stored unless everything passes.
bool CVazovoView::SaveData() {
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const Range& r = kIntervalFields[i];
        std::optional<int> value = ReadRangedField(root_, r.id, r.low, r.high);
        if (!value)
            return false;
        values[i] = *value;
    }
    if (!form_->ValidatePort())
        return false;
    if (auto* beep = Control<QCheckBox>(root_, 1011))
        document_.SetBeep(beep->isChecked());
    if (auto* unitCheck = Control<QCheckBox>(root_, 1012))
        document_.SetUnitCheck(unitCheck->isChecked());
    // Reverses loadInterval. The largest value the bounds allow is 24·36000 + 59·600 + 59·10 + 9 =
    // 899999.
    auto interval = static_cast<unsigned>(values[3] + 10 * values[2] + 600 * values[1] + 36000 * values[0]);
    // Only a changed interval changes the series; looking at the data of a series just opened does not.
    if (interval != document_.Interval()) {
        document_.SetInterval(interval);
        document_.SetModified(true);
    }
    return true;
}

} // namespace pondra
