/*
 * Drives the gauge over a USB transfer and tracks the link state. Each exchange here begins by
 * sending the read-status command. poll hands the reply to the frame tracker, whose parameter
 * cache is cleared when the link changes or an edit ends, so the next poll decodes the parameters
 * afresh. Limit and area writes check their input, read a fresh status frame, edit it and write it
 * back as a parameter block.
 */
#include "fenmark/gauge_connection.h"

#include "fenmark/parameter_encoding.h"

namespace fenmark {

GaugeConnection::GaugeConnection(UsbTransfer transfer) : gauge_(std::move(transfer)) {}

// Success depends only on the reply's prefix; the send result is not consulted.
std::optional<std::string> GaugeConnection::probe() {
    std::string reply;
    gauge_.sendorder(kCommandReadStatus, reply);
    if (!reply.starts_with(kReplyPrefix))
        return std::nullopt;
    return reply;
}

void GaugeConnection::setOnline(bool online) {
    tracker_.clearCache();
    state_ = online ? LinkState::Online : LinkState::Offline;
}

// A failed exchange gives nullopt, while a reply without the status header still returns an update
// that is not marked accepted.
std::optional<FrameUpdate> GaugeConnection::poll(char decimalSeparator) {
    std::string reply;
    if (!gauge_.sendorder(kCommandReadStatus, reply))
        return std::nullopt;
    return tracker_.datasplit(reply, decimalSeparator);
}

// Editing can be entered only from Online, so an Offline link stays Offline.
void GaugeConnection::beginEditing() {
    if (state_ == LinkState::Online)
        state_ = LinkState::Editing;
}

void GaugeConnection::endEditing() {
    tracker_.clearCache();
    if (state_ == LinkState::Editing)
        state_ = LinkState::Online;
}

LimitsWrite GaugeConnection::writeLimits(std::string_view unitText, std::string_view upLimit,
                                         std::string_view downLimit, char systemSeparator) {
    // Limits are checked before anything is sent: a text the gauge's number field cannot hold is refused.
    const auto up = normaliseDecimalText(upLimit, systemSeparator);
    // The up limit is checked first, so when both texts are bad the result is BadUpLimit.
    if (!up)
        return LimitsWrite::BadUpLimit;
    const auto down = normaliseDecimalText(downLimit, systemSeparator);
    if (!down)
        return LimitsWrite::BadDownLimit;
    std::string reply;
    if (!gauge_.sendorder(kCommandReadStatus, reply))
        return LimitsWrite::ReadFailed;
    const auto edited = buildLimitsFrame(reply, unitText, *up, *down);
    if (!edited)
        return LimitsWrite::Unconfirmed;
    switch (gauge_.writeParameterBlock(*edited, BlockWriteKind::Limits)) {
    case BlockWriteResult::AckReadFailed:
        return LimitsWrite::AckReadFailed;
    case BlockWriteResult::AckRefused:
        return LimitsWrite::AckRefused;
    case BlockWriteResult::Unconfirmed:
        return LimitsWrite::Unconfirmed;
    case BlockWriteResult::Confirmed:
        break;
    }
    return LimitsWrite::Written;
}

AreaWrite GaugeConnection::writeArea(double areaMm2) {
    if (!encodevalue(decimalText(areaMm2)))
        return AreaWrite::NotEncodable;
    std::string reply;
    if (!gauge_.sendorder(kCommandReadStatus, reply))
        return AreaWrite::ReadFailed;
    const auto edited = buildAreaFrame(reply, areaMm2);
    if (!edited)
        return AreaWrite::Unconfirmed;
    // Unlike writeLimits, this reports every outcome short of a confirmed write, acknowledgement
    // failures included, as Unconfirmed.
    return gauge_.writeParameterBlock(*edited, BlockWriteKind::Area) == BlockWriteResult::Confirmed
               ? AreaWrite::Written
               : AreaWrite::Unconfirmed;
}

// Returns nothing; the reply is read into a local and dropped, as in switchOff.
void GaugeConnection::zero() {
    std::string reply;
    gauge_.sendorder(kCommandZero, reply);
}

void GaugeConnection::switchOff() {
    std::string reply;
    gauge_.sendorder(kCommandSwitchOff, reply);
}

} // namespace fenmark
