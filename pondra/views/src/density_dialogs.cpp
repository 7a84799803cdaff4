/*
 * Dialogs that compute a density from two weights typed by the user, show it with five decimals
 * and print it as a one-page report. CDensityDlg owns the shared parts: two number fields whose
 * edits call Recalculate, a read-only result field, and a print button that is enabled only while
 * a density exists. Recalculate gets its value from Calculate, so CLiquidDensityDlg adds a sinker
 * choice and CSolidDensityDlg a temperature spin. Each subclass runs the first Recalculate once
 * its own control exists. Report gathers labels, date and time, the weights and the result for
 * DensityReport.
 */
#include "pondra/density_dialogs.h"

#include "pondra/messages.h"
#include "pondra/number_edit.h"
#include "pondra/print_target.h"
#include "pondra/printing.h"
#include "pondra/resource_bundle.h"
#include "pondra/resource_ui.h"
#include "pondra/time_stamp.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>

namespace pondra {

namespace {

// A line edit of the template, or a hidden stand-in when the bundle lacks it, so the rules still run.
QLineEdit* lineEdit(QWidget* root, int id, QWidget* owner) {
    if (auto* edit = Control<QLineEdit>(root, id))
        return edit;
    auto* standIn = new QLineEdit(owner);
    standIn->hide();
    return standIn;
}

} // namespace

// Controls the template lacks are replaced by hidden widgets, so every pointer the other methods
// use is non-null and none of them needs a check.
CDensityDlg::CDensityDlg(int templateId, bool liquid, QWidget* parent) : QDialog(parent), liquid_(liquid) {
    root_ = EmbedTemplate(templateId, this);
    inAir_ = new CNumberEdit(lineEdit(root_, 1033, this));
    inFluid_ = new CNumberEdit(lineEdit(root_, 1034, this));
    result_ = lineEdit(root_, 1035, this);
    result_->setReadOnly(true);
    print_ = Control<QPushButton>(root_, 1047);
    if (!print_) {
        print_ = new QPushButton(this);
        print_->hide();
    }
    // Nothing has been calculated yet, so printing starts disabled, and Recalculate turns it on
    // with the first valid density.
    print_->setEnabled(false);
    connect(print_, &QPushButton::clicked, this, &CDensityDlg::OnPrint);
    if (auto* close = Control<QPushButton>(root_, 2))
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Every edit in either weight field recalculates. No Recalculate runs here, because the sinker
    // list and temperature position that Calculate reads are set up only in the subclass
    // constructors.
    for (CNumberEdit* field : {inAir_, inFluid_})
        connect(field->Edit(), &QLineEdit::textChanged, this, &CDensityDlg::Recalculate);
}

void CDensityDlg::Recalculate() {
    // An invalid or incomplete pair yields no value, which clears the result and disables
    // printing. For example, 30 g in air and 20 g in liquid with the 10 sinker give 1, shown as
    // "1,00000".
    std::optional<double> density = Calculate(inAir_->Value(), inFluid_->Value());
    result_->setText(density ? QString::fromStdString(DensityText(*density)) : QString());
    print_->setEnabled(density.has_value());
}

QString CDensityDlg::ResultText() const {
    return result_->text();
}

bool CDensityDlg::CanPrint() const {
    return print_->isEnabled();
}

std::vector<ReportText> CDensityDlg::Report() const {
    DensityReportInput input;
    input.liquid = liquid_;
    input.title = LoadString(liquid_ ? 17205 : 17210);
    input.labels[0] = LoadString(17206);
    input.labels[1] = LoadString(liquid_ ? 17207 : 17211);
    input.labels[2] = LoadString(liquid_ ? 17208 : 17212);
    input.labels[3] = LoadString(17209);
    input.dateLabel = LoadString(17006);
    input.timeLabel = LoadString(17003);
    TimeStamp now = TimeStamp::Now();
    input.date = now.Format(LoadString(17007));
    input.time = now.Format(LoadString(17008));
    // A field that does not parse prints as 0. The decimal counts come from the typed text, so
    // "12,5" is reported as 12,500 and "1,23456" keeps all five decimals.
    input.inAir = inAir_->Value().value_or(0);
    input.inLiquid = inFluid_->Value().value_or(0);
    input.inAirDecimals = NumberFieldDecimals(inAir_->Edit()->text().toStdString());
    input.inLiquidDecimals = NumberFieldDecimals(inFluid_->Edit()->text().toStdString());
    input.thirdValue = ThirdValueText().toStdString();
    input.result = result_->text().toStdString();
    return DensityReport(input);
}

bool CDensityDlg::PrintTo(QPrinter& printer) const {
    printer.setDocName("Dichte");
    return PrintReportPage(printer, Report());
}

void CDensityDlg::OnPrint() {
    if (!CanPrint())
        return;
    QPrinter printer(QPrinter::HighResolution);
    PrintTargetRequest request; // one page: no range, no selection
    request.suggestedName = QStringLiteral("Dichte");
    // When ChoosePrintTarget returns false, nothing is printed and no message appears. The error
    // is shown only when a target was chosen and PrintTo then fails.
    if (ChoosePrintTarget(printer, this, request) && !PrintTo(printer))
        ShowMessageId(kPrintFailedMessage, suite::MessageIcon::Error);
}

CLiquidDensityDlg::CLiquidDensityDlg(QWidget* parent) : CDensityDlg(138, true, parent) {
    setObjectName("CLiquidDensityDlg");
    // A template without the sinker list gets a hidden list whose two entries follow
    // SinkerVolume's index order: 0 is 10 and 1 is 100.
    sinker_ = Control<QComboBox>(Root(), 1038);
    if (!sinker_) {
        sinker_ = new QComboBox(this);
        sinker_->addItems({"10", "100"});
        sinker_->hide();
    }
    // Switching the sinker recalculates, and the constructor ends with one Recalculate now that
    // Calculate can read the list.
    connect(sinker_, &QComboBox::currentIndexChanged, this, &CLiquidDensityDlg::Recalculate);
    Recalculate();
}

std::optional<double> CLiquidDensityDlg::Calculate(std::optional<double> inAir,
                                                   std::optional<double> inFluid) const {
    // The list index, not its text, picks the volume: index 0 means 10, and any other index means
    // 100.
    return LiquidDensity(inAir, inFluid, sinker_->currentIndex());
}

QString CLiquidDensityDlg::ThirdValueText() const {
    return sinker_->currentText();
}

CSolidDensityDlg::CSolidDensityDlg(QWidget* parent) : CDensityDlg(135, false, parent) {
    setObjectName("CSolidDensityDlg");
    // The temperature display is read-only but focusable, so the event filter can step it with the
    // arrow keys.
    display_ = lineEdit(Root(), 1037, this);
    display_->setReadOnly(true);
    display_->setFocusPolicy(Qt::StrongFocus);
    display_->installEventFilter(this);
    // The spin is a pair of arrow buttons beside the display: up is warmer.
    if (QWidget* spin = Control<QWidget>(Root(), 1036)) {
        auto* layout = new QVBoxLayout(spin);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Each button moves position_ by its own step, and auto-repeat keeps stepping while the
        // button is held. Because OnSpin clamps, presses past either end leave the position
        // unchanged.
        for (auto [arrow, step] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
            auto* button = new QToolButton(spin);
            button->setArrowType(arrow);
            button->setAutoRepeat(true);
            button->setObjectName(step > 0 ? "up" : "down");
            button->setFixedSize(18, 12);
            connect(button, &QToolButton::clicked, this, [this, step = step] { OnSpin(position_ + step); });
            layout->addWidget(button);
        }
    }
    // Sets the display text and runs the first Recalculate.
    OnSpin(kInitialTemperaturePosition);
}

void CSolidDensityDlg::OnSpin(int newPosition) {
    // Clamping keeps the position inside the water table: position 0 shows "10,0" and position 25
    // shows "12,5".
    position_ = ClampTemperaturePosition(newPosition);
    display_->setText(QString::fromStdString(TemperatureText(position_)));
    Recalculate();
}

bool CSolidDensityDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == display_ && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Returning true consumes Up and Down before the read-only edit handles them; every
            // other event goes on to the base filter.
            OnSpin(position_ + (key == Qt::Key_Up ? 1 : -1));
            return true;
        }
    }
    return CDensityDlg::eventFilter(watched, event);
}

QString CSolidDensityDlg::TemperatureDisplay() const {
    return display_->text();
}

std::optional<double> CSolidDensityDlg::Calculate(std::optional<double> inAir,
                                                  std::optional<double> inFluid) const {
    // The temperature position picks the water density that scales the solid's weight ratio.
    return SolidDensity(inAir, inFluid, position_);
}

QString CSolidDensityDlg::ThirdValueText() const {
    return display_->text();
}

} // namespace pondra
