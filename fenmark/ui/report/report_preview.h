#pragma once

#include "fenmark/report/report_layout.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QImage>
#include <QMainWindow>
#include <QTimer>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QThread;

namespace fenmark {

// The report preview: pages laid out on a worker thread (with progress; the window stays usable),
// then shown one at a time with zoom, page navigation, find, page setup, print, save as PDF and exit.
class ReportPreview : public QMainWindow {
    Q_OBJECT
public:
    ReportPreview(std::shared_ptr<const ReportTemplate> report, std::shared_ptr<const ReportData> data,
                  std::map<QString, QImage> pictures, QWidget* parent = nullptr);
    ~ReportPreview() override;

    bool isPrepared() const { return prepared_.has_value(); }
    bool isPreparing() const { return worker_ != nullptr; }
    const PreparedReport* prepared() const { return prepared_ ? &*prepared_ : nullptr; }
    int pageCount() const { return prepared_ ? int(prepared_->pages.size()) : 0; }
    int currentPage() const { return page_; }
    void setCurrentPage(int page);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    // Moves to the next item holding `text` after the current hit and marks it; false when none.
    bool findNext(const QString& text);
    // Writes every page as PDF; the system's reason on failure.
    QString saveAsPdf(const QString& path);
    // Lays the report out again on other paper or margins.
    void setPageSetup(const PageSetup& page);

    // File dialog of "Save as PDF": title and filter in, chosen path out. Replaceable for tests.
    using SaveFilePrompt = std::function<QString(const QString& title, const QString& filter)>;
    void setSaveFilePrompt(SaveFilePrompt prompt) { saveFile_ = std::move(prompt); }

signals:
    void preparationFinished();

private:
    struct Job;
    void prepare();
    void pollProgress();
    void collect();
    void showPage();
    void cancelPreparation();
    void onSavePdf();
    void onPrint();
    void onPageSetup();
    void onFind();
    void fitTo(bool wholePage);
    void updateActions();

    std::shared_ptr<const ReportTemplate> report_;
    std::shared_ptr<const ReportData> data_;
    std::map<QString, QImage> pictures_;
    std::optional<PreparedReport> prepared_;
    std::shared_ptr<Job> job_;
    QThread* worker_ = nullptr;
    QTimer progressTimer_;
    int page_ = 0;
    double zoom_ = 1.0;
    std::optional<PreparedReport::Hit> hit_;
    QString lastFind_;
    SaveFilePrompt saveFile_;

    QScrollArea* scroll_ = nullptr;
    QLabel* pageView_ = nullptr;
    QSpinBox* pageSpin_ = nullptr;
    QLabel* pageCountLabel_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace fenmark
