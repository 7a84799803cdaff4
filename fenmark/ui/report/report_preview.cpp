/*
 * Lays out the records against a report template on a worker thread and shows the result page by
 * page, with zoom, page navigation, text search, printing, PDF export and page setup. The
 * constructor builds the toolbar and status bar, then calls prepare(), which starts a QThread
 * running prepareReport and sharing a Job with the window. A 100 ms timer copies the Job's
 * counters into the progress bar. When the thread finishes, collect() takes the result into
 * prepared_ and shows the current page. Changing the page setup copies the template and prepares
 * the report again.
 */
#include "report_preview.h"

#include "fenmark/export/whole_file.h"
#include "fenmark/report/report_painter.h"
#include "suite/icons.h"
#include "suite/message_box.h"

#include <QAction>
#include <QBuffer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolBar>

namespace fenmark {

// What the worker and the window share: the window only reads `done` and `progress` until the thread
// has finished, then takes the result.
struct ReportPreview::Job {
    // Set by the window (Cancel button, destructor, a new prepare) and handed to prepareReport as
    // a pointer, so the worker can stop early.
    std::atomic_bool cancel = false;
    // Written by the worker's progress callback and read by pollProgress; atomics because two
    // threads touch them.
    std::atomic_int done = 0, total = 0;
    // Filled only by the worker; collect() reads it once the thread has finished and treats an
    // empty result as a cancelled run.
    std::optional<PreparedReport> result;
};

namespace {
// Pixels per inch at zoom 1; a length in mm becomes mm / 25.4 * 96 pixels, so a 210 mm page is
// about 794 px wide.
constexpr double kScreenDpi = 96;
constexpr double kMinZoom = 0.1, kMaxZoom = 8;
} // namespace

// A null template or data is replaced by an empty one, so the rest of the class can always
// dereference report_ and data_.
ReportPreview::ReportPreview(std::shared_ptr<const ReportTemplate> report,
                             std::shared_ptr<const ReportData> data, std::map<QString, QImage> pictures,
                             QWidget* parent)
    : QMainWindow(parent), report_(report ? std::move(report) : std::make_shared<const ReportTemplate>()),
      data_(data ? std::move(data) : std::make_shared<const ReportData>()), pictures_(std::move(pictures)) {
    setObjectName("frm_preview");
    setWindowTitle("Preview");
    // Closing only hides the window; it is not deleted and can be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Default save prompt; QFileDialog returns an empty path when cancelled, which onSavePdf
    // treats as "do nothing".
    saveFile_ = [this](const QString& title, const QString& filter) {
        return QFileDialog::getSaveFileName(this, title, {}, filter);
    };

    auto* bar = addToolBar("Preview");
    bar->setObjectName("tlb_preview");
    bar->setMovable(false);
    // Every action gets an object name, because updateActions looks the actions up again by those
    // names.
    auto add = [&](const char* name, const QString& text, const char* icon, auto slot,
                   const QKeySequence& key = {}) {
        QAction* a = bar->addAction(suite::icon(icon), text);
        a->setObjectName(name);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // Zoom steps by a factor of 1.25 (1 → 1.25 → 1.5625 …); setZoom clamps the result to 0.1–8.
    add(
        "act_zoomin", "Zoom in", "zoom-in", [this] { setZoom(zoom_ * 1.25); }, QKeySequence::ZoomIn);
    add(
        "act_zoomout", "Zoom out", "zoom-out", [this] { setZoom(zoom_ / 1.25); }, QKeySequence::ZoomOut);
    add("act_pagewidth", "Page width", "page-width", [this] { fitTo(false); });
    add("act_wholepage", "Whole page", "page-whole", [this] { fitTo(true); });
    bar->addSeparator();
    add(
        "act_first", "First page", "go-first", [this] { setCurrentPage(0); },
        QKeySequence(Qt::CTRL | Qt::Key_Home));
    add(
        "act_prior", "Previous page", "go-previous", [this] { setCurrentPage(page_ - 1); },
        QKeySequence(Qt::Key_PageUp));
    pageSpin_ = new QSpinBox;
    pageSpin_->setObjectName("spn_page");
    // The spin box counts pages from 1 while page_ counts from 0; the real range is set in
    // collect().
    pageSpin_->setRange(1, 1);
    // showPage and collect block this spin box's signals while setting it, so this handler does
    // not call back into setCurrentPage.
    connect(pageSpin_, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });
    bar->addWidget(pageSpin_);
    pageCountLabel_ = new QLabel(" of 0 ");
    bar->addWidget(pageCountLabel_);
    add(
        "act_next", "Next page", "go-next", [this] { setCurrentPage(page_ + 1); },
        QKeySequence(Qt::Key_PageDown));
    add(
        "act_last", "Last page", "go-last", [this] { setCurrentPage(pageCount() - 1); },
        QKeySequence(Qt::CTRL | Qt::Key_End));
    bar->addSeparator();
    findEdit_ = new QLineEdit;
    findEdit_->setObjectName("edt_find");
    findEdit_->setPlaceholderText("Find text");
    findEdit_->setMaximumWidth(160);
    connect(findEdit_, &QLineEdit::returnPressed, this, &ReportPreview::onFind);
    bar->addWidget(findEdit_);
    add("act_find", "Find", "find", &ReportPreview::onFind, QKeySequence::FindNext);
    bar->addSeparator();
    add("act_pagesetup", "Page setup", "page-setup", &ReportPreview::onPageSetup);
    add("act_print", "Print", "print", &ReportPreview::onPrint, QKeySequence::Print);
    add("act_savepdf", "Save as PDF", "document-pdf", &ReportPreview::onSavePdf);
    bar->addSeparator();
    add("act_exit", "Exit", "exit", &QWidget::close, QKeySequence(Qt::Key_Escape));

    scroll_ = new QScrollArea;
    scroll_->setObjectName("scr_pages");
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    pageView_ = new QLabel;
    pageView_->setObjectName("lbl_page");
    scroll_->setWidget(pageView_);
    setCentralWidget(scroll_);

    status_ = new QLabel;
    status_->setObjectName("lbl_status");
    statusBar()->addWidget(status_, 1);
    progress_ = new QProgressBar;
    progress_->setObjectName("pb_prepare");
    progress_->setMaximumWidth(240);
    statusBar()->addPermanentWidget(progress_);
    cancel_ = new QPushButton("Cancel");
    cancel_->setObjectName("btn_cancel");
    connect(cancel_, &QPushButton::clicked, this, &ReportPreview::cancelPreparation);
    statusBar()->addPermanentWidget(cancel_);

    // The worker never touches widgets; the window polls the atomics instead.
    progressTimer_.setInterval(100);
    connect(&progressTimer_, &QTimer::timeout, this, &ReportPreview::pollProgress);
    resize(900, 1000);
    prepare();
}

// A running QThread must not be deleted, so the destructor asks the worker to stop and waits for
// it first.
ReportPreview::~ReportPreview() {
    if (worker_) {
        job_->cancel = true;
        worker_->wait();
        delete worker_;
    }
}

// Any earlier run is cancelled and waited for, so only one worker exists at a time; the old result
// and the search hit are dropped.
void ReportPreview::prepare() {
    if (worker_) {
        job_->cancel = true;
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
    prepared_.reset();
    hit_.reset();
    // A fresh Job per run, so a cancel flag set for the previous run does not stop this one.
    job_ = std::make_shared<Job>();
    job_->total = data_->count();
    // The thread works on its own copies of these pointers and of the picture map, so later
    // replacement of report_ (setPageSetup) does not reach a running preparation.
    auto job = job_;
    auto report = report_;
    auto data = data_;
    auto pictures = pictures_;
    worker_ = QThread::create([job, report, data, pictures] {
        PrepareOptions options;
        options.pictures = pictures;
        options.cancel = &job->cancel;
        options.progress = [&job](int done, int total) {
            job->done = done;
            job->total = total;
        };
        job->result = prepareReport(report, *data, options);
    });
    // finished is emitted from the worker thread, so collect runs later in the window's thread.
    connect(worker_, &QThread::finished, this, &ReportPreview::collect);
    status_->setText("Preparing report...");
    // With zero records the range would be 0..0, which QProgressBar draws as a busy indicator.
    progress_->setRange(0, std::max(1, int(job_->total)));
    progress_->setValue(0);
    progress_->show();
    cancel_->show();
    updateActions();
    worker_->start();
    progressTimer_.start();
}

void ReportPreview::pollProgress() {
    if (!job_)
        return;
    progress_->setMaximum(std::max(1, int(job_->total)));
    progress_->setValue(job_->done);
    status_->setText(
        QStringLiteral("Preparing report... %1 of %2 records").arg(int(job_->done)).arg(int(job_->total)));
}

// A finished signal still pending from a worker that prepare() already replaced finds the new,
// unfinished worker and returns.
void ReportPreview::collect() {
    if (!worker_ || !worker_->isFinished())
        return;
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    progressTimer_.stop();
    progress_->hide();
    cancel_->hide();
    prepared_ = std::move(job_->result);
    job_.reset();
    if (!prepared_) {
        status_->setText("Preparation cancelled");
        pageView_->clear();
        updateActions();
        emit preparationFinished();
        return;
    }
    // The page shown before is kept when it still exists; for example, page index 7 with 5 new
    // pages becomes index 4, the last page.
    page_ = std::clamp(page_, 0, std::max(0, pageCount() - 1));
    // Signals are blocked so the value adjustment made by setRange does not trigger
    // setCurrentPage.
    pageSpin_->blockSignals(true);
    pageSpin_->setRange(1, std::max(1, pageCount()));
    pageSpin_->blockSignals(false);
    pageCountLabel_->setText(QStringLiteral(" of %1 ").arg(pageCount()));
    showPage();
    updateActions();
    emit preparationFinished();
}

void ReportPreview::cancelPreparation() {
    if (job_)
        job_->cancel = true;
}

// Navigation, search, output and zoom need a prepared report with at least one page; page setup
// only needs no run in progress.
void ReportPreview::updateActions() {
    const bool ready = isPrepared() && pageCount() > 0;
    for (const char* name : {"act_first", "act_prior", "act_next", "act_last", "act_find", "act_print",
                             "act_savepdf", "act_zoomin", "act_zoomout", "act_pagewidth", "act_wholepage"})
        findChild<QAction*>(name)->setEnabled(ready);
    findChild<QAction*>("act_pagesetup")->setEnabled(!isPreparing());
    pageSpin_->setEnabled(ready);
    findEdit_->setEnabled(ready);
}

void ReportPreview::setCurrentPage(int page) {
    if (!isPrepared() || pageCount() == 0)
        return;
    page = std::clamp(page, 0, pageCount() - 1);
    // Re-rendering the page already on screen is skipped; the null-pixmap test still lets the
    // first display through.
    if (page == page_ && !pageView_->pixmap().isNull())
        return;
    page_ = page;
    showPage();
}

void ReportPreview::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    showPage();
}

// An 8 px margin is left in the viewport. For a 210 mm wide page (≈ 794 px) in a viewport 808 px
// wide, page width gives a zoom of 800 / 794 ≈ 1.01.
void ReportPreview::fitTo(bool wholePage) {
    const PageSetup page = report_->page;
    const QSize room = scroll_->viewport()->size() - QSize(8, 8);
    const double widthZoom = room.width() / (page.width / 25.4 * kScreenDpi);
    const double heightZoom = room.height() / (page.height / 25.4 * kScreenDpi);
    setZoom(wholePage ? std::min(widthZoom, heightZoom) : widthZoom);
}

void ReportPreview::showPage() {
    if (!isPrepared() || pageCount() == 0) {
        pageView_->clear();
        return;
    }
    // -1 tells the renderer not to highlight any item.
    const int highlight = hit_ && hit_->page == page_ ? hit_->item : -1;
    pageView_->setPixmap(
        QPixmap::fromImage(renderReportPage(*prepared_, page_, kScreenDpi * zoom_, highlight)));
    pageView_->adjustSize();
    pageSpin_->blockSignals(true);
    pageSpin_->setValue(page_ + 1);
    pageSpin_->blockSignals(false);
    status_->setText(QStringLiteral("Page %1 of %2").arg(page_ + 1).arg(pageCount()));
    // Scrolls so the found item's centre, converted from mm to pixels at the current zoom, is
    // visible with a 50 px margin.
    if (hit_ && hit_->page == page_) {
        const QRectF mm = prepared_->pages[std::size_t(page_)].items[std::size_t(hit_->item)].rect;
        const double scale = kScreenDpi * zoom_ / 25.4;
        scroll_->ensureVisible(int(mm.center().x() * scale), int(mm.center().y() * scale), 50, 50);
    }
}

// The search continues after the last hit only when the text is the same, ignoring case, and the
// hit is on the current page. Otherwise it starts at the first item of the current page. For
// example, a hit at page 2, item 5, searched again starts at item 6.
bool ReportPreview::findNext(const QString& text) {
    if (!isPrepared())
        return false;
    PreparedReport::Hit from{page_, 0};
    if (hit_ && text.compare(lastFind_, Qt::CaseInsensitive) == 0 && hit_->page == page_)
        from = {hit_->page, hit_->item + 1};
    lastFind_ = text;
    hit_ = prepared_->find(text, from);
    // hit_ is now empty, so the redraw removes the old highlight.
    if (!hit_) {
        showPage();
        return false;
    }
    page_ = hit_->page;
    showPage();
    return true;
}

void ReportPreview::onFind() {
    const QString text = findEdit_->text();
    if (text.isEmpty())
        return;
    if (!findNext(text))
        status_->setText(QStringLiteral("\"%1\" not found after this place").arg(text));
}

// Returns an error text, or an empty string on success.
QString ReportPreview::saveAsPdf(const QString& path) {
    if (!isPrepared())
        return QStringLiteral("the report is not ready");
    // Drawn into memory first, so the file on disk is replaced whole or not at all.
    QByteArray pdf;
    {
        // The inner scope destroys the writer and the buffer before the bytes are written out.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(windowTitle());
        writer.setCreator(QStringLiteral("Fenmark"));
        if (!printReport(*prepared_, writer))
            return QStringLiteral("the PDF could not be written");
    }
    return writeWholeFile(path, pdf);
}

void ReportPreview::onSavePdf() {
    QString path = saveFile_("Save as PDF", "PDF document (*.pdf)");
    if (path.isEmpty())
        return;
    // "report" becomes "report.pdf"; "A.PDF" is kept as it is.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    const QString error = saveAsPdf(path);
    if (!error.isEmpty())
        suite::showMessage(error.toStdString(), "Error", suite::MessageIcon::Error);
}

void ReportPreview::onPrint() {
    if (!isPrepared())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayoutOf(report_->page));
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Full page puts the drawing origin at the paper's corner rather than inside the printer's
    // margins.
    printer.setFullPage(true);
    // QPrinter reports 0 for both pages when no range was chosen; otherwise pages 2–3 become
    // indices 1 and 2.
    const int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int to = printer.toPage() > 0 ? printer.toPage() - 1 : -1;
    if (!printReport(*prepared_, printer, from, to))
        suite::showMessage("The report could not be printed.", "Error", suite::MessageIcon::Error);
}

void ReportPreview::onPageSetup() {
    QPrinter printer(QPrinter::HighResolution);
    QPageLayout layout = pageLayoutOf(report_->page);
    // Without zero minimum margins, the template's margins could be raised to the printer's own
    // minimums.
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(
        QMarginsF(report_->page.left, report_->page.top, report_->page.right, report_->page.bottom));
    printer.setPageLayout(layout);
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    setPageSetup(pageSetupOf(printer.pageLayout()));
}

// A setup whose margins leave no width or height (e.g. 210 mm wide with 110 + 100 mm margins) is
// ignored. Otherwise the shared template is copied rather than changed, and the report is prepared
// again.
void ReportPreview::setPageSetup(const PageSetup& page) {
    if (page.width - page.left - page.right <= 0 || page.height - page.top - page.bottom <= 0)
        return;
    auto changed = std::make_shared<ReportTemplate>(*report_);
    changed->page = page;
    report_ = std::move(changed);
    prepare();
}

} // namespace fenmark
