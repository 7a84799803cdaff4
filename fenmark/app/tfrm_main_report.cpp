// Reports, printing and export of the main window: the report designer, the test report, the chart
// print through the same template, and the export of both grids.

#include "fenmark/export/export_formats.h"
#include "fenmark/report/template_file.h"
#include "force_chart_view.h"
#include "grid_export.h"
#include "report_designer.h"
#include "report_preview.h"
#include "suite/message_box.h"
#include "test_grids.h"
#include "tfrm_main.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QImageWriter>
#include <QPushButton>
#include <QTableView>
#include <qcustomplot.h>

namespace fenmark {
namespace {

// Both files live in folder_: the report template, and the chart picture written before each
// print.
constexpr char kTemplateFile[] = "print.rmf";
constexpr char kChartImage[] = "tmp.jpg";
// The picture name under which the chart image is handed to the designer and the previews.
const QString kChartPicture = QStringLiteral("chart");

// Numeric columns of the test grid; the sample grid's visible columns are both numbers.
bool numericTestColumn(int column) {
    // Matched against each column's field name rather than its position.
    static const QStringList numbers = {"sx", "xx", "zljsd", "ymax", "ymin", "fz", "jmj", "sd"};
    return numbers.contains(TestTableModel::columnField(column));
}

// The save dialog's filter in the Windows form "text|pattern|text|pattern" as Qt's name filters.
QStringList qtFilters(const QString& windowsFilter) {
    const QStringList parts = windowsFilter.split(u'|');
    QStringList filters;
    // Only the text parts at even positions are kept: "CSV|*.csv|Excel|*.xls" gives "CSV" and
    // "Excel"; a trailing unpaired part is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i];
    return filters;
}

// The chart in the print colours (white paper, black texts and axes, no title) for as long as it lives;
// everything is put back when it goes, however the print ends. The plot keeps no readable background
// brush, so the screen's background colour comes from the chart settings.
class PrintColours {
public:
    PrintColours(QCustomPlot& chart, QColor screenBackground) : chart_(chart), background_(screenBackground) {
        // The title is taken to be the layout's first element; when that is not a text element,
        // the title is left alone here and in the destructor.
        title_ = qobject_cast<QCPTextElement*>(chart.plotLayout()->element(0, 0));
        if (title_) {
            titleText_ = title_->text();
            titleColour_ = title_->textColor();
            titleVisible_ = title_->visible();
        }
        // Current colours and pens are saved before any is changed, so the destructor can put them
        // back.
        for (QCPAxis* axis : {chart.xAxis, chart.yAxis})
            axes_.push_back({axis, axis->labelColor(), axis->tickLabelColor(), axis->basePen(),
                             axis->tickPen(), axis->subTickPen()});
        chart.setBackground(Qt::white);
        if (title_) {
            title_->setTextColor(Qt::black);
            title_->setVisible(false);
        }
        for (QCPAxis* axis : {chart.xAxis, chart.yAxis}) {
            axis->setLabelColor(Qt::black);
            axis->setTickLabelColor(Qt::black);
            axis->setBasePen(QPen(Qt::black));
            axis->setTickPen(QPen(Qt::black));
            axis->setSubTickPen(QPen(Qt::black));
        }
        // Replots so the print colours are drawn before the picture is taken.
        chart.replot();
    }
    // Puts back the saved background, title and axis settings and replots so the screen shows them
    // again.
    ~PrintColours() {
        chart_.setBackground(background_);
        if (title_) {
            title_->setVisible(titleVisible_);
            title_->setTextColor(titleColour_);
            title_->setText(titleText_);
        }
        for (const Axis& a : axes_) {
            a.axis->setLabelColor(a.label);
            a.axis->setTickLabelColor(a.ticks);
            a.axis->setBasePen(a.base);
            a.axis->setTickPen(a.tick);
            a.axis->setSubTickPen(a.subTick);
        }
        chart_.replot();
    }
    PrintColours(const PrintColours&) = delete;
    PrintColours& operator=(const PrintColours&) = delete;

private:
    struct Axis {
        QCPAxis* axis;
        QColor label, ticks;
        QPen base, tick, subTick;
    };
    QCustomPlot& chart_;
    QColor background_;
    QCPTextElement* title_ = nullptr;
    QString titleText_;
    QColor titleColour_;
    bool titleVisible_ = true;
    std::vector<Axis> axes_;
};

} // namespace

void Tfrm_main::buildReportActions() {
    // Connects a command's action to a member function or lambda on this window.
    auto wire = [this](Command command, auto slot) {
        connect(commands_[command], &QAction::triggered, this, slot);
    };
    wire(Command::PrintFormat, &Tfrm_main::onPrintFormat);
    wire(Command::PrintData, &Tfrm_main::onPrintData);
    wire(Command::PrintChart, &Tfrm_main::onPrintChart);
    // The grid's "Print test chart" runs the same chart print.
    connect(commands_[Command::PrintTestChart], &QAction::triggered, commands_[Command::PrintChart],
            &QAction::trigger);
    // The menu command exports the test grid; the btn_export button exports the sample grid.
    wire(Command::ExportData, [this] { exportgrid(grdeh1_); });
    auto* exportButton = findChild<QPushButton*>("btn_export");
    exportButton->setEnabled(true);
    connect(exportButton, &QPushButton::clicked, this, [this] { exportgrid(grdeh2_); });

    // Default file prompt: an empty ChosenFile on cancel, else the path and the one-based index of
    // the chosen filter, which is 0 when the selected filter is not in the list since indexOf
    // gives -1.
    prompts_.exportFile = [this](const QString& title, const QString& filter, const QString& preset) {
        QFileDialog dialog(this, title, preset);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(qtFilters(filter));
        dialog.selectFile(preset);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return ChosenFile{};
        return ChosenFile{dialog.selectedFiles().front(),
                          int(qtFilters(filter).indexOf(dialog.selectedNameFilter())) + 1};
    };
}

QString Tfrm_main::templatePath() const {
    return QString::fromStdString((folder_ / kTemplateFile).string());
}

std::shared_ptr<const ReportTemplate> Tfrm_main::loadReportTemplate() {
    const QString path = templatePath();
    installDefaultTemplate(path); // first use: a report that makes sense before anyone designed one
    // A template that fails to read is reported, but the report is still built from load.report.
    TemplateLoad load = readTemplateFile(path);
    if (!load.ok())
        suite::showMessage(templateErrorMessage(path, load.error).toStdString(), "Error",
                           suite::MessageIcon::Warning);
    return std::make_shared<const ReportTemplate>(std::move(load.report));
}

QImage Tfrm_main::chartPicture() {
    const long bgr = settings_.chart.backGround; // Windows colour 0x00BBGGRR
    // The channels are split out of the BGR value: 0x00FF8000 gives red 0x00, green 0x80, blue
    // 0xFF. The print colours last until the function returns, so the image is taken in them and
    // the chart is restored afterwards.
    PrintColours print(*chart_, QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)));
    const QImage image = chart_->toPixmap().toImage();
    // The picture goes through tmp.jpg beside the program, as the print has always done.
    const QString file = QString::fromStdString((folder_ / kChartImage).string());
    // An old file is removed first; if writing fails, or the written file cannot be read back, the
    // in-memory image is returned instead.
    QFile::remove(file);
    QImageWriter writer(file, "jpg");
    writer.setQuality(100);
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image))
        return image;
    const QImage saved(file);
    return saved.isNull() ? image : saved;
}

ReportPreview* Tfrm_main::showReport(std::shared_ptr<const ReportTemplate> report, ReportData data,
                                     std::map<QString, QImage> pictures, const QString& title) {
    // The preview is a top-level window parented to this one and deleted on close, so the returned
    // pointer is only good while it stays open.
    auto* preview = new ReportPreview(std::move(report), std::make_shared<const ReportData>(std::move(data)),
                                      std::move(pictures), this);
    preview->setWindowFlag(Qt::Window);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(title);
    preview->show();
    return preview;
}

void Tfrm_main::onPrintFormat() {
    ReportData data;
    if (library_) {
        try {
            // Data for the current test when the grid has rows, else for all tests; if building it
            // throws, the designer still opens with empty data.
            data = tests_->rowCount() > 0 ? ReportData::testReport(*library_, currentSid())
                                          : ReportData::allTests(*library_);
        } catch (const std::exception& e) {
            suite::showMessage(e.what(), "Error", suite::MessageIcon::Error);
        }
    }
    // Only one designer at a time: a second request brings the open one forward.
    if (designer_) {
        designer_->raise();
        designer_->activateWindow();
        return;
    }
    // The default template is put in place before the designer opens that path.
    installDefaultTemplate(templatePath());
    auto* designer = new ReportDesigner(templatePath(), std::make_shared<const ReportData>(std::move(data)),
                                        {{kChartPicture, chartPicture()}}, this);
    designer->setWindowFlag(Qt::Window);
    designer->setAttribute(Qt::WA_DeleteOnClose);
    designer->show();
    designer_ = designer;
}

void Tfrm_main::onPrintData() {
    // Nothing opens without a library and a test in the grid; a failure to build the data also
    // stops before any window opens.
    if (!library_ || tests_->rowCount() == 0)
        return;
    ReportData data;
    try {
        data = ReportData::testReport(*library_, currentSid());
    } catch (const std::exception& e) {
        suite::showMessage(e.what(), "Error", suite::MessageIcon::Error);
        return;
    }
    auto report = loadReportTemplate();
    showReport(std::move(report), std::move(data), {{kChartPicture, chartPicture()}}, "Test report");
}

void Tfrm_main::onPrintChart() {
    ReportData data;
    if (library_) {
        try {
            // With no test in the grid, sid 0 is passed.
            data = ReportData::chartPrint(*library_, tests_->rowCount() > 0 ? currentSid() : 0);
        } catch (const std::exception& e) {
            suite::showMessage(e.what(), "Error", suite::MessageIcon::Error);
        }
    }
    auto report = loadReportTemplate();
    showReport(std::move(report), std::move(data), {{kChartPicture, chartPicture()}}, "Electron chart");
}

void Tfrm_main::exportgrid(QTableView* grid) {
    const bool sampleGrid = grid == grdeh2_;
    // The sample grid needs a library and either a test being recorded or a selected test; the
    // test grid needs only a library.
    const bool open = library_ && (!sampleGrid || newtest() || currentSid() != 0);
    if (!open) {
        suite::showMessage("No data will be lead-out", "Error", suite::MessageIcon::Warning,
                           suite::MessageButtons::YesNo);
        return;
    }
    const ChosenFile chosen = prompts_.exportFile(
        "The data be lead-out,please choose the position to save...", exportFilter(), "Lead-out document");
    if (chosen.path.isEmpty()) {
        suite::showMessage("Cancel lead-out data!", "Note", suite::MessageIcon::Information);
        return;
    }
    // The filter index picks the format, and exportFileName derives the written name from the
    // chosen path and that format.
    const ExportFormat format = exportFormatOfFilter(chosen.filter);
    const QString file = exportFileName(chosen.path, format);
    // Every visible column of the sample grid is numeric; the test grid uses the field list above.
    const ExportTable table = exportTableOf(
        *grid, sampleGrid ? std::function<bool(int)>([](int) { return true; }) : numericTestColumn);
    // An empty string means the file was written; otherwise it is the error shown.
    const QString error = writeExport(table, format, file);
    if (!error.isEmpty()) {
        suite::showMessage(error.toStdString(), "Error", suite::MessageIcon::Error);
        return;
    }
    suite::showMessage("Lead-out data successfully!", "NOte", suite::MessageIcon::Information);
}

} // namespace fenmark
