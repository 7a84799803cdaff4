#pragma once

#include "pondra/reply_parser.h"
#include "pondra/time_stamp.h"
#include "transfer_settings.h"

#include <functional>
#include <string>

namespace pondra {

// The key string typed for one reading: value, macro 1, unit, macro 2, time, macro 3, date, macro 4,
// each only when switched on. Value and unit come from the instrument and are typed literally; the
// macros are key strings and keep their meaning. `clock` is asked once for the time and once for the
// date, each when its part is appended.
std::string ComposeTransferText(const TransferSettings& settings, const Reading& reading,
                                const std::function<TimeStamp()>& clock);

// The value text as typed: with a decimal comma the first point becomes a comma.
std::string TransferValueText(const std::string& valueText, int decimalFormat);

} // namespace pondra
