/*
 * Shows the open port's modem lines, transmit holds and queue counts as read-only check boxes and
 * labels in a dock. Refresh queries the port through the replaceable Source and copies the status
 * into the shared context. It repaints only when the status differs from the last one, no status
 * has been stored since ClearAll, or the modem lines were requested. Retranslate rebuilds every
 * text from the English text kept on each box.
 */
#include "status_pane.h"

#include "qt_conversions.h"
#include "quorvex/app_context.h"
#include "quorvex/comm_errors.h"
#include "quorvex/language_manager.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {
struct BoxSpec {
    int id;
    const char* text;
    bool visible;
};
// Each id becomes the box's object name and its lookup key; the last three boxes start hidden.
constexpr BoxSpec kBoxes[] = {
    {1004, "CTS", true},       {1005, "DSR", true},       {1006, "RING", true},
    {1007, "RLSD (CD)", true}, {1067, "CTS Hold", true},  {1068, "DSR Hold", true},
    {1069, "RLSD Hold", true}, {1070, "XOFF Hold", true}, {1071, "XOFF Sent", false},
    {1072, "EOF Sent", false}, {1073, "TX Char", false},
};
} // namespace

CStatusPane::CStatusPane(CAppContext& context, const LanguageManager& language, QWidget* parent)
    : QDockWidget(parent), context_(context), language_(language) {
    setObjectName("CStatusPane");
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty title bar widget hides the dock's title.
    setTitleBarWidget(new QWidget(this));
    auto* body = new QWidget(this);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(6, 2, 6, 2);
    caption_ = new QLabel(body);
    row->addWidget(caption_);
    for (const BoxSpec& line : kBoxes) {
        auto* box = new QCheckBox(body);
        box->setObjectName(QString::number(line.id));
        // The untranslated text stays on the box so that Retranslate can translate it again into
        // any language.
        box->setProperty("english", line.text);
        // A display, not an input.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        box->setVisible(line.visible);
        row->addWidget(box);
        boxes_.emplace_back(line.id, box);
    }
    txChars_ = new QLabel(body);
    rxChars_ = new QLabel(body);
    txChars_->hide();
    rxChars_->hide();
    row->addWidget(txChars_);
    row->addWidget(rxChars_);
    row->addStretch(1);
    setWidget(body);
    Retranslate();
    ClearAll();
}

void CStatusPane::Retranslate() {
    caption_->setText(Utf8(language_.Translate("Comm Status")));
    for (auto& [id, box] : boxes_)
        box->setText(Utf8(language_.Translate(box->property("english").toString().toStdString())));
    txChars_->setText(Utf8(language_.Translate("TX Chars:")) + " " + QString::number(txCount_));
    rxChars_->setText(Utf8(language_.Translate("RX Chars:")) + " " + QString::number(rxCount_));
}

QCheckBox* CStatusPane::Box(int id) const {
    for (const auto& [boxId, box] : boxes_)
        if (boxId == id)
            return box;
    return nullptr;
}

bool CStatusPane::Checked(int id) const {
    QCheckBox* box = Box(id);
    return box && box->isChecked();
}

std::size_t CStatusPane::Counter(int id) const {
    // 1074 gives the transmit count; any other id gives the receive count.
    return id == 1074 ? txCount_ : rxCount_;
}

void CStatusPane::ClearAll() {
    for (auto& [id, box] : boxes_)
        box->setChecked(false);
    txCount_ = rxCount_ = 0;
    // Forces the next Refresh to repaint even if the port reports the same status as before.
    haveLast_ = false;
    Retranslate();
}

void CStatusPane::Refresh(int requestCode) {
    if (!context_.port.IsOpen() || !context_.portUsable) {
        ClearAll();
        return;
    }
    context_.handleCopy = context_.port.Handle();
    const int fd = context_.handleCopy;
    bool forced = false;
    // Only request code 3 reads the modem lines, and it also forces the repaint below.
    if (requestCode == 3) {
        std::uint32_t modem = 0;
        if (int e = source_.modem(fd, modem); e != 0) {
            // A failed query is reported, and the call returns before any box, counter or stored
            // status changes.
            ReportCommError(context_, "GetCommModemStatus", e);
            return;
        }
        Box(1004)->setChecked(modem & MS_CTS_ON);
        Box(1005)->setChecked(modem & MS_DSR_ON);
        Box(1006)->setChecked(modem & MS_RING_ON);
        Box(1007)->setChecked(modem & MS_RLSD_ON);
        forced = true;
    }
    CommStatus status;
    if (int e = source_.status(fd, context_.port.LineState(), status); e != 0) {
        ReportCommError(context_, "ClearCommError", e);
        return;
    }
    // The shared context gets the hold flags and queue sizes on every successful query, even when
    // nothing is repainted.
    context_.holdFlags = status.flags;
    context_.inQueue = status.inQueue;
    context_.outQueue = status.outQueue;
    if (!haveLast_ || !(status == last_) || forced) {
        const int holdIds[] = {1067, 1068, 1069, 1070, 1071, 1072, 1073};
        // Flag bits 0..6 map in order to ids 1067..1073: flags 0b101 check 1067 and 1069.
        for (int bit = 0; bit < 7; ++bit)
            Box(holdIds[bit])->setChecked(status.flags & (1u << bit));
        txCount_ = status.outQueue;
        rxCount_ = status.inQueue;
        txChars_->setText(Utf8(language_.Translate("TX Chars:")) + " " + QString::number(txCount_));
        rxChars_->setText(Utf8(language_.Translate("RX Chars:")) + " " + QString::number(rxCount_));
    }
    // Stored after every successful query so that the next call compares against it.
    last_ = status;
    haveLast_ = true;
}
