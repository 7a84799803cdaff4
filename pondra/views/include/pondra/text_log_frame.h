#pragma once

#include "pondra/command_state.h"
#include "pondra/device_form.h"

#include <QWidget>

class QPrinter;
class QTextEdit;

namespace pondra {

class CTextFileDoc;

// The text log form (template 101): the device and interface controls and the text area 1056.
class CTextFileView : public QWidget {
    Q_OBJECT
public:
    CTextFileView(CTextFileDoc& document, CDeviceRegistry& devices, QWidget* parent = nullptr);

    void OnInitialUpdate();
    QTextEdit* TextArea() const { return text_; }
    CDeviceForm& Form() { return *form_; }
    // Inserts at the caret, replacing the selection.
    void InsertAtCaret(const QString& text);
    QString PlainText() const;
    // The text area's lines as they are printed.
    QStringList Lines() const;

private:
    CTextFileDoc& document_;
    QWidget* root_ = nullptr;
    CDeviceForm* form_ = nullptr;
    QTextEdit* text_ = nullptr;
};

// A text log window.
class CTextChildFrame : public QWidget, public CCommandTarget {
    Q_OBJECT
public:
    // Takes ownership of the document.
    CTextChildFrame(CTextFileDoc* document, CDeviceRegistry& devices, QWidget* parent = nullptr);

    CTextFileDoc& Document() { return *document_; }
    CTextFileView& View() { return *view_; }

    bool Save(const QString& path);
    // Save and Save As with the file dialog; false when cancelled or failed.
    bool SaveInteractive(bool askName);
    bool Load(const QString& path);
    // Writes the export text; 17113 when the file cannot be created.
    bool Export(const QString& path);
    // The text log on a printer already chosen, 40 lines a page.
    bool PrintTo(QPrinter& printer) const;
    void OnFilePrint();
    void OnFilePrintPreview();

    bool OnCommand(Command command) override;
    bool OnUpdateCommand(Command command, CommandState& state) override;
    static constexpr int kMenuId = 131;
    int MenuId() const override { return kMenuId; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CTextFileDoc* document_;
    CTextFileView* view_ = nullptr;
    QString path_;
};

} // namespace pondra
