#pragma once

#include <QString>
#include <QVariant>

namespace pondra {

// The store every window shares: QSettings("Nemoria", <program name>), group "Settings". A value that is
// not there reads as its default.
class CSettingsStore {
public:
    static constexpr const char* kOrganization = "Nemoria";
    static constexpr const char* kGroup = "Settings";

    explicit CSettingsStore(QString applicationName = QStringLiteral("Pondra"));

    // Unknown keys read as 0 or "".
    int ReadInt(const QString& key) const;
    QString ReadString(const QString& key) const;
    void WriteInt(const QString& key, int value);
    void WriteString(const QString& key, const QString& value);

    static QVariant DefaultFor(const QString& key);
    const QString& ApplicationName() const { return application_; }

    // The request interval of a new series in tenths of a second.
    int SeriesInterval() const;
    // What a closing series writes: "Balance" and the interval split into hours, minutes, seconds, tenths.
    void WriteSeriesClose(const QString& balance, unsigned interval);
    // What a closing text log writes (interval in seconds).
    void WriteTextLogClose(const QString& balance, unsigned interval);

private:
    void write(const QString& key, const QVariant& value);

    QString application_;
    bool failureShown_ = false;
};

} // namespace pondra
