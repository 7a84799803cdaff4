#include "transfer_text.h"

#include "key_text_escape.h"

namespace pondra {

std::string TransferValueText(const std::string& valueText, int decimalFormat) {
    std::string text = valueText;
    if (decimalFormat == 1) {
        if (auto point = text.find('.'); point != std::string::npos)
            text[point] = ',';
    }
    return text;
}

std::string ComposeTransferText(const TransferSettings& settings, const Reading& reading,
                                const std::function<TimeStamp()>& clock) {
    std::string keys;
    if (settings.value)
        keys += EscapeKeyText(TransferValueText(reading.valueText, settings.decimalFormat));
    if (settings.macro[0])
        keys += settings.macroString[0];
    if (settings.unit)
        keys += EscapeKeyText(reading.unit);
    if (settings.macro[1])
        keys += settings.macroString[1];
    if (settings.time)
        keys += EscapeKeyText(clock().Format(settings.timeFormat == 1 ? "%I:%M:%S %p" : "%H:%M:%S"));
    if (settings.macro[2])
        keys += settings.macroString[2];
    if (settings.date)
        keys += EscapeKeyText(clock().Format(settings.dateFormat == 1 ? "%m/%d/%Y" : "%d.%m.%Y"));
    if (settings.macro[3])
        keys += settings.macroString[3];
    return keys;
}

} // namespace pondra
