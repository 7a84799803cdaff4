#pragma once

#include <filesystem>

#include <QString>

namespace fenmark {

// Registers a document type for the user the freedesktop way, under the user's data folder only: a
// shared-mime-info entry, a desktop entry that opens `program` with the file as its first argument, the
// icon, and the user's default application for the type. Returns an empty text on success, else why not.
struct FileTypeRegistration {
    QString extension; // ".rmd" or "rmd"; every "." is stripped and one put in front
    QString typeName;  // empty: the extension without its dot followed by "_auto_file"
    QString comment;
    QString programPath;
    std::filesystem::path dataHome; // $XDG_DATA_HOME (~/.local/share)
};

QString regfiletype(const FileTypeRegistration& registration);

// The MIME type name used for a registered type name.
QString mimeTypeFor(const QString& typeName);

} // namespace fenmark
