/*
 * Provides a window for editing a report template: a field list, a graphics scene of the
 * template's bands and objects, and a property panel. Every edit goes through the TemplateEditor,
 * and after most of them the scene is rebuilt from scratch, so graphics items hold no state beyond
 * a drag or resize in progress. Objects are addressed by an ObjectKey of band and index; selected_
 * and band_ decide what the panel shows. loading_ keeps widget and selection signals from writing
 * back while the scene or panel is being filled.
 */
#include "report_designer.h"

#include "fenmark/report/report_painter.h"
#include "fenmark/report/template_file.h"
#include "report_preview.h"
#include "suite/icons.h"
#include "suite/message_box.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace fenmark {
namespace {

// Scene coordinates are millimetres times kPx, e.g. an object 50 mm wide is 200 scene pixels wide.
constexpr double kPx = 4;       // scene pixels per mm
// Each band's area starts kCaption below where the band begins, leaving room for its caption text.
constexpr double kCaption = 18; // band caption above each band's area
constexpr double kBandGap = 6;  // space below a band
constexpr double kHandle = 7;   // resize handle, scene pixels
const QString kFieldsCaption = QStringLiteral("Fields");

} // namespace

// A band's area; a click on it picks the band for new objects.
class DesignBandItem : public QGraphicsRectItem {
public:
    // A zero pen width draws a one-pixel cosmetic line at any zoom; z -1 places the band below the
    // objects, which have the default z of 0.
    DesignBandItem(ReportDesigner* designer, BandKind kind, const QRectF& rect)
        : QGraphicsRectItem(rect), designer_(designer), kind_(kind) {
        setBrush(QColor(252, 252, 246));
        setPen(QPen(QColor(160, 160, 160), 0, Qt::DashLine));
        setZValue(-1);
    }

protected:
    // The click makes this band the one for new objects; bandClicked also drops any selected
    // object.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        designer_->bandClicked(kind_);
        event->accept();
    }

private:
    ReportDesigner* designer_;
    BandKind kind_;
};

// One object of the template, drawn as it prints (field references shown as written).
class DesignObjectItem : public QGraphicsItem {
public:
    // Caches the object's size in scene pixels; the key must name an existing object, as o is used
    // unchecked.
    DesignObjectItem(ReportDesigner* designer, ObjectKey key) : designer_(designer), key_(key) {
        setFlags(ItemIsMovable | ItemIsSelectable);
        const ReportObject* o = designer->object(key);
        size_ = o->rect.size() * kPx;
    }
    const ObjectKey& key() const { return key_; }

    QRectF boundingRect() const override {
        // normalized() covers a line with a negative width or height; the kHandle margin on each
        // side keeps the handle, which sticks out past the corner, inside the repainted area.
        return QRectF(QPointF(0, 0), size_).normalized().adjusted(-kHandle, -kHandle, kHandle, kHandle);
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const ReportObject* o = designer_->object(key_);
        if (!o)
            return;
        const QRectF r(QPointF(0, 0), size_);
        const QImage* image = designer_->pictureFor(*o);
        // The object is painted with the same mm-to-pixel scale kPx that sized the item.
        paintReportObject(*painter, *o, r, kPx, o->text, image);
        painter->save();
        // A picture with neither a supplied nor an embedded image gets a dashed box with its name;
        // an unframed text gets a faint dotted outline so its extent stays visible.
        if (o->kind == ObjectKind::Picture && !image) {
            painter->setPen(QPen(Qt::darkGray, 0, Qt::DashLine));
            painter->drawRect(r.normalized());
            painter->drawText(r.normalized(), Qt::AlignCenter, QStringLiteral("Picture \"%1\"").arg(o->name));
        } else if (o->kind == ObjectKind::Text && !o->frame) {
            painter->setPen(QPen(QColor(200, 200, 200), 0, Qt::DotLine));
            painter->drawRect(r.normalized());
        }
        if (isSelected()) {
            painter->setPen(QPen(QColor(0, 90, 220), 0, Qt::DashLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(r.normalized().adjusted(-1, -1, 1, 1));
            painter->fillRect(handle(), QColor(0, 90, 220));
        }
        painter->restore();
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        pressedAt_ = pos();
        // A press within 2 px of the handle of a selected item starts a resize and is accepted
        // without the base handler, so the item does not also move.
        resizing_ = isSelected() && handle().adjusted(-2, -2, 2, 2).contains(event->pos());
        if (!resizing_)
            QGraphicsItem::mousePressEvent(event);
        else
            event->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override {
        if (!resizing_) {
            QGraphicsItem::mouseMoveEvent(event);
            return;
        }
        // prepareGeometryChange is needed because boundingRect follows size_, which changes below.
        prepareGeometryChange();
        const ReportObject* o = designer_->object(key_);
        QPointF corner = event->pos();
        if (o && o->kind != ObjectKind::Line)
            corner = QPointF(std::max(corner.x(), kPx), std::max(corner.y(), kPx));
        // event->pos() is item-local with the origin at the item's top-left, so the dragged corner
        // is the new size.
        size_ = QSizeF(corner.x(), corner.y());
        update();
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
        if (resizing_) {
            resizing_ = false;
            event->accept();
            // Converted back to millimetres, e.g. 200 × 80 px gives 50 × 20 mm; the designer then
            // rebuilds the scene.
            designer_->itemResized(key_, size_ / kPx);
            return;
        }
        QGraphicsItem::mouseReleaseEvent(event);
        // Only an actual move is reported, so a plain click that just selects the item leaves the
        // template unchanged.
        if (pos() != pressedAt_)
            designer_->itemDropped(key_, pos());
    }

private:
    QRectF handle() const {
        const QPointF corner(size_.width(), size_.height());
        // A kHandle-pixel square centred on the bottom-right corner given by size_.
        return QRectF(corner - QPointF(kHandle / 2, kHandle / 2), QSizeF(kHandle, kHandle));
    }

    ReportDesigner* designer_;
    ObjectKey key_;
    QSizeF size_;
    QPointF pressedAt_;
    bool resizing_ = false;
};

// A null data pointer is replaced by an empty ReportData, so data_ is used later without a null
// check.
ReportDesigner::ReportDesigner(const QString& templatePath, std::shared_ptr<const ReportData> data,
                               std::map<QString, QImage> pictures, QWidget* parent)
    : QMainWindow(parent), path_(templatePath),
      data_(data ? std::move(data) : std::make_shared<const ReportData>()), pictures_(std::move(pictures)) {
    setObjectName("frm_designer");
    // Every file prompt in the designer calls openFile_ or saveFile_ rather than QFileDialog
    // directly.
    openFile_ = [this](const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, {}, filter);
    };
    saveFile_ = [this](const QString& title, const QString& filter) {
        return QFileDialog::getSaveFileName(this, title, {}, filter);
    };

    scene_ = new QGraphicsScene(this);
    view_ = new QGraphicsView(scene_);
    view_->setObjectName("gv_bands");
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view_->setBackgroundBrush(QColor(225, 225, 225));
    view_->setDragMode(QGraphicsView::NoDrag);
    // During a rebuild the selection is set from selected_, so the handler returns early;
    // otherwise the first selected item becomes the selection and its band the current one. Only
    // DesignObjectItems are made selectable, which the static cast relies on.
    connect(scene_, &QGraphicsScene::selectionChanged, this, [this] {
        if (loading_)
            return;
        const auto items = scene_->selectedItems();
        std::optional<ObjectKey> key;
        if (!items.isEmpty())
            key = static_cast<DesignObjectItem*>(items.front())->key();
        selected_ = key;
        if (key)
            band_ = key->band;
        loadPanel();
    });

    fields_ = new QListWidget;
    fields_->setObjectName("lst_fields");
    fields_->setToolTip("Double-click a field to put it into the selected text");
    for (const QString& c : data_->columns())
        fields_->addItem(c);
    // The built-in fields follow the data's columns in one list; a double-click on either kind
    // inserts the name in brackets.
    for (const char* own : {"PAGE", "PAGES", "DATE", "TIME", "LINE", "COUNT", "SAMPLES"})
        fields_->addItem(QLatin1String(own));
    connect(fields_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { insertField(item->text()); });
    auto* fieldsBox = new QWidget;
    auto* fieldsLayout = new QVBoxLayout(fieldsBox);
    fieldsLayout->setContentsMargins(2, 2, 2, 2);
    fieldsLayout->addWidget(new QLabel(kFieldsCaption));
    fieldsLayout->addWidget(fields_);

    buildPanel();
    auto* panelScroll = new QScrollArea;
    panelScroll->setWidget(panel_);
    panelScroll->setWidgetResizable(true);
    panelScroll->setMinimumWidth(280);

    auto* splitter = new QSplitter;
    splitter->addWidget(fieldsBox);
    splitter->addWidget(view_);
    splitter->addWidget(panelScroll);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({170, 700, 300});
    setCentralWidget(splitter);
    buildActions();
    statusBar()->showMessage(QStringLiteral("Template: %1").arg(path_));

    // A template that fails to load still opens the designer, with a warning and the report the
    // load returned.
    const TemplateLoad load = readTemplateFile(path_);
    if (!load.ok())
        suite::showMessage(templateErrorMessage(path_, load.error).toStdString(), "Error",
                           suite::MessageIcon::Warning);
    setTemplate(load.report);
    resize(1250, 850);
}

ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::setRecords(std::shared_ptr<const ReportData> data, std::map<QString, QImage> pictures) {
    data_ = data ? std::move(data) : std::make_shared<const ReportData>();
    pictures_ = std::move(pictures);
    rebuildScene();
}

void ReportDesigner::buildActions() {
    QToolBar* bar = addToolBar("Designer");
    bar->setObjectName("tlb_designer");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // `slot` is any callable or member pointer that connect accepts with this as context; an empty
    // key sequence leaves the action without a shortcut.
    auto add = [&](const char* name, const QString& text, const char* icon, auto slot,
                   QKeySequence key = {}) {
        QAction* a = bar->addAction(suite::icon(icon), text);
        a->setObjectName(name);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("act_open", "Open...", "document-open", [this] {
        const QString file = openFile_("Open report template", "Report template (*.rmf)|*.rmf");
        if (!file.isEmpty())
            open(file);
    });
    add(
        "act_save", "Save", "document-save", [this] { save(); }, QKeySequence::Save);
    add("act_saveas", "Save as...", "document-save-as", [this] {
        QString file = saveFile_("Save report template", "Report template (*.rmf)|*.rmf");
        if (file.isEmpty())
            return;
        // A name without the .rmf extension, in any case, gets it appended, e.g. "run1" becomes
        // "run1.rmf".
        if (!file.endsWith(QStringLiteral(".rmf"), Qt::CaseInsensitive))
            file += QStringLiteral(".rmf");
        saveAs(file);
    });
    bar->addSeparator();
    add("act_addtext", "Text", "draw-text", [this] { addObject(ObjectKind::Text); });
    add("act_addpicture", "Picture", "draw-picture", [this] { addObject(ObjectKind::Picture); });
    add("act_addline", "Line", "draw-line", [this] { addObject(ObjectKind::Line); });
    add("act_addrect", "Rectangle", "draw-rect", [this] { addObject(ObjectKind::Rect); });
    add("act_delete", "Delete", "delete", &ReportDesigner::deleteSelected, QKeySequence::Delete);
    bar->addSeparator();
    add("act_pagesetup", "Page...", "page-setup", &ReportDesigner::onPageSetup);
    add("act_preview", "Preview", "preview", [this] { showPreview(); });
    bar->addSeparator();
    add("act_close", "Close", "close", &QWidget::close);
}

void ReportDesigner::buildPanel() {
    panel_ = new QWidget;
    panel_->setObjectName("pnl_properties");
    auto* outer = new QVBoxLayout(panel_);

    auto* bandBox = new QWidget;
    auto* bandForm = new QFormLayout(bandBox);
    currentBandCombo_ = new QComboBox;
    currentBandCombo_->setObjectName("cmb_currentband");
    // Each entry carries its BandKind as int data, which the activated handler reads back.
    for (BandKind k : kAllBandKinds)
        currentBandCombo_->addItem(bandKindTitle(k), int(k));
    // currentBand uses band_ only when nothing is selected, so with an object selected loadPanel
    // puts the combo back on that object's band.
    connect(currentBandCombo_, &QComboBox::activated, this, [this](int i) {
        band_ = BandKind(currentBandCombo_->itemData(i).toInt());
        loadPanel();
    });
    bandHeight_ = new QDoubleSpinBox;
    bandHeight_->setObjectName("spn_bandheight");
    bandHeight_->setRange(0, 1000);
    bandHeight_->setDecimals(1);
    bandHeight_->setSingleStep(TemplateEditor::kGrid);
    bandHeight_->setSuffix(" mm");
    // onBandHeight ignores changes while loading_ is set, so filling this box from loadPanel
    // changes no band.
    connect(bandHeight_, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::onBandHeight);
    auto* bandButtons = new QHBoxLayout;
    auto* addBand = new QPushButton("Add band");
    addBand->setObjectName("btn_addband");
    connect(addBand, &QPushButton::clicked, this, &ReportDesigner::onAddBand);
    auto* removeBand = new QPushButton("Remove band");
    removeBand->setObjectName("btn_removeband");
    connect(removeBand, &QPushButton::clicked, this, &ReportDesigner::onRemoveBand);
    bandButtons->addWidget(addBand);
    bandButtons->addWidget(removeBand);
    bandForm->addRow("Band:", currentBandCombo_);
    bandForm->addRow("Height:", bandHeight_);
    bandForm->addRow(bandButtons);
    outer->addWidget(bandBox);

    auto* objectBox = new QWidget;
    objectBox->setObjectName("pnl_object");
    auto* form = new QFormLayout(objectBox);
    // Each position and size box feeds applyPanel, which ignores changes made while loading_ is
    // set.
    auto spin = [this](const char* name, double max) {
        auto* s = new QDoubleSpinBox;
        s->setObjectName(name);
        s->setRange(0, max);
        s->setDecimals(1);
        s->setSingleStep(TemplateEditor::kGrid);
        s->setSuffix(" mm");
        connect(s, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyPanel);
        return s;
    };
    auto check = [this](const char* name, const QString& text) {
        auto* c = new QCheckBox(text);
        c->setObjectName(name);
        connect(c, &QCheckBox::toggled, this, &ReportDesigner::applyPanel);
        return c;
    };
    bandCombo_ = new QComboBox;
    bandCombo_->setObjectName("cmb_band");
    for (BandKind k : kAllBandKinds)
        bandCombo_->addItem(bandKindTitle(k), int(k));
    // Moving to another band keeps the object's position in millimetres; moveSelected takes the
    // new key from moveTo, as the object's index changes with its band.
    connect(bandCombo_, &QComboBox::activated, this, [this](int i) {
        if (!selected_ || loading_)
            return;
        const ReportObject* o = editor_.object(*selected_);
        moveSelected(BandKind(bandCombo_->itemData(i).toInt()), o->rect.topLeft());
    });
    name_ = new QLineEdit;
    name_->setObjectName("edt_name");
    connect(name_, &QLineEdit::textEdited, this, &ReportDesigner::applyPanel);
    x_ = spin("spn_x", 2000);
    y_ = spin("spn_y", 2000);
    w_ = spin("spn_width", 2000);
    h_ = spin("spn_height", 2000);
    text_ = new QPlainTextEdit;
    text_->setObjectName("edt_text");
    text_->setMaximumHeight(90);
    connect(text_, &QPlainTextEdit::textChanged, this, &ReportDesigner::applyPanel);
    fontFamily_ = new QFontComboBox;
    fontFamily_->setObjectName("cmb_font");
    connect(fontFamily_, &QFontComboBox::currentFontChanged, this, &ReportDesigner::applyPanel);
    fontSize_ = new QDoubleSpinBox;
    fontSize_->setObjectName("spn_fontsize");
    fontSize_->setRange(1, 200);
    fontSize_->setDecimals(1);
    fontSize_->setSuffix(" pt");
    connect(fontSize_, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyPanel);
    bold_ = check("chk_bold", "Bold");
    italic_ = check("chk_italic", "Italic");
    underline_ = check("chk_underline", "Underline");
    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(bold_);
    styleRow->addWidget(italic_);
    styleRow->addWidget(underline_);
    align_ = new QComboBox;
    align_->setObjectName("cmb_align");
    align_->addItems({"Left", "Center", "Right"});
    connect(align_, &QComboBox::activated, this, &ReportDesigner::applyPanel);
    valign_ = new QComboBox;
    valign_->setObjectName("cmb_valign");
    valign_->addItems({"Top", "Middle", "Bottom"});
    connect(valign_, &QComboBox::activated, this, &ReportDesigner::applyPanel);
    wrap_ = check("chk_wrap", "Word wrap");
    frame_ = check("chk_frame", "Frame");
    format_ = new QLineEdit;
    format_->setObjectName("edt_format");
    format_->setPlaceholderText("0.000  or  yyyy-MM-dd hh:mm");
    connect(format_, &QLineEdit::textEdited, this, &ReportDesigner::applyPanel);
    color_ = new QPushButton;
    color_->setObjectName("btn_color");
    connect(color_, &QPushButton::clicked, this, [this] {
        // The chosen colour is kept in colorValue_ and written to the object by applyPanel; a
        // cancelled dialog gives an invalid colour and changes nothing.
        const QColor c = QColorDialog::getColor(colorValue_, this, "Colour", QColorDialog::ShowAlphaChannel);
        if (c.isValid()) {
            colorValue_ = c;
            applyPanel();
        }
    });
    pen_ = new QDoubleSpinBox;
    pen_->setObjectName("spn_pen");
    pen_->setRange(0, 10);
    pen_->setDecimals(2);
    pen_->setSingleStep(0.1);
    pen_->setSuffix(" mm");
    connect(pen_, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyPanel);
    filled_ = check("chk_fill", "Filled");
    fill_ = new QPushButton;
    fill_->setObjectName("btn_fill");
    connect(fill_, &QPushButton::clicked, this, [this] {
        // The dialog starts from light grey when no fill is set; choosing a colour also ticks
        // Filled.
        const QColor c = QColorDialog::getColor(fillValue_.isValid() ? fillValue_ : QColor(Qt::lightGray),
                                                this, "Fill colour", QColorDialog::ShowAlphaChannel);
        if (c.isValid()) {
            fillValue_ = c;
            filled_->setChecked(true);
            applyPanel();
        }
    });
    image_ = new QPushButton("Load image...");
    image_->setObjectName("btn_image");
    connect(image_, &QPushButton::clicked, this, [this] {
        if (!selected_)
            return;
        const QString file =
            openFile_("Load picture", "Images (*.png *.jpg *.jpeg *.bmp)|*.png *.jpg *.jpeg *.bmp");
        if (file.isEmpty())
            return;
        QImage image(file);
        if (image.isNull()) {
            suite::showMessage("The file holds no image that can be read.", "Error",
                               suite::MessageIcon::Warning);
            return;
        }
        // The file is re-encoded as PNG bytes and stored in the object, whatever format it was
        // read in.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The object is copied, changed and written back through editor_.update, and the scene is
        // rebuilt to show the new picture.
        ReportObject o = *editor_.object(*selected_);
        o.image = png;
        editor_.update(*selected_, o);
        rebuildScene();
    });
    clearImage_ = new QPushButton("No image");
    clearImage_->setObjectName("btn_clearimage");
    connect(clearImage_, &QPushButton::clicked, this, [this] {
        if (!selected_)
            return;
        // Clearing the bytes makes pictureFor fall back to a picture supplied by name, or to none.
        ReportObject o = *editor_.object(*selected_);
        o.image.clear();
        editor_.update(*selected_, o);
        rebuildScene();
    });
    keepAspect_ = check("chk_keepaspect", "Keep proportions");
    auto* imageRow = new QHBoxLayout;
    imageRow->addWidget(image_);
    imageRow->addWidget(clearImage_);

    form->addRow("Band:", bandCombo_);
    form->addRow("Name:", name_);
    form->addRow("Left:", x_);
    form->addRow("Top:", y_);
    form->addRow("Width:", w_);
    form->addRow("Height:", h_);
    form->addRow("Text:", text_);
    form->addRow("Font:", fontFamily_);
    form->addRow("Size:", fontSize_);
    form->addRow(styleRow);
    form->addRow("Align:", align_);
    form->addRow("Vertical:", valign_);
    form->addRow(wrap_);
    form->addRow(frame_);
    form->addRow("Format:", format_);
    form->addRow("Colour:", color_);
    form->addRow("Line width:", pen_);
    form->addRow(filled_, fill_);
    form->addRow("Image:", imageRow);
    form->addRow(keepAspect_);
    outer->addWidget(objectBox);
    outer->addStretch(1);
}

// Selection and band choice are cleared first, since keys of the old template need not exist in
// the new one.
void ReportDesigner::setTemplate(ReportTemplate report) {
    editor_ = TemplateEditor(std::move(report));
    selected_.reset();
    band_.reset();
    rebuildScene();
    updateTitle();
}

// Each band's area starts one caption height down; earlier bands add their caption, height times
// kPx and the gap. E.g. bands of 20 mm and 30 mm start at 18 and 18 + 80 + 6 + 18 = 122. A kind
// not in the template gets the position below the last band.
double ReportDesigner::bandTop(BandKind kind) const {
    double y = 0;
    for (const ReportBand& b : editor_.report().bands) {
        y += kCaption;
        if (b.kind == kind)
            return y;
        y += b.height * kPx + kBandGap;
    }
    return y + kCaption;
}

QPointF ReportDesigner::scenePoint(BandKind band, QPointF mm) const {
    return QPointF(mm.x() * kPx, bandTop(band) + mm.y() * kPx);
}

void ReportDesigner::rebuildScene() {
    loading_ = true;
    scene_->clear();
    // contentWidth, in millimetres, gives every band the same width.
    const double width = editor_.contentWidth() * kPx;
    DesignObjectItem* selectedItem = nullptr;
    for (const ReportBand& b : editor_.report().bands) {
        const double top = bandTop(b.kind);
        auto* caption =
            scene_->addSimpleText(QStringLiteral("%1  (%2 mm)").arg(bandKindTitle(b.kind)).arg(b.height));
        caption->setPos(0, top - kCaption + 2);
        // A band of zero height still gets a 1-pixel area so it can be clicked.
        scene_->addItem(
            new DesignBandItem(this, b.kind, QRectF(0, top, width, std::max(1.0, b.height * kPx))));
        // Items are matched to the selection by key, which is rebuilt after each edit along with
        // the items.
        for (int i = 0; i < int(b.objects.size()); ++i) {
            const ObjectKey key{b.kind, i};
            auto* item = new DesignObjectItem(this, key);
            item->setPos(scenePoint(b.kind, b.objects[std::size_t(i)].rect.topLeft()));
            scene_->addItem(item);
            if (selected_ && *selected_ == key)
                selectedItem = item;
        }
    }
    // The scene covers all items with a margin, and at least the full band width and 100 pixels of
    // height.
    scene_->setSceneRect(
        scene_->itemsBoundingRect().adjusted(-10, -10, 40, 40).united(QRectF(0, 0, width + 20, 100)));
    // A selected key with no item left is dropped; setSelected runs while loading_ is set, so the
    // selectionChanged handler leaves selected_ alone.
    if (selectedItem)
        selectedItem->setSelected(true);
    else
        selected_.reset();
    loading_ = false;
    // loadPanel runs after loading_ is cleared so the panel reflects the rebuilt state; it sets
    // loading_ again while filling.
    loadPanel();
}

// The selected object's band comes first, then the band last picked, then Detail.
BandKind ReportDesigner::currentBand() const {
    if (selected_)
        return selected_->band;
    if (band_)
        return *band_;
    return BandKind::Detail;
}

// A key that names no object becomes no selection before the rebuild.
void ReportDesigner::select(std::optional<ObjectKey> key) {
    if (key && !editor_.object(*key))
        key.reset();
    selected_ = key;
    if (key)
        band_ = key->band;
    rebuildScene();
}

ObjectKey ReportDesigner::addObject(ObjectKind kind) {
    // The new object goes into the band given by currentBand and is selected, which rebuilds the
    // scene.
    const ObjectKey key = editor_.add(currentBand(), kind);
    updateTitle();
    select(key);
    return key;
}

void ReportDesigner::deleteSelected() {
    if (!selected_)
        return;
    editor_.remove(*selected_);
    // The selection is dropped before the rebuild, as the removed key names nothing.
    selected_.reset();
    updateTitle();
    rebuildScene();
}

void ReportDesigner::moveSelected(BandKind band, QPointF at) {
    if (!selected_)
        return;
    const ObjectKey key = editor_.moveTo(*selected_, band, at);
    updateTitle();
    select(key);
}

// A selected text object gets the reference at the text cursor; otherwise a new text object
// holding only the reference goes into the current band. E.g. field COUNT gives "[COUNT]".
void ReportDesigner::insertField(const QString& reference) {
    const QString field = u'[' + reference + u']';
    if (selected_ && editor_.object(*selected_)->kind == ObjectKind::Text) {
        text_->insertPlainText(field); // applyPanel follows from textChanged
        return;
    }
    const ObjectKey key = editor_.add(currentBand(), ObjectKind::Text);
    ReportObject o = *editor_.object(key);
    o.text = field;
    editor_.update(key, o);
    updateTitle();
    select(key);
}

void ReportDesigner::itemDropped(const ObjectKey& key, QPointF sceneTopLeft) {
    // The band whose caption or area the object's top edge is in takes it (bands run down the scene).
    const auto& bands = editor_.report().bands;
    if (bands.empty())
        return;
    // The last band whose caption top is at or above the object's top edge wins, and the first
    // band takes anything above it. E.g. with bands starting at 18 and 122, a top edge at y = 100
    // is above 104 and lands in the first band at (100 - 18) / 4 = 20.5 mm.
    BandKind target = bands.front().kind;
    for (const ReportBand& b : bands)
        if (bandTop(b.kind) - kCaption <= sceneTopLeft.y() + 1e-6)
            target = b.kind;
    const QPointF mm(sceneTopLeft.x() / kPx, (sceneTopLeft.y() - bandTop(target)) / kPx);
    const ObjectKey moved = editor_.moveTo(key, target, mm);
    selected_ = moved;
    band_ = moved.band;
    updateTitle();
    // The item is still inside its own mouse handler: rebuild once it has returned.
    QTimer::singleShot(0, this, &ReportDesigner::rebuildScene);
}

void ReportDesigner::itemResized(const ObjectKey& key, QSizeF sizeMm) {
    editor_.resize(key, sizeMm);
    // The rebuild is deferred for the same reason as in itemDropped, since this is also called
    // from the item's mouse handler.
    selected_ = key;
    updateTitle();
    QTimer::singleShot(0, this, &ReportDesigner::rebuildScene);
}

// The chosen band is kept; a selected object is deselected so currentBand falls back to band_.
void ReportDesigner::bandClicked(BandKind band) {
    band_ = band;
    if (selected_) {
        selected_.reset();
        scene_->clearSelection();
    }
    loadPanel();
}

// A picture supplied by name in pictures_ comes before the image embedded in the template.
// Embedded bytes are decoded once and cached in decoded_ under the bytes themselves, so repaints
// do not decode again; bytes that do not decode are cached as a null image and give nullptr.
const QImage* ReportDesigner::pictureFor(const ReportObject& o) const {
    if (o.kind != ObjectKind::Picture)
        return nullptr;
    if (const auto it = pictures_.find(o.name); it != pictures_.end() && !it->second.isNull())
        return &it->second;
    if (o.image.isEmpty())
        return nullptr;
    auto it = decoded_.find(o.image);
    if (it == decoded_.end())
        it = decoded_.emplace(o.image, QImage::fromData(o.image)).first;
    return it->second.isNull() ? nullptr : &it->second;
}

void ReportDesigner::loadPanel() {
    // The previous loading_ is restored at the end, so a caller that has set it keeps it set.
    const bool wasLoading = loading_;
    loading_ = true;
    const BandKind band = currentBand();
    currentBandCombo_->setCurrentIndex(currentBandCombo_->findData(int(band)));
    const ReportBand* b = editor_.report().band(band);
    bandHeight_->setEnabled(b != nullptr);
    bandHeight_->setValue(b ? b->height : 0);

    const ReportObject* o = selected_ ? editor_.object(*selected_) : nullptr;
    // The object box is disabled when nothing is selected; the band controls above it stay usable.
    panel_->findChild<QWidget*>("pnl_object")->setEnabled(o != nullptr);
    if (o) {
        const bool text = o->kind == ObjectKind::Text;
        bandCombo_->setCurrentIndex(bandCombo_->findData(int(selected_->band)));
        name_->setText(o->name);
        x_->setValue(o->rect.x());
        y_->setValue(o->rect.y());
        w_->setValue(o->rect.width());
        h_->setValue(o->rect.height());
        // Each keystroke runs through applyPanel and a rebuild back here; setting the same text
        // again would reset the text cursor while the user types.
        if (text_->toPlainText() != o->text)
            text_->setPlainText(o->text);
        fontFamily_->setCurrentFont(QFont(o->font.family));
        shownFamily_ =
            fontFamily_->currentFont().family(); // may be a substitute ("Arial" -> its metric twin)
        fontSize_->setValue(o->font.size);
        bold_->setChecked(o->font.bold);
        italic_->setChecked(o->font.italic);
        underline_->setChecked(o->font.underline);
        align_->setCurrentIndex(int(o->align));
        valign_->setCurrentIndex(int(o->valign));
        wrap_->setChecked(o->wrap);
        frame_->setChecked(o->frame);
        format_->setText(o->format);
        colorValue_ = o->color;
        fillValue_ = o->fill;
        filled_->setChecked(o->fill.isValid());
        pen_->setValue(o->penWidth);
        keepAspect_->setChecked(o->keepAspect);
        // Only text objects use the text and font boxes; pen and colour serve all kinds but
        // pictures, fill only rectangles, and the image controls only pictures.
        for (QWidget* w : std::initializer_list<QWidget*>{text_, fontFamily_, fontSize_, bold_, italic_,
                                                          underline_, align_, valign_, wrap_, format_})
            w->setEnabled(text);
        frame_->setEnabled(text);
        filled_->setEnabled(o->kind == ObjectKind::Rect);
        fill_->setEnabled(o->kind == ObjectKind::Rect);
        pen_->setEnabled(o->kind != ObjectKind::Picture);
        color_->setEnabled(o->kind != ObjectKind::Picture);
        image_->setEnabled(o->kind == ObjectKind::Picture);
        clearImage_->setEnabled(o->kind == ObjectKind::Picture && !o->image.isEmpty());
        keepAspect_->setEnabled(o->kind == ObjectKind::Picture);
    } else if (!text_->toPlainText().isEmpty()) {
        text_->clear();
    }
    // The colour buttons show the last colours loaded or picked, even with nothing selected.
    color_->setStyleSheet(QStringLiteral("background: %1").arg(colorValue_.name()));
    fill_->setStyleSheet(fillValue_.isValid() ? QStringLiteral("background: %1").arg(fillValue_.name())
                                              : QString());
    loading_ = wasLoading;
}

void ReportDesigner::applyPanel() {
    // Every panel widget lands here; loading_ keeps the values loadPanel is still writing into the
    // widgets from being stored in the object.
    if (loading_ || !selected_)
        return;
    const ReportObject* current = editor_.object(*selected_);
    if (!current)
        return;
    // The whole object is rebuilt from the panel, so a field left unchanged is stored again with
    // its shown value.
    ReportObject o = *current;
    o.name = name_->text();
    o.rect = QRectF(x_->value(), y_->value(), w_->value(), h_->value());
    if (o.kind == ObjectKind::Text) {
        o.text = text_->toPlainText();
        if (fontFamily_->currentFont().family() != shownFamily_) // only a family the user picked replaces it
            o.font.family = fontFamily_->currentFont().family();
        o.font.size = fontSize_->value();
        o.font.bold = bold_->isChecked();
        o.font.italic = italic_->isChecked();
        o.font.underline = underline_->isChecked();
        o.align = HAlign(align_->currentIndex());
        o.valign = VAlign(valign_->currentIndex());
        o.wrap = wrap_->isChecked();
        o.frame = frame_->isChecked();
        o.format = format_->text();
    }
    o.color = colorValue_;
    o.penWidth = pen_->value();
    // Filled without a chosen colour uses light grey; unticked stores an invalid QColor, which
    // loadPanel reads as no fill.
    o.fill = filled_->isChecked() ? (fillValue_.isValid() ? fillValue_ : QColor(Qt::lightGray)) : QColor();
    o.keepAspect = keepAspect_->isChecked();
    // The old rect is copied before update, as current points into the editor's data.
    const QRectF before = current->rect;
    editor_.update(*selected_, o);
    updateTitle();
    const ReportObject* after = editor_.object(*selected_);
    if (after->rect != before)
        rebuildScene(); // geometry goes through the grid and the band's bounds
    else
        for (QGraphicsItem* item : scene_->selectedItems())
            item->update();
    // Only the button colours are refreshed, so the widget the user is editing keeps its state.
    loading_ = true;
    color_->setStyleSheet(QStringLiteral("background: %1").arg(colorValue_.name()));
    fill_->setStyleSheet(o.fill.isValid() ? QStringLiteral("background: %1").arg(o.fill.name()) : QString());
    loading_ = false;
}

void ReportDesigner::onBandHeight(double height) {
    if (loading_)
        return;
    // The height goes to currentBand, the selected object's band or the one last picked.
    editor_.setBandHeight(currentBand(), height);
    updateTitle();
    rebuildScene();
}

void ReportDesigner::onAddBand() {
    // The kind comes from the Band combo rather than currentBand, so a kind not yet in the
    // template can be added.
    const BandKind band = BandKind(currentBandCombo_->currentData().toInt());
    editor_.addBand(band);
    band_ = band;
    updateTitle();
    rebuildScene();
}

void ReportDesigner::onRemoveBand() {
    const BandKind band = BandKind(currentBandCombo_->currentData().toInt());
    // Nothing is asked when the template has no band of that kind.
    if (!editor_.report().band(band))
        return;
    if (suite::showMessage(
            QStringLiteral("Remove the band \"%1\" with its objects?").arg(bandKindTitle(band)).toStdString(),
            "Note", suite::MessageIcon::Question, suite::MessageButtons::YesNo) != suite::MessageAnswer::Yes)
        return;
    // A selection inside the band is dropped with it.
    if (selected_ && selected_->band == band)
        selected_.reset();
    editor_.removeBand(band);
    updateTitle();
    rebuildScene();
}

// Minimum margins are cleared so the template's margins reach the dialog unchanged; setPage
// refuses margins that leave no room, and the title and scene are refreshed either way.
void ReportDesigner::onPageSetup() {
    const PageSetup page = editor_.report().page;
    QPrinter printer(QPrinter::HighResolution);
    QPageLayout layout = pageLayoutOf(page);
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(QMarginsF(page.left, page.top, page.right, page.bottom));
    printer.setPageLayout(layout);
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!editor_.setPage(pageSetupOf(printer.pageLayout())))
        suite::showMessage("The margins leave no room on the page.", "Error", suite::MessageIcon::Warning);
    updateTitle();
    rebuildScene();
}

// E.g. "Print format definition - tensile.rmf *" while there are unsaved changes.
void ReportDesigner::updateTitle() {
    setWindowTitle(
        QStringLiteral("Print format definition - %1%2")
            .arg(QFileInfo(path_).fileName(), editor_.modified() ? QStringLiteral(" *") : QString()));
}

// A failed load warns and leaves the current template and path as they were.
bool ReportDesigner::open(const QString& path) {
    const TemplateLoad load = readTemplateFile(path);
    if (!load.ok()) {
        suite::showMessage(templateErrorMessage(path, load.error).toStdString(), "Error",
                           suite::MessageIcon::Warning);
        return false;
    }
    path_ = path;
    setTemplate(load.report);
    statusBar()->showMessage(QStringLiteral("Template: %1").arg(path_));
    return true;
}

// Writes to path_, the file last opened or saved.
bool ReportDesigner::save() {
    return saveAs(path_);
}

// path_ changes only when the write succeeds; markSaved clears the modified flag that puts " *" in
// the title.
bool ReportDesigner::saveAs(const QString& path) {
    const QString error = writeTemplateFile(editor_.report(), path);
    if (!error.isEmpty()) {
        suite::showMessage(
            QStringLiteral("The report template %1 could not be saved: %2").arg(path, error).toStdString(),
            "Error", suite::MessageIcon::Error);
        return false;
    }
    path_ = path;
    editor_.markSaved();
    updateTitle();
    statusBar()->showMessage(QStringLiteral("Saved %1").arg(path_));
    return true;
}

// A preview already open is closed first; the new one gets a copy of the template as it is now, so
// later edits do not reach it, and WA_DeleteOnClose frees it when closed.
ReportPreview* ReportDesigner::showPreview() {
    if (preview_)
        preview_->close();
    auto* preview =
        new ReportPreview(std::make_shared<const ReportTemplate>(editor_.report()), data_, pictures_, this);
    preview->setWindowFlag(Qt::Window);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    preview_ = preview;
    return preview;
}

// Cancel, or Yes with a failed save, keeps the window open; No closes it without saving.
void ReportDesigner::closeEvent(QCloseEvent* event) {
    if (editor_.modified()) {
        const auto answer =
            suite::showMessage("Save the changes to the report template?", "Note",
                               suite::MessageIcon::Question, suite::MessageButtons::YesNoCancel);
        if (answer == suite::MessageAnswer::Cancel || (answer == suite::MessageAnswer::Yes && !save())) {
            event->ignore();
            return;
        }
    }
    if (preview_)
        preview_->close();
    event->accept();
}

} // namespace fenmark
