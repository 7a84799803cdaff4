#pragma once

#include "pondra/device_list.h"

#include <QString>

namespace pondra {

// "Geraete.dat" in the current folder: read at start, written at the end. A file that cannot be read whole
// is never written over. A damaged one is moved aside as "Geraete.dat.bad" and the devices read before
// the damage are kept; one that cannot be read, or cannot be moved aside, stays as it is and the list is
// not written back. Either is told to the user once, when it is found.
class CDeviceListFile {
public:
    explicit CDeviceListFile(QString path = QString::fromLatin1(
                                 kDeviceListFile.data(), static_cast<qsizetype>(kDeviceListFile.size())));

    // A missing file is an empty list.
    DeviceList Load();
    // Replaces the file whole (or leaves it as it was and tells why, giving false). Does nothing when the
    // file found at start must not be written over.
    bool Save(const DeviceList& devices);

    // False while the file found at start must stay as it is.
    bool Writable() const { return writable_; }
    // Where a damaged file was moved to; empty when none was.
    const QString& DamagedCopy() const { return damagedCopy_; }

private:
    QString path_;
    bool writable_ = true;
    QString damagedCopy_;
};

} // namespace pondra
