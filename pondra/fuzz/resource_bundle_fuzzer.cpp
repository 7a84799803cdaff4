// A resource bundle (english.dll, chinese.dll) is a file beside the program that anyone can replace. A
// damaged bundle must be refused or read without a crash; its string table is parsed line by line. Some
// of its strings are time formats (series export, density report, status bar): any text must format
// without a crash and within the length the callers expect.
#include "pondra/resource_bundle.h"
#include "pondra/time_stamp.h"
#include "suite/testing/temp_dir.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <QByteArray>
#include <QString>

namespace {

void formatTime(const std::string& format) {
    const pondra::TimeStamp when(pondra::TimeStatus::Valid, 0x01DB4C2A12345678);
    if (when.Format(format).size() > 127)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& text : pondra::CResourceBundle::ParseStringTable(bytes))
        formatTime(text.toStdString());
    formatTime(bytes.toStdString());

    suite::testing::TempDir folder;
    const std::string name = "bundle.dll";
    folder.writeFile(name, std::string(reinterpret_cast<const char*>(data), size));
    const auto file = folder / name;
    pondra::CResourceBundle bundle;
    if (bundle.Load(QString::fromStdString(file.string()))) {
        for (int id : bundle.StringIds())
            formatTime(bundle.String(id).toStdString());
        (void)bundle.Data(QStringLiteral("strings.txt"));
        (void)bundle.DialogPath(100);
    }
    return 0;
}
