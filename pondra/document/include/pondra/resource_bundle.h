#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace pondra {

// One language bundle ("english.dll", "chinese.dll"): a binary resource file holding the string table,
// dialog templates (.ui, controls named by their numbers), menus, icons and bitmaps, all by number. The
// program loads one and asks it for everything it shows.
class CResourceBundle {
public:
    CResourceBundle() = default;
    ~CResourceBundle();
    CResourceBundle(const CResourceBundle&) = delete;
    CResourceBundle& operator=(const CResourceBundle&) = delete;

    // Refuses a missing file and a damaged one (Problem() then says what is wrong with it).
    bool Load(const QString& file);
    // Why the last Load refused an existing file, for the user; empty when it was missing or loaded.
    const QString& Problem() const { return problem_; }
    bool IsLoaded() const { return !root_.isEmpty(); }
    const QString& File() const { return file_; }

    // The string of that number; empty when the bundle has none.
    QString String(int id) const;
    bool HasString(int id) const { return strings_.contains(id); }
    QList<int> StringIds() const { return strings_.keys(); }

    // Resource paths inside the bundle, e.g. Path("dialogs/145.ui"); empty when there is no such file.
    QString Path(const QString& relative) const;
    QString DialogPath(int id) const { return Path(QStringLiteral("dialogs/%1.ui").arg(id)); }
    QString MenuPath(int id) const { return Path(QStringLiteral("menus/%1.menu").arg(id)); }
    QString IconPath(int id) const { return Path(QStringLiteral("icons/%1.png").arg(id)); }
    QString BitmapPath(int id) const { return Path(QStringLiteral("bitmaps/%1.png").arg(id)); }
    QByteArray Data(const QString& relative) const;

    // Reads "number<TAB>text" lines with \n, \r, \t and \\ escapes; '#' starts a comment line.
    static QHash<int, QString> ParseStringTable(const QByteArray& text);

private:
    const uchar* Bytes() const;

    QString file_;
    // The whole file, registered with Qt's resource system, which reads it in place.
    QByteArray bytes_;
    QString problem_;
    QString root_;
    QHash<int, QString> strings_;
};

// The bundle the program runs with; set once at start.
CResourceBundle& Resources();
// Shorthand for Resources().String(id) as UTF-8.
std::string LoadString(int id);

} // namespace pondra
