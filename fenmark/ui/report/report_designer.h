#pragma once

#include "fenmark/report/report_data.h"
#include "fenmark/report/template_editor.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QImage>
#include <QMainWindow>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGraphicsScene;
class QGraphicsView;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace fenmark {

class ReportPreview;
class DesignObjectItem;

// The report designer ("Print format definition"): the template's bands one under the other, objects
// placed, moved and resized with the mouse (or by numbers), the fields of the report's records to pick
// from, each object's text, font, alignment and format, a preview on the records, and saving to the
// template file. The edits themselves are TemplateEditor's.
class ReportDesigner : public QMainWindow {
    Q_OBJECT
public:
    ReportDesigner(const QString& templatePath, std::shared_ptr<const ReportData> data,
                   std::map<QString, QImage> pictures, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    const TemplateEditor& editor() const { return editor_; }
    const QString& templatePath() const { return path_; }
    std::optional<ObjectKey> selected() const { return selected_; }
    void select(std::optional<ObjectKey> key);
    // Adds an object to the current band (the selected object's, else the detail band).
    ObjectKey addObject(ObjectKind kind);
    void deleteSelected();
    // Places the selected object's top-left corner at `at` (mm in the band) in `band`.
    void moveSelected(BandKind band, QPointF at);
    // Inserts a field reference into the selected text, or adds a text holding it.
    void insertField(const QString& reference);
    bool open(const QString& path); // false (with a message) when the file is damaged
    bool save();                    // to the template file
    bool saveAs(const QString& path);
    ReportPreview* showPreview();
    // Replaces the records and the program's pictures the designer and its preview show.
    void setRecords(std::shared_ptr<const ReportData> data, std::map<QString, QImage> pictures);
    QGraphicsView* view() const { return view_; }
    // Scene position of a point of a band (mm from the band's top-left).
    QPointF scenePoint(BandKind band, QPointF mm) const;

    // File dialogs: title and filter in, chosen path out (empty when cancelled). Replaceable for tests.
    using FilePrompt = std::function<QString(const QString& title, const QString& filter)>;
    void setFilePrompts(FilePrompt open, FilePrompt save) {
        openFile_ = std::move(open);
        saveFile_ = std::move(save);
    }

    // Called by the scene's items.
    const ReportObject* object(const ObjectKey& key) const { return editor_.object(key); }
    void itemDropped(const ObjectKey& key, QPointF sceneTopLeft);
    void itemResized(const ObjectKey& key, QSizeF sizeMm);
    void bandClicked(BandKind band);
    const QImage* pictureFor(const ReportObject& object) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildActions();
    void buildPanel();
    void rebuildScene();
    void loadPanel();
    void applyPanel();
    void updateTitle();
    double bandTop(BandKind band) const; // scene y of the band's area
    BandKind currentBand() const;
    void setTemplate(ReportTemplate report);
    void onPageSetup();
    void onBandHeight(double height);
    void onAddBand();
    void onRemoveBand();

    TemplateEditor editor_;
    QString path_;
    std::shared_ptr<const ReportData> data_;
    std::map<QString, QImage> pictures_;
    mutable std::map<QByteArray, QImage> decoded_; // pictures' own images by their bytes
    std::optional<ObjectKey> selected_;
    std::optional<BandKind> band_; // the band last clicked
    bool loading_ = false;
    FilePrompt openFile_, saveFile_;
    QPointer<ReportPreview> preview_;

    QGraphicsScene* scene_ = nullptr;
    QGraphicsView* view_ = nullptr;
    QListWidget* fields_ = nullptr;
    QWidget* panel_ = nullptr;
    QComboBox* bandCombo_ = nullptr;
    QLineEdit* name_ = nullptr;
    QDoubleSpinBox *x_ = nullptr, *y_ = nullptr, *w_ = nullptr, *h_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QFontComboBox* fontFamily_ = nullptr;
    QDoubleSpinBox* fontSize_ = nullptr;
    QCheckBox *bold_ = nullptr, *italic_ = nullptr, *underline_ = nullptr, *wrap_ = nullptr,
              *frame_ = nullptr;
    QComboBox *align_ = nullptr, *valign_ = nullptr;
    QLineEdit* format_ = nullptr;
    QPushButton* color_ = nullptr;
    QDoubleSpinBox* pen_ = nullptr;
    QCheckBox* filled_ = nullptr;
    QPushButton* fill_ = nullptr;
    QPushButton* image_ = nullptr;
    QPushButton* clearImage_ = nullptr;
    QCheckBox* keepAspect_ = nullptr;
    QComboBox* currentBandCombo_ = nullptr;
    QDoubleSpinBox* bandHeight_ = nullptr;
    QColor colorValue_, fillValue_;
    QString shownFamily_;
};

} // namespace fenmark
