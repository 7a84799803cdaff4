#pragma once

#include <functional>

#include <QString>

// The one document: it ties the receive views to the frame and performs File > Save and Save As. The
// bytes themselves belong to the hex view's store; the frame writes them.
class CTamselDoc {
public:
    // Asks for a file name (empty: cancelled). Tests put their own in place of the file dialog.
    using NameChooser = std::function<QString(const QString& proposed)>;
    // Writes the document to the file; false when it could not be written.
    using Writer = std::function<bool(const QString& file)>;

    CTamselDoc(NameChooser chooser, Writer writer)
        : chooser_(std::move(chooser)), writer_(std::move(writer)) {}

    // Save writes to the file saved to before, or asks like Save As.
    bool OnFileSave() { return path_.isEmpty() ? OnFileSaveAs() : writer_(path_); }
    bool OnFileSaveAs() {
        const QString file = chooser_(path_.isEmpty() ? QStringLiteral("untitle") : path_);
        if (file.isEmpty() || !writer_(file))
            return false;
        path_ = file;
        return true;
    }
    const QString& PathName() const { return path_; }

    static QString FileFilter() {
        return QStringLiteral("Excel Files (*.xls);;Text Files (*.txt);;All Files (*.*)");
    }

private:
    NameChooser chooser_;
    Writer writer_;
    QString path_;
};
