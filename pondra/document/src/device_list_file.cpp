/*
 * Loads and saves the device list file. Load reads the whole file and decodes it with
 * ReadDeviceList. A file that will not decode is renamed aside, and the user is told how many
 * devices were recovered, so the next Save writes a fresh file. A failed read or rename instead
 * marks the list unwritable; Save then writes nothing and leaves the file on disk untouched.
 */
#include "pondra/device_list_file.h"

#include "pondra/file_save.h"
#include "pondra/messages.h"
#include "pondra/resource_bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pondra {

namespace {

// "Geraete.dat.bad", or with a number when an older damaged copy already has that name.
QString freeDamagedName(const QString& path) {
    QString name = path + QStringLiteral(".bad");
    // exists() follows links, so a dangling link reports false; the isSymLink test keeps such a
    // name from being taken. With ".bad" taken, ".bad2" is tried next, then ".bad3".
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = path + QStringLiteral(".bad%1").arg(n);
    return name;
}

} // namespace

CDeviceListFile::CDeviceListFile(QString path) : path_(std::move(path)) {}

DeviceList CDeviceListFile::Load() {
    DeviceList devices;
    // Reset on each load, so one failed read does not block saving after a later successful one.
    writable_ = true;
    damagedCopy_.clear();
    QFile file(path_);
    if (!file.exists())
        return devices;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        writable_ = false;
        ShowFileFailure(17022, path_, file.errorString());
        return devices;
    }
    file.close();
    if (ReadDeviceList(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), devices))
        return devices;

    QString damaged = freeDamagedName(path_);
    if (!file.rename(damaged)) {
        writable_ = false; // the only copy of the damaged file stays where it is
        ShowFileFailure(17022, path_, file.errorString());
        return devices;
    }
    damagedCopy_ = damaged;
    QString text =
        Resources().String(17021).arg(QString::number(devices.size()), QDir::toNativeSeparators(damaged));
    suite::showMessage(text.toStdString(), kProgramTitle, suite::MessageIcon::Warning);
    return devices;
}

bool CDeviceListFile::Save(const DeviceList& devices) {
    if (!writable_)
        return true;
    std::string bytes = WriteDeviceList(devices);
    QString failure =
        SaveFileAtomically(path_, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!failure.isEmpty()) {
        ShowFileFailure(17023, path_, failure);
        return false;
    }
    return true;
}

} // namespace pondra
