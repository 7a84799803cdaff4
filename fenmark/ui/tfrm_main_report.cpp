// Reports, printing and export of the main window: the report designer, the test report, the chart
// print through the same template, and the export of both grids.

#include "fenmark/export/export_formats.h"
#include "fenmark/report/template_file.h"
#include "fenmark/test_modes.h"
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
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <qcustomplot.h>

namespace fenmark {
namespace {

constexpr char kTemplateFile[] = "print.rmf";
// Exports of this many rows show their progress with a Cancel button.
constexpr std::size_t kExportProgressRows = 20000;
constexpr char kChartImage[] = "tmp.jpg";
const QString kChartPicture = QStringLiteral("chart");

// Numeric columns of the test grid (the displacement is kept as text but is a number); the sample grid's
// visible columns are both numbers.
bool numericTestColumn(int column) {
    static const QStringList numbers = {"sx", "xx", "zljsd", "ymax", "ymin", "fz", "jmj", "sd", "wy"};
    return numbers.contains(TestTableModel::columnField(column));
}

bool dateTestColumn(int column) {
    return TestTableModel::columnField(column) == QLatin1String("cssj");
}

// The save dialog's filter in the Windows form "text|pattern|text|pattern" as Qt's name filters.
QStringList qtFilters(const QString& windowsFilter) {
    const QStringList parts = windowsFilter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i];
    return filters;
}

// The chart in the print colours (white paper, black texts and axes, no title, no data cursor) for as
// long as it lives; everything is put back when it goes, however the print ends. The plot keeps no
// readable background brush, so the screen's background colour comes from the chart settings.
class PrintColours {
public:
    PrintColours(ForceChartView& chart, QColor screenBackground)
        : chart_(chart), background_(screenBackground), cursorVisible_(chart.cursorVisible()) {
        chart.setCursorVisible(false);
        title_ = qobject_cast<QCPTextElement*>(chart.plotLayout()->element(0, 0));
        if (title_) {
            titleText_ = title_->text();
            titleColour_ = title_->textColor();
            titleVisible_ = title_->visible();
        }
        for (QCPAxis* axis : {chart.xAxis, chart.yAxis})
            axes_.push_back({axis, axis->labelColor(), axis->tickLabelColor(), axis->basePen(),
                             axis->tickPen(), axis->subTickPen()});
        chart.setBackground(Qt::white);
        if (title_) {
            title_->setTextColor(Qt::black);
            title_->setVisible(false);
        }
        // Limit lines in a light colour (the zero line is white by default) would vanish on paper.
        for (int i = 0; i < chart.itemCount(); ++i) {
            if (auto* line = qobject_cast<QCPItemStraightLine*>(chart.item(i))) {
                limitPens_.push_back({line, line->pen()});
                if (line->pen().color().lightness() > 200)
                    line->setPen(QPen(Qt::black, line->pen().widthF(), Qt::DashLine));
            }
        }
        for (QCPAxis* axis : {chart.xAxis, chart.yAxis}) {
            axis->setLabelColor(Qt::black);
            axis->setTickLabelColor(Qt::black);
            axis->setBasePen(QPen(Qt::black));
            axis->setTickPen(QPen(Qt::black));
            axis->setSubTickPen(QPen(Qt::black));
        }
        chart.replot();
    }
    ~PrintColours() {
        chart_.setBackground(background_);
        if (title_) {
            title_->setVisible(titleVisible_);
            title_->setTextColor(titleColour_);
            title_->setText(titleText_);
        }
        for (const auto& [line, pen] : limitPens_)
            line->setPen(pen);
        for (const Axis& a : axes_) {
            a.axis->setLabelColor(a.label);
            a.axis->setTickLabelColor(a.ticks);
            a.axis->setBasePen(a.base);
            a.axis->setTickPen(a.tick);
            a.axis->setSubTickPen(a.subTick);
        }
        chart_.setCursorVisible(cursorVisible_);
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
    ForceChartView& chart_;
    QColor background_;
    bool cursorVisible_;
    QCPTextElement* title_ = nullptr;
    QString titleText_;
    QColor titleColour_;
    bool titleVisible_ = true;
    std::vector<Axis> axes_;
    std::vector<std::pair<QCPItemStraightLine*, QPen>> limitPens_;
};

} // namespace

void Tfrm_main::buildReportActions() {
    auto wire = [this](Command command, auto slot) {
        connect(commands_[command], &QAction::triggered, this, slot);
    };
    wire(Command::PrintFormat, &Tfrm_main::onPrintFormat);
    wire(Command::PrintData, &Tfrm_main::onPrintData);
    wire(Command::PrintChart, &Tfrm_main::onPrintChart);
    // The grid's "Print test chart" runs the same chart print.
    connect(commands_[Command::PrintTestChart], &QAction::triggered, commands_[Command::PrintChart],
            &QAction::trigger);
    wire(Command::ExportData, [this] { exportgrid(testGrid_); });
    auto* exportButton = findChild<QPushButton*>("btn_export");
    exportButton->setEnabled(true);
    connect(exportButton, &QPushButton::clicked, this, [this] { exportgrid(sampleGrid_); });

    prompts_.exportFile = [this](const QString& title, const QString& filter, const QString& preset) {
        QFileDialog dialog(this, title, dialogFolder("export"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(qtFilters(filter));
        dialog.selectFile(preset);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return ChosenFile{};
        rememberFolder("export", dialog.selectedFiles().front());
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
    TemplateLoad load = readTemplateFile(path);
    if (!load.ok())
        suite::showMessage(templateErrorMessage(path, load.error).toStdString(), "Error",
                           suite::MessageIcon::Warning);
    return std::make_shared<const ReportTemplate>(std::move(load.report));
}

QImage Tfrm_main::storedChartImage(const TestRecord& test) {
    // Set up as "Open chart" sets the screen's chart up, at the screen chart's size.
    ForceChartView view;
    view.resize(chart_->size());
    view.setTitleText(QString::fromStdString(test.csmc));
    view.yAxis->setLabel("Unit:" + QString::fromStdString(test.dw));
    const ChartTestInfo info{test.dw, test.jmj, test.zljsd, test.sddw, test.jmjdw};
    view.applySetup(fenmark::chartinit(test.xsws.value_or(0), gettsms(test.tsms), test.xx.value_or(0),
                                       test.sx.value_or(0), &info),
                    settings_.chart);
    view.setCurve(storedCurve(test.sid));
    PrintColours print(view, fromWindowsColour(settings_.chart.backGround));
    return view.toPixmap().toImage();
}

QImage Tfrm_main::chartPicture(std::int32_t sid) {
    // A report never shows another test's curve: the picture is of the test it prints.
    std::optional<TestRecord> test;
    if (library_ && sid != 0) {
        try {
            test = library_->test(sid);
        } catch (const std::exception&) {
        }
    }
    if (!test)
        return {};
    QImage image;
    if (sid == chartSid_) {
        PrintColours print(*chart_, fromWindowsColour(settings_.chart.backGround));
        image = chart_->toPixmap().toImage();
    } else {
        try {
            image = storedChartImage(*test);
        } catch (const std::exception& e) {
            suite::showMessage(e.what(), "Error", suite::MessageIcon::Error);
            return {};
        }
    }
    // The picture goes through tmp.jpg beside the program, as the print has always done.
    const QString file = QString::fromStdString((folder_ / kChartImage).string());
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
    auto* preview = new ReportPreview(std::move(report), std::make_shared<const ReportData>(std::move(data)),
                                      std::move(pictures), this);
    preview->setWindowFlag(Qt::Window);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(title);
    preview->setSaveFilePrompt([this, preview](const QString& caption, const QString& filter) {
        QString chosen = QFileDialog::getSaveFileName(preview, caption, dialogFolder("export"), filter);
        rememberFolder("export", chosen);
        return chosen;
    });
    preview->show();
    return preview;
}

void Tfrm_main::onPrintFormat() {
    ReportData data;
    const std::int32_t sid = tests_->rowCount() > 0 ? currentSid() : 0;
    if (library_) {
        try {
            data = sid != 0 ? ReportData::testReport(*library_, sid) : ReportData::allTests(*library_);
        } catch (const std::exception& e) {
            suite::showMessage(e.what(), "Error", suite::MessageIcon::Error);
        }
    }
    // An open designer takes the records and the picture of the test asked for now.
    if (designer_) {
        designer_->setRecords(std::make_shared<const ReportData>(std::move(data)),
                              {{kChartPicture, chartPicture(sid)}});
        designer_->raise();
        designer_->activateWindow();
        return;
    }
    installDefaultTemplate(templatePath());
    auto* designer = new ReportDesigner(templatePath(), std::make_shared<const ReportData>(std::move(data)),
                                        {{kChartPicture, chartPicture(sid)}}, this);
    // Templates opened and saved elsewhere than print.rmf: the designer's dialogs remember their folder.
    const auto templatePrompt = [this, designer](bool save) {
        return [this, designer, save](const QString& title, const QString& filter) {
            QString chosen =
                save ? QFileDialog::getSaveFileName(designer, title, dialogFolder("template"), filter)
                     : QFileDialog::getOpenFileName(designer, title, dialogFolder("template"), filter);
            rememberFolder("template", chosen);
            return chosen;
        };
    };
    designer->setFilePrompts(templatePrompt(false), templatePrompt(true));
    designer->setWindowFlag(Qt::Window);
    designer->setAttribute(Qt::WA_DeleteOnClose);
    designer->show();
    designer_ = designer;
}

void Tfrm_main::onPrintData() {
    if (!library_ || tests_->rowCount() == 0)
        return;
    ReportData data;
    const std::int32_t sid = currentSid();
    try {
        data = ReportData::testReport(*library_, sid);
    } catch (const std::exception& e) {
        suite::showMessage(e.what(), "Error", suite::MessageIcon::Error);
        return;
    }
    auto report = loadReportTemplate();
    showReport(std::move(report), std::move(data), {{kChartPicture, chartPicture(sid)}}, "Test report");
}

void Tfrm_main::onPrintChart() {
    ReportData data;
    const std::int32_t sid = tests_->rowCount() > 0 ? currentSid() : 0;
    if (library_) {
        // The sample grid already holds the test's samples (the pending ones while it records).
        std::optional<std::size_t> samples;
        if (sid != 0 && samples_->sid() == sid)
            samples = samples_->samples().size();
        try {
            data = ReportData::chartPrint(*library_, sid, samples);
        } catch (const std::exception& e) {
            suite::showMessage(e.what(), "Error", suite::MessageIcon::Error);
        }
    }
    auto report = loadReportTemplate();
    showReport(std::move(report), std::move(data), {{kChartPicture, chartPicture(sid)}}, "Electron chart");
}

void Tfrm_main::exportgrid(QTableView* grid) {
    const bool sampleGrid = grid == sampleGrid_;
    const bool open = library_ && (!sampleGrid || newtest() || currentSid() != 0);
    if (!open) {
        // Nothing to decide here: an information box with OK (not Yes and No, which both did the same).
        suite::showMessage("No data will be lead-out", "Note", suite::MessageIcon::Information);
        return;
    }
    const ChosenFile chosen = prompts_.exportFile(
        "The data be lead-out,please choose the position to save...", exportFilter(), "Lead-out document");
    if (chosen.path.isEmpty()) {
        suite::showMessage("Cancel lead-out data!", "Note", suite::MessageIcon::Information);
        return;
    }
    const ExportFormat format = exportFormatOfFilter(chosen.filter);
    const QString file = exportFileName(chosen.path, format);
    const std::size_t rows = std::size_t(grid->model()->rowCount());
    const std::size_t cells = rows * std::size_t(sampleGrid ? 2 : TestTableModel::kVisibleColumns);
    if (format == ExportFormat::Rtf && cells > kRtfCellsReadersOpen) {
        // An RTF table cell takes about 110 bytes.
        const QString question =
            QString("This Rich Text file will hold %1 rows, about %2 MB. Word processors "
                    "may not open an RTF table this large (csv, txt and xls files open "
                    "fine). Write it anyway?")
                .arg(rows)
                .arg(cells * 110 / 1000000);
        if (suite::showMessage(question.toStdString(), "Note", suite::MessageIcon::Question,
                               suite::MessageButtons::YesNo) != suite::MessageAnswer::Yes) {
            suite::showMessage("Cancel lead-out data!", "Note", suite::MessageIcon::Information);
            return;
        }
    }
    // A long export shows its progress (reading the grid, then writing) and can be cancelled.
    std::unique_ptr<QProgressDialog> progressDialog;
    if (rows >= kExportProgressRows) {
        progressDialog = std::make_unique<QProgressDialog>("Exporting " + QString::number(rows) + " rows...",
                                                           "Cancel", 0, int(2 * rows), this);
        progressDialog->setObjectName("dlg_exportprogress");
        progressDialog->setWindowTitle("Export test data");
        progressDialog->setWindowModality(Qt::WindowModal);
        progressDialog->setMinimumDuration(0);
        progressDialog->setValue(0);
    }
    const auto step = [&](std::size_t offset) -> ExportProgress {
        if (!progressDialog)
            return {};
        return [&, offset](std::size_t done, std::size_t) {
            progressDialog->setValue(int(offset + done));
            QCoreApplication::processEvents();
            return !progressDialog->wasCanceled();
        };
    };
    const ExportTable table = sampleGrid ? exportTableOf(
                                               *grid, [](int) { return true; }, {}, step(0))
                                         : exportTableOf(*grid, numericTestColumn, dateTestColumn, step(0));
    bool stopped = progressDialog && progressDialog->wasCanceled();
    const QString error = stopped ? QString() : writeExport(table, format, file, step(rows), &stopped);
    progressDialog.reset();
    if (stopped) {
        suite::showMessage("Cancel lead-out data!", "Note", suite::MessageIcon::Information);
        return;
    }
    if (!error.isEmpty()) {
        suite::showMessage(error.toStdString(), "Error", suite::MessageIcon::Error);
        return;
    }
    suite::showMessage("Lead-out data successfully!", "NOte", suite::MessageIcon::Information);
}

} // namespace fenmark
