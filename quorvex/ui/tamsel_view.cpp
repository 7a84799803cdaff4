#include "tamsel_view.h"

#include "receive_store.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

CTamselView::CTamselView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void CTamselView::CatchUp(const ReceiveStore& store) {
    const std::size_t total = store.Size();
    if (total == 0) {
        ClearView();
        return;
    }
    if (shown_ >= total)
        return;
    const std::string shown = decoder_.Decode(store.Copy(shown_, total - shown_));
    const QString text = QString::fromUtf8(shown.data(), qsizetype(shown.size()));
    shown_ = total;
    setUpdatesEnabled(false);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    setUpdatesEnabled(true);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

void CTamselView::ClearView() {
    clear();
    shown_ = 0;
    decoder_.Reset();
}

std::string CTamselView::SelectedBytes() const {
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

void CTamselView::ApplyLook(const QFont& font, const QColor& text, const QColor& background) {
    setUpdatesEnabled(false);
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, background);
    setPalette(p);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
    setUpdatesEnabled(true);
}
