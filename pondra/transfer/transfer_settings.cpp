#include "transfer_settings.h"

#include "pondra/settings_store.h"

namespace pondra {

namespace {

std::string text(const CSettingsStore& store, const char* key) {
    return store.ReadString(QString::fromLatin1(key)).toStdString();
}

QString macroKey(std::size_t i, const char* suffix) {
    return QStringLiteral("Makro%1%2").arg(i + 1).arg(QString::fromLatin1(suffix));
}

} // namespace

TransferSettings TransferSettings::Read(const CSettingsStore& store) {
    TransferSettings s;
    s.serial = text(store, "Serial");
    s.balance = text(store, "Balance");
    s.command = text(store, "Command");
    s.triggerMode = store.ReadInt("Ausloesung");
    s.triggerKey = store.ReadInt("Taste");
    s.timerH = store.ReadInt("TimerH");
    s.timerM = store.ReadInt("TimerM");
    s.timerS = store.ReadInt("TimerS");
    s.beep = store.ReadInt("Beep") != 0;
    s.bigView = store.ReadInt("BigView") != 0;
    s.value = store.ReadInt("Value") != 0;
    s.unit = store.ReadInt("Unit") != 0;
    s.time = store.ReadInt("Time") != 0;
    s.date = store.ReadInt("Date") != 0;
    for (std::size_t i = 0; i < 4; ++i) {
        s.macro[i] = store.ReadInt(macroKey(i, "")) != 0;
        s.macroString[i] = store.ReadString(macroKey(i, "String")).toStdString();
    }
    s.decimalFormat = store.ReadInt("DecimalFormat");
    s.timeFormat = store.ReadInt("TimeFormat");
    s.dateFormat = store.ReadInt("DateFormat");
    return s;
}

void TransferSettings::Write(CSettingsStore& store) const {
    store.WriteString("Serial", QString::fromStdString(serial));
    store.WriteString("Balance", QString::fromStdString(balance));
    store.WriteString("Command", QString::fromStdString(command));
    store.WriteInt("Ausloesung", triggerMode);
    store.WriteInt("Taste", triggerKey);
    store.WriteInt("TimerH", timerH);
    store.WriteInt("TimerM", timerM);
    store.WriteInt("TimerS", timerS);
    store.WriteInt("Beep", beep ? 1 : 0);
    store.WriteInt("BigView", bigView ? 1 : 0);
    store.WriteInt("Value", value ? 1 : 0);
    store.WriteInt("Unit", unit ? 1 : 0);
    store.WriteInt("Time", time ? 1 : 0);
    store.WriteInt("Date", date ? 1 : 0);
    for (std::size_t i = 0; i < 4; ++i) {
        store.WriteInt(macroKey(i, ""), macro[i] ? 1 : 0);
        store.WriteString(macroKey(i, "String"), QString::fromStdString(macroString[i]));
    }
    store.WriteInt("DecimalFormat", decimalFormat);
    store.WriteInt("TimeFormat", timeFormat);
    store.WriteInt("DateFormat", dateFormat);
}

} // namespace pondra
