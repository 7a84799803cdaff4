/*
 * Edits a ReportTemplate held by value. Objects are addressed by ObjectKey, a band kind plus an
 * index in that band, and can be added, moved, resized, updated and removed; bands and the page
 * can also be changed. Each geometry change passes through keptInside, which snaps to the kGrid
 * grid and keeps the box inside the content width and the band height. Changes that alter the
 * template set modified_.
 */
#include "fenmark/report/template_editor.h"

#include <algorithm>
#include <cmath>

#include <QSet>

namespace fenmark {
namespace {

constexpr double kMinSize = 1; // mm: a text or picture box smaller than this cannot be picked again

// Lines are 0 high, so a new line is horizontal.
QSizeF defaultSize(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Text:
        return {40, 6};
    case ObjectKind::Picture:
        return {60, 40};
    case ObjectKind::Line:
        return {40, 0};
    case ObjectKind::Rect:
        return {30, 10};
    }
    return {};
}

} // namespace

TemplateEditor::TemplateEditor(ReportTemplate report) : report_(std::move(report)) {}

double TemplateEditor::snap(double mm) {
    // Rounds to the nearest multiple of kGrid; an exact half rounds away from zero.
    return std::round(mm / kGrid) * kGrid;
}

const ReportObject* TemplateEditor::object(const ObjectKey& key) const {
    const ReportBand* band = report_.band(key.band);
    // A missing band, a negative index or an index past the end gives null.
    if (!band || key.index < 0 || key.index >= int(band->objects.size()))
        return nullptr;
    return &band->objects[std::size_t(key.index)];
}

ReportObject* TemplateEditor::find(const ObjectKey& key) {
    return const_cast<ReportObject*>(std::as_const(*this).object(key));
}

QRectF TemplateEditor::keptInside(QRectF r, ObjectKind kind, double bandHeight) const {
    const double width = contentWidth();
    const double minSize = kind == ObjectKind::Line ? 0 : kMinSize;
    // Width and height are snapped and then clamped between the minimum size (0 for lines, 1 mm
    // otherwise) and the snapped content width or band height. The std::max keeps clamp's lower
    // bound from exceeding its upper bound when the band is smaller than the minimum.
    r.setWidth(std::clamp(snap(r.width()), minSize, std::max(minSize, snap(width))));
    r.setHeight(std::clamp(snap(r.height()), minSize, std::max(minSize, snap(bandHeight))));
    // The position is clamped after the size, so a box cut to the full band height ends up with
    // its top at 0.
    r.moveLeft(std::clamp(snap(r.x()), 0.0, std::max(0.0, width - r.width())));
    r.moveTop(std::clamp(snap(r.y()), 0.0, std::max(0.0, bandHeight - r.height())));
    return r;
}

QString TemplateEditor::uniqueName(ObjectKind kind) const {
    static const char* const prefixes[] = {"Text", "Picture", "Line", "Rect"};
    QSet<QString> taken;
    for (const ReportBand& b : report_.bands)
        for (const ReportObject& o : b.objects)
            taken.insert(o.name);
    // Picks the smallest unused number for that kind's prefix across all bands. For example, with
    // Text1 and Text3 taken, the result is Text2. prefixes is indexed in ObjectKind order.
    for (int n = 1;; ++n) {
        const QString name = QLatin1String(prefixes[int(kind)]) + QString::number(n);
        if (!taken.contains(name))
            return name;
    }
}

ObjectKey TemplateEditor::add(BandKind kind, ObjectKind objectKind, QPointF at) {
    // The band is created if missing, and grown to fit the object's default height.
    ReportBand& band = report_.ensureBand(kind);
    ReportObject o;
    o.kind = objectKind;
    o.name = uniqueName(objectKind);
    if (objectKind == ObjectKind::Text)
        o.text = QStringLiteral("Text");
    const QSizeF size = defaultSize(objectKind);
    if (band.height < size.height())
        band.height = snap(size.height());
    o.rect = keptInside(QRectF(at, size), objectKind, band.height);
    band.objects.push_back(std::move(o));
    modified_ = true;
    // The new object is last, so its key is the band's final index.
    return {kind, int(band.objects.size()) - 1};
}

void TemplateEditor::remove(const ObjectKey& key) {
    if (!object(key))
        return;
    auto& objects = report_.band(key.band)->objects;
    // Later objects in the band shift down by one, so keys held for them now point one place too
    // far.
    objects.erase(objects.begin() + key.index);
    modified_ = true;
}

ObjectKey TemplateEditor::moveTo(const ObjectKey& key, BandKind band, QPointF at) {
    const ReportObject* current = object(key);
    if (!current)
        return key;
    // The object is copied before ensureBand runs, because inserting a band can move the band list
    // and leave current dangling.
    ReportObject moved = *current;
    ReportBand& target = report_.ensureBand(band);
    moved.rect = keptInside(QRectF(at, moved.rect.size()), moved.kind, target.height);
    modified_ = true;
    if (band == key.band) {
        *find(key) = std::move(moved);
        return key;
    }
    remove(key);
    ReportBand& to = *report_.band(band); // the removal may not move bands, but re-find to be safe
    to.objects.push_back(std::move(moved));
    return {band, int(to.objects.size()) - 1};
}

void TemplateEditor::resize(const ObjectKey& key, QSizeF size) {
    ReportObject* o = find(key);
    if (!o)
        return;
    o->rect = keptInside(QRectF(o->rect.topLeft(), size), o->kind, report_.band(key.band)->height);
    modified_ = true;
}

void TemplateEditor::update(const ObjectKey& key, const ReportObject& changed) {
    ReportObject* o = find(key);
    // Setting an identical object does not mark the template modified.
    if (!o || *o == changed)
        return;
    *o = changed;
    // The object's rectangle is clamped using the new kind.
    o->rect = keptInside(changed.rect, o->kind, report_.band(key.band)->height);
    modified_ = true;
}

void TemplateEditor::setBandHeight(BandKind kind, double height) {
    ReportBand* band = report_.band(kind);
    if (!band)
        return;
    // The height is snapped, and a negative height becomes 0. The band's objects are then
    // re-clamped, which can shrink or move them.
    const double h = std::max(0.0, snap(height));
    if (h == band->height)
        return;
    band->height = h;
    for (ReportObject& o : band->objects)
        o.rect = keptInside(o.rect, o.kind, h);
    modified_ = true;
}

void TemplateEditor::addBand(BandKind kind) {
    if (report_.band(kind))
        return;
    report_.ensureBand(kind);
    modified_ = true;
}

void TemplateEditor::removeBand(BandKind kind) {
    const auto before = report_.bands.size();
    std::erase_if(report_.bands, [kind](const ReportBand& b) { return b.kind == kind; });
    // The template is marked modified only if a band was actually removed.
    modified_ = modified_ || report_.bands.size() != before;
}

bool TemplateEditor::setPage(const PageSetup& page) {
    // Rejects negative margins and pages with no room inside them, using the same rule the file
    // reader applies.
    if (page.left < 0 || page.right < 0 || page.top < 0 || page.bottom < 0 ||
        page.width - page.left - page.right <= 0 || page.height - page.top - page.bottom <= 0)
        return false;
    if (page == report_.page)
        return true;
    report_.page = page;
    for (ReportBand& band : report_.bands)
        for (ReportObject& o : band.objects)
            o.rect = keptInside(o.rect, o.kind, band.height);
    modified_ = true;
    return true;
}

} // namespace fenmark
