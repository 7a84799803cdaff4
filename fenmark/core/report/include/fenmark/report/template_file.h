#pragma once

#include "fenmark/report/report_template.h"

#include <QByteArray>
#include <QString>

namespace fenmark {

// What reading a template gave: the template, or an empty one and a message saying what is wrong.
struct TemplateLoad {
    ReportTemplate report;
    QString error; // empty when the file was read
    bool ok() const { return error.isEmpty(); }
};

// The file format version this program writes; files of later versions are read for what they hold.
constexpr int kTemplateVersion = 1;

// Bounds of a template that can be loaded: a report page holds dozens of objects, so a template with
// more, or with measures far beyond any page (in mm, as are the template's positions), is damaged or
// hostile and is refused with a message instead of filling the memory.
constexpr std::size_t kMostTemplateObjects = 5000;
constexpr double kLargestTemplateMeasure = 100000;
constexpr qint64 kLargestTemplateFile = qint64{16} * 1024 * 1024;

TemplateLoad readTemplate(const QByteArray& xml);
// A missing file gives an empty template and no error: the report then shows nothing of its own.
TemplateLoad readTemplateFile(const QString& path);
// What the user is told about a template that cannot be read.
QString templateErrorMessage(const QString& path, const QString& error);
QByteArray writeTemplate(const ReportTemplate& report);
// Writes the whole file or leaves the old one; returns the system's reason on failure.
QString writeTemplateFile(const ReportTemplate& report, const QString& path);

// The template installed beside the program when there is none: a one-page test report.
QByteArray defaultTemplateBytes();
// Writes the default template to `path` unless a file is there already; false if it could not.
bool installDefaultTemplate(const QString& path);

} // namespace fenmark
