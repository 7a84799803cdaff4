/*
 * Keeps integer and string settings in one QSettings group, with a fixed table of defaults for
 * keys that are missing or cannot be read. Every read and write opens its own QSettings object, so
 * the only state held between calls is the application name and the failureShown_ flag. Writes are
 * synced at once, and the first failure is reported once. Two helper pairs map a single interval
 * onto the TimerH/M/S/T keys: SeriesInterval and WriteSeriesClose count in tenths of a second,
 * while WriteTextLogClose counts in seconds and leaves TimerT alone.
 */
#include "pondra/settings_store.h"

#include "pondra/file_save.h"

#include <QHash>
#include <QSettings>

namespace pondra {

namespace {

const QHash<QString, QVariant>& defaults() {
    // Built once, on first use. A key that is not in the table gives an invalid QVariant, which
    // turns into 0 or an empty string.
    static const QHash<QString, QVariant> table{
        {"Serial", QStringLiteral("COM1: baud=9600 parity=N data=8 stop=1")},
        {"Balance", QString()},
        {"Command", QString()},
        {"Taste", 0},
        {"Ausloesung", 0},
        {"TimerH", 0},
        {"TimerM", 0},
        {"TimerS", 1},
        {"TimerT", 0},
        {"Beep", 0},
        {"BigView", 0},
        {"Value", 1},
        {"Unit", 0},
        {"Time", 0},
        {"Date", 0},
        {"Makro1", 0},
        {"Makro2", 0},
        {"Makro3", 0},
        {"Makro4", 0},
        {"DateFormat", 0},
        {"TimeFormat", 0},
        {"DecimalFormat", 0},
        {"Makro1String", QStringLiteral("{ENTER}")},
        {"Makro2String", QString()},
        {"Makro3String", QString()},
        {"Makro4String", QString()},
    };
    return table;
}

} // namespace

CSettingsStore::CSettingsStore(QString applicationName) : application_(std::move(applicationName)) {}

QVariant CSettingsStore::DefaultFor(const QString& key) {
    return defaults().value(key);
}

int CSettingsStore::ReadInt(const QString& key) const {
    QSettings settings(kOrganization, application_);
    settings.beginGroup(kGroup);
    bool ok = false;
    // A stored value that cannot be converted, such as "abc", makes ok false, and the table
    // default is returned instead.
    int value = settings.value(key, DefaultFor(key)).toInt(&ok);
    return ok ? value : DefaultFor(key).toInt();
}

QString CSettingsStore::ReadString(const QString& key) const {
    QSettings settings(kOrganization, application_);
    settings.beginGroup(kGroup);
    // There is no conversion check here: any stored value comes back as its string form.
    return settings.value(key, DefaultFor(key)).toString();
}

void CSettingsStore::WriteInt(const QString& key, int value) {
    write(key, value);
}

void CSettingsStore::WriteString(const QString& key, const QString& value) {
    write(key, value);
}

void CSettingsStore::write(const QString& key, const QVariant& value) {
    QSettings settings(kOrganization, application_);
    settings.beginGroup(kGroup);
    settings.setValue(key, value);
    // The file is replaced whole or not at all; a failure is told once, not for every key that follows.
    settings.sync();
    // failureShown_ is never reset here, so once one failure has been shown, later ones on this
    // store stay silent.
    if (settings.status() != QSettings::NoError && !failureShown_) {
        failureShown_ = true;
        ShowFileFailure(17025, settings.fileName(),
                        settings.status() == QSettings::AccessError ? QStringLiteral("access error")
                                                                    : QStringLiteral("format error"));
    }
}

int CSettingsStore::SeriesInterval() const {
    // Tenths of a second: for H=0, M=1, S=5, T=3 the result is 3 + 50 + 600 = 653.
    return ReadInt("TimerT") + 10 * ReadInt("TimerS") + 600 * ReadInt("TimerM") + 36000 * ReadInt("TimerH");
}

void CSettingsStore::WriteSeriesClose(const QString& balance, unsigned interval) {
    WriteString("Balance", balance);
    // This is the inverse of SeriesInterval. 653 gives H=0, M=653/600%60=1, S=65%60=5, T=3. Only
    // the minutes and seconds wrap at 60; the hours do not.
    WriteInt("TimerH", static_cast<int>(interval / 36000));
    WriteInt("TimerM", static_cast<int>(interval / 600 % 60));
    WriteInt("TimerS", static_cast<int>(interval / 10 % 60));
    WriteInt("TimerT", static_cast<int>(interval % 10));
}

void CSettingsStore::WriteTextLogClose(const QString& balance, unsigned interval) {
    WriteString("Balance", balance);
    // Seconds scale: 3725 gives H=1, M=2, S=5. TimerT is left as it was.
    WriteInt("TimerH", static_cast<int>(interval / 3600));
    WriteInt("TimerM", static_cast<int>(interval / 60 % 60));
    WriteInt("TimerS", static_cast<int>(interval % 60));
}

} // namespace pondra
