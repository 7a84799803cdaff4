#pragma once

#include "fenmark/report/report_template.h"

#include <optional>

#include <QPointF>
#include <QSizeF>

namespace fenmark {

// Which object of a template: its band and its place in the band's list.
struct ObjectKey {
    BandKind band = BandKind::Detail;
    int index = 0;
    friend bool operator==(const ObjectKey&, const ObjectKey&) = default;
};

// The edits the report designer makes to a template, without the window: objects are added with a
// default size and a unique name, moved (also into another band) and resized on a 0.5 mm grid and kept
// inside their band and the page's width.
class TemplateEditor {
public:
    static constexpr double kGrid = 0.5; // mm

    explicit TemplateEditor(ReportTemplate report = {});

    const ReportTemplate& report() const { return report_; }
    bool modified() const { return modified_; }
    void markSaved() { modified_ = false; }

    const ReportObject* object(const ObjectKey& key) const;
    // Adds an object to the band (created when missing) at `at` (mm in the band).
    ObjectKey add(BandKind band, ObjectKind kind, QPointF at = {});
    void remove(const ObjectKey& key);
    // Moves the object's top-left corner to `at` (mm in `band`); returns its new key.
    ObjectKey moveTo(const ObjectKey& key, BandKind band, QPointF at);
    void resize(const ObjectKey& key, QSizeF size);
    // Replaces everything but the place; the box is kept inside the band.
    void update(const ObjectKey& key, const ReportObject& object);

    void setBandHeight(BandKind band, double height);
    void addBand(BandKind band);
    void removeBand(BandKind band);
    // False when the margins leave no room.
    bool setPage(const PageSetup& page);

    // Width between the margins, where objects live.
    double contentWidth() const { return report_.page.width - report_.page.left - report_.page.right; }

    static double snap(double mm);

private:
    ReportObject* find(const ObjectKey& key);
    QRectF keptInside(QRectF rect, ObjectKind kind, double bandHeight) const;
    QString uniqueName(ObjectKind kind) const;

    ReportTemplate report_;
    bool modified_ = false;
};

} // namespace fenmark
