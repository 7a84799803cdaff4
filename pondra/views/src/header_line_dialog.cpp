/*
 * Dialog that edits five header lines in a one-column table along with serial port settings, and
 * reads those lines from a device or writes them to it. Read and Write share run, which shows a
 * progress window and hands the lines and the current PortSettings to a blocking
 * HeaderLineExchange. The exchange advances the progress bar through a step callback. After a
 * read, the received lines go back into the table, and a single message reports the result.
 */
#include "pondra/header_line_dialog.h"

#include "pondra/messages.h"
#include "pondra/resource_bundle.h"
#include "pondra/resource_ui.h"
#include "suite/com_port_combo.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

namespace pondra {

CHeaderLineDlg::CHeaderLineDlg(QWidget* parent) : QDialog(parent) {
    root_ = EmbedTemplate(149, this);
    list_ = Control<QTableWidget>(root_, 1049);
    if (list_) {
        list_->setColumnCount(1);
        list_->setRowCount(5);
        auto* header = new QTableWidgetItem(Resources().String(17112));
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        list_->setHorizontalHeaderItem(0, header);
        list_->setColumnWidth(0, 166);
        list_->verticalHeader()->hide();
        // Each row starts with a numbered default text.
        for (int i = 0; i < 5; ++i)
            list_->setItem(i, 0, new QTableWidgetItem(QStringLiteral("%1. Zeile").arg(i + 1)));
        // An edited line keeps its first 24 characters.
        connect(list_, &QTableWidget::itemChanged, this, [](QTableWidgetItem* item) {
            // setText here raises itemChanged again, but the shortened text passes the length
            // test, so it stops after one round.
            if (item->text().size() > static_cast<qsizetype>(kHeaderLineLength))
                item->setText(item->text().left(static_cast<qsizetype>(kHeaderLineLength)));
        });
    }
    auto select = [this](int id, int index) {
        if (auto* combo = Control<QComboBox>(root_, id))
            combo->setCurrentIndex(index);
    };
    // The controls start from a default-constructed HeaderPortSettings.
    HeaderPortSettings defaults;
    if (auto* portList = Control<QComboBox>(root_, 1008)) {
        ports_ = new suite::ComPortCombo(portList, 0, 4);
        ports_->setMissingText(Resources().String(kPortMissingText));
        ports_->select(defaults.port);
    }
    select(1000, defaults.baud);
    select(1003, defaults.data);
    select(1002, defaults.parity);
    select(1001, defaults.stop);
    select(1004, defaults.handshake);
    if (auto* read = Control<QPushButton>(root_, 1050))
        connect(read, &QPushButton::clicked, this, &CHeaderLineDlg::OnRead);
    if (auto* write = Control<QPushButton>(root_, 1048))
        connect(write, &QPushButton::clicked, this, &CHeaderLineDlg::OnWrite);
    if (auto* close = Control<QPushButton>(root_, 2))
        connect(close, &QPushButton::clicked, this, &CHeaderLineDlg::reject);
}

HeaderPortSettings CHeaderLineDlg::PortSettings() const {
    auto index = [this](int id, int fallback) {
        auto* combo = Control<QComboBox>(root_, id);
        return combo ? combo->currentIndex() : fallback;
    };
    HeaderPortSettings s;
    // The port replaces the default only when a positive port is selected; otherwise the default
    // port is kept.
    if (ports_ && ports_->selected() > 0)
        s.port = ports_->selected();
    // A missing combo leaves the default value in place.
    s.baud = index(1000, s.baud);
    s.data = index(1003, s.data);
    s.parity = index(1002, s.parity);
    s.stop = index(1001, s.stop);
    s.handshake = index(1004, s.handshake);
    return s;
}

HeaderLines CHeaderLineDlg::Lines() const {
    HeaderLines lines;
    // Without the table the lines stay default-constructed. With it, each of the five rows must
    // hold an item, as the constructor creates them.
    for (int i = 0; i < 5 && list_; ++i)
        lines[static_cast<std::size_t>(i)] = list_->item(i, 0)->text().toStdString();
    return lines;
}

void CHeaderLineDlg::SetLine(int index, const QString& text) {
    if (list_)
        list_->item(index, 0)->setText(text);
}

void CHeaderLineDlg::OnRead() {
    run(false);
}

void CHeaderLineDlg::OnWrite() {
    run(true);
}

void CHeaderLineDlg::run(bool writing) {
    HeaderLines lines = Lines();
    // The progress window is up while the exchange blocks; the dialog is disabled meanwhile.
    QDialog progress(this);
    // The progress window is modeless. Disabling this dialog blocks input to it, while
    // processEvents lets both windows repaint during the exchange.
    progress.setModal(false);
    QWidget* progressRoot = EmbedTemplate(103, &progress);
    auto* bar = Control<QProgressBar>(progressRoot, 1000);
    if (bar)
        bar->setRange(0, 5);
    setEnabled(false);
    progress.show();
    QApplication::processEvents();
    // Each step call sets the bar to the given line, within the 0 to 5 range set above, and
    // handles pending events so the bar repaints.
    auto step = [&](int line) {
        if (bar)
            bar->setValue(line);
        QApplication::processEvents();
    };
    HeaderLineExchange exchange;
    const HeaderPortSettings port = PortSettings();
    HeaderResult result = writing ? exchange.Write(port, lines, step) : exchange.Read(port, lines, step);
    progress.hide();
    setEnabled(true);
    if (!writing) {
        // Lines read before a failure are kept, as the exchange put them in.
        for (int i = 0; i < 5; ++i)
            SetLine(i, QString::fromStdString(lines[static_cast<std::size_t>(i)]));
    }
    // Done shows an information icon, Failed an error icon, and every other result none. Only
    // OpenFailed adds the exchange's failure reason to the message.
    suite::MessageIcon icon = result == HeaderResult::Done     ? suite::MessageIcon::Information
                              : result == HeaderResult::Failed ? suite::MessageIcon::Error
                                                               : suite::MessageIcon::None;
    ShowMessageWithReason(MessageFor(result),
                          result == HeaderResult::OpenFailed ? exchange.OpenFailureReason() : std::string(),
                          icon);
}

} // namespace pondra
