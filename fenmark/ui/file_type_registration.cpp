/*
 * Writes the per-user files that tie a file extension to this program: a shared-mime-info package,
 * a hidden desktop entry, a 48×48 PNG icon and a default-application line in mimeapps.list, all
 * under dataHome. regfiletype writes them in that order, stops at the first failure and returns
 * its message; an empty result means every file was written. All the names come from the type: for
 * extension ".rmd" with no typeName, the type is rmd_auto_file, the MIME type is
 * application/x-rmd_auto_file, and the icon and file stem are fenmark-rmd_auto_file.
 * update-mime-database is then run on the mime folder when it can be found.
 */
#include "file_type_registration.h"

#include "suite/profile.h"

#include <fstream>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>

namespace fenmark {
namespace {

QString xmlEscaped(QString s) {
    return s.toHtmlEscaped();
}

// Desktop entry values: backslash, space and the field-code percent are escaped in Exec.
QString execQuoted(const QString& path) {
    QString q = path;
    // Backslash is doubled first, so the backslashes added for the other characters are not
    // doubled again; "/opt/a$b" becomes "/opt/a\$b" in quotes, and "%" becomes "%%" so it is not
    // taken as a field code.
    q.replace("\\", "\\\\").replace("\"", "\\\"").replace("`", "\\`").replace("$", "\\$").replace("%", "%%");
    return "\"" + q + "\"";
}

bool writeText(const std::filesystem::path& file, const QString& text, QString& error) {
    std::error_code ec;
    // A failure here is not reported on its own; it makes the stream fail, which the check below
    // catches.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text.toStdString();
    out.close();
    // Checked after close, so a failure to open, write or flush is caught.
    if (!out) {
        error = "Cannot write " + QString::fromStdString(file.string());
        return false;
    }
    return true;
}

} // namespace

QString mimeTypeFor(const QString& typeName) {
    return "application/x-" + typeName.toLower();
}

QString regfiletype(const FileTypeRegistration& r) {
    QString ext = r.extension;
    // Every dot is removed, so ".rmd", "rmd" and "r.md" all become "rmd" before one dot is put in
    // front.
    ext.remove('.');
    const QString dotted = "." + ext;
    const QString type = r.typeName.isEmpty() ? ext + "_auto_file" : r.typeName;
    const QString mime = mimeTypeFor(type);
    const QString iconName = "fenmark-" + type.toLower();
    const std::filesystem::path data = r.dataHome;
    QString error;

    const QString mimeXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                            "  <mime-type type=\"" +
                            xmlEscaped(mime) +
                            "\">\n"
                            "    <comment>" +
                            xmlEscaped(r.comment) +
                            "</comment>\n"
                            "    <icon name=\"" +
                            iconName +
                            "\"/>\n"
                            "    <glob pattern=\"*" +
                            xmlEscaped(dotted) +
                            "\"/>\n"
                            "  </mime-type>\n"
                            "</mime-info>\n";
    if (!writeText(data / "mime" / "packages" / (iconName + ".xml").toStdString(), mimeXml, error))
        return error;

    const QString desktopName = iconName + ".desktop";
    // Exec passes the opened file as %f; NoDisplay keeps the entry out of application menus,
    // leaving it used only for opening files of the type.
    const QString desktop = "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=" +
                            r.comment +
                            "\n"
                            "Exec=" +
                            execQuoted(r.programPath) +
                            " %f\n"
                            "Icon=" +
                            iconName +
                            "\n"
                            "MimeType=" +
                            mime +
                            ";\n"
                            "NoDisplay=true\n";
    if (!writeText(data / "applications" / desktopName.toStdString(), desktop, error))
        return error;

    const std::filesystem::path icon =
        data / "icons" / "hicolor" / "48x48" / "apps" / (iconName + ".png").toStdString();
    std::error_code ec;
    std::filesystem::create_directories(icon.parent_path(), ec);
    // Without a window icon, the style's standard file icon is saved instead.
    const QIcon programIcon = QApplication::windowIcon().isNull()
                                  ? QApplication::style()->standardIcon(QStyle::SP_FileIcon)
                                  : QApplication::windowIcon();
    if (!programIcon.pixmap(48, 48).save(QString::fromStdString(icon.string()), "PNG"))
        return "Cannot write " + QString::fromStdString(icon.string());

    // The user's default application for the type, in the user's own list.
    suite::Profile defaults(data / "applications" / "mimeapps.list");
    // Sets the MIME type's key under the Default Applications section to the desktop file name.
    if (!defaults.writeString("Default Applications", mime.toStdString(), desktopName.toStdString()))
        return QString::fromStdString(defaults.lastError());

    // Refresh the user's MIME cache when the tool is there; without it the entry is read on the next update.
    const QString updater = QStandardPaths::findExecutable("update-mime-database");
    if (!updater.isEmpty())
        QProcess::execute(updater, {QString::fromStdString((data / "mime").string())});
    return {};
}

} // namespace fenmark
