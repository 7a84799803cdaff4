/*
 * A child window holding a plain-text log that is fed by a device connection. CTextFileView embeds
 * a template with a text editor and a device form, and inserts text at the caret whenever the
 * document emits insertText. When the document signals its interface controls, the view passes the
 * connected state on to the form. CTextChildFrame owns the document, hosts the view and handles
 * the window's commands: connection control sent to the document, saving, loading and CSV export
 * of the editor text, printing with preview, and a close that disconnects first. The frame, not
 * the document, keeps the file path.
 */
#include "pondra/text_log_frame.h"

#include "pondra/child_window.h"
#include "pondra/file_save.h"
#include "pondra/messages.h"
#include "pondra/print_target.h"
#include "pondra/printing.h"
#include "pondra/resource_bundle.h"
#include "pondra/resource_ui.h"
#include "pondra/series_document.h"
#include "pondra/series_file.h"
#include "pondra/text_document.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace pondra {

CTextFileView::CTextFileView(CTextFileDoc& document, CDeviceRegistry& devices, QWidget* parent)
    : QWidget(parent), document_(document) {
    setObjectName("CTextFileView");
    // root_ and text_ can be null when the template or the control is not found, so each later use
    // checks them.
    root_ = EmbedTemplate(101, this);
    text_ = Control<QTextEdit>(root_, 1056);
    // Pasted formatting is dropped, so the editor holds only what PlainText returns.
    if (text_)
        text_->setAcceptRichText(false);
    // The device form reads and writes the device choice through these callbacks into the
    // document, and any change made there marks the document modified.
    DeviceFormTarget target;
    target.deviceName = [this] { return document_.DeviceName().toStdString(); };
    target.setDevice = [this](const CDeviceRegistry::Device& device) { document_.SetDevice(device); };
    target.setConnectionKind = [this](int kind) { document_.SetConnectionKind(kind); };
    target.markModified = [this] { document_.SetModified(true); };
    form_ = new CDeviceForm(root_ ? root_ : this, devices, std::move(target));
    connect(&document_, &CTextFileDoc::insertText, this, &CTextFileView::InsertAtCaret);
    // The signal says whether interface controls are enabled, the opposite of being connected. The
    // form gets the inverse together with the current connection kind.
    connect(&document_, &CTextFileDoc::interfaceControlsEnabled, this,
            [this](bool enabled) { form_->SetConnected(!enabled, document_.ConnectionKind()); });
}

void CTextFileView::OnInitialUpdate() {
    document_.SetOwnerView(this);
    form_->Fill();
}

void CTextFileView::InsertAtCaret(const QString& text) {
    if (text_)
        text_->textCursor().insertText(text);
}

QString CTextFileView::PlainText() const {
    return text_ ? text_->toPlainText() : QString();
}

QStringList CTextFileView::Lines() const {
    return PlainText().split('\n');
}

CTextChildFrame::CTextChildFrame(CTextFileDoc* document, CDeviceRegistry& devices, QWidget* parent)
    : QWidget(parent), document_(document) {
    setObjectName("CTextChildFrame");
    // Reparenting makes the frame own the document, so the document is deleted with the window.
    document_->setParent(this);
    view_ = new CTextFileView(*document_, devices, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Runs only once the view is in place: it registers the view as the document's owner view and
    // fills the device form.
    view_->OnInitialUpdate();
    setWindowTitle(document_->Title());
    resize(640, 560);
}

bool CTextChildFrame::Save(const QString& path) {
    // A failed write leaves the path, the title and the modified flag as they were.
    if (!CTextFileDoc::SaveText(path, view_->PlainText()))
        return false;
    path_ = path;
    document_->SetModified(false);
    document_->SetTitle(QFileInfo(path).fileName()); // Save As names the window after its new file
    setWindowTitle(document_->Title());
    return true;
}

bool CTextChildFrame::SaveInteractive(bool askName) {
    QString path = path_;
    if (askName || path.isEmpty())
        path = QFileDialog::getSaveFileName(this, QString(), document_->Title() + ".txt",
                                            Resources().String(17225));
    // An empty path, as from a cancelled dialog, returns false without writing anything.
    return !path.isEmpty() && Save(path);
}

bool CTextChildFrame::Load(const QString& path) {
    QString text;
    if (!CTextFileDoc::LoadText(path, text))
        return false;
    // Replaces the whole editor content. Unlike Save, it leaves the window title unchanged.
    view_->TextArea()->setPlainText(text);
    path_ = path;
    document_->SetModified(false);
    return true;
}

bool CTextChildFrame::Export(const QString& path) {
    // Writes the text as converted by ExportText, in UTF-8. SaveFileAtomically returns an empty
    // string on success, or a failure text that is then shown to the user.
    QString failure = SaveFileAtomically(path, CTextFileDoc::ExportText(view_->PlainText()).toUtf8());
    if (!failure.isEmpty()) {
        ShowFileFailure(17113, path, failure);
        return false;
    }
    return true;
}

bool CTextChildFrame::PrintTo(QPrinter& printer) const {
    printer.setDocName(document_->Title());
    return PrintTextLog(printer, view_->Lines());
}

void CTextChildFrame::OnFilePrint() {
    QPrinter printer(QPrinter::HighResolution);
    PrintTargetRequest request;
    request.options = QAbstractPrintDialog::PrintPageRange;
    // The page range offered in the dialog is bounded by the page count the printing code computes
    // for this many lines.
    request.maxPage = TextLogPageCount(static_cast<int>(view_->Lines().size()));
    request.suggestedName = QString::fromStdString(ProposedExportName(document_->Title().toStdString()));
    // Falls back to the window title when no export name can be proposed.
    if (request.suggestedName.isEmpty())
        request.suggestedName = document_->Title();
    // Nothing is reported when the user cancels the target choice. The error message appears only
    // when printing to a chosen target fails.
    if (ChoosePrintTarget(printer, this, request) && !PrintTo(printer))
        ShowMessageId(kPrintFailedMessage, suite::MessageIcon::Error);
}

void CTextChildFrame::OnFilePrintPreview() {
    QPrinter printer(QPrinter::HighResolution);
    // The preview starts from the session printer's page layout.
    printer.setPageLayout(SessionPrinter().pageLayout());
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* shown) { PrintTo(*shown); });
    preview.exec();
}

bool CTextChildFrame::OnCommand(Command command) {
    switch (command) {
    case Command::Connect:
        document_->OnConnect();
        return true;
    case Command::Disconnect:
        document_->OnDisconnect();
        return true;
    case Command::Automatic:
        document_->OnAutomatic();
        return true;
    case Command::SingleRequest:
        document_->OnSingleRequest();
        return true;
    case Command::Export: {
        QFileDialog dialog(this, Resources().String(150), QString(), Resources().String(151));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("csv");
        dialog.selectFile(QString::fromStdString(ProposedExportName(document_->Title().toStdString())));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Export shows its own failure message, so its result is not needed here.
            Export(dialog.selectedFiles().front());
            QApplication::restoreOverrideCursor();
        }
        return true;
    }
    case Command::FileSave:
    case Command::FileSaveAs:
        SaveInteractive(command == Command::FileSaveAs);
        return true;
    case Command::FileClose:
        CloseWindow(*this);
        return true;
    case Command::FilePrint:
        OnFilePrint();
        return true;
    case Command::FilePrintPreview:
        OnFilePrintPreview();
        return true;
    default:
        return false;
    }
}

bool CTextChildFrame::OnUpdateCommand(Command command, CommandState& state) {
    // A text window is never a series window. The shared rule table decides from the connection
    // and automatic state, and a command without a rule returns false so other handlers can take
    // it.
    DocumentCommandContext context;
    context.connected = document_->IsConnected();
    context.automatic = document_->IsAutomatic();
    context.seriesWindow = false;
    std::optional<CommandState> rule = DocumentCommandStateOf(command, context);
    if (rule)
        state = *rule;
    return rule.has_value();
}

void CTextChildFrame::closeEvent(QCloseEvent* event) {
    document_->OnDisconnect(); // closing the frame ends the connection first
    if (document_->IsModified()) {
        auto answer = AskToSaveChanges(document_->Title());
        // Cancel keeps the window open. No closes it without saving.
        if (answer == suite::MessageAnswer::Cancel) {
            event->ignore();
            return;
        }
        // The window closes only when the log really reached its file.
        if (answer == suite::MessageAnswer::Yes && !SaveInteractive(false)) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

} // namespace pondra
