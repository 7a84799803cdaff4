#pragma once

#include <QByteArray>
#include <QString>

namespace fenmark {

// A compound file (version 3, 512-byte sectors) holding one stream under the root storage, as Excel
// 97-2003 workbooks are stored. Streams shorter than the 4096-byte mini stream cut-off would belong in
// the mini stream, which this writer does not build: such a stream is padded with zero bytes to the
// cut-off, which a workbook reader ignores after the last EOF record.
QByteArray compoundFile(const QString& streamName, QByteArray stream);

} // namespace fenmark
