// Saves a series of N readings to PATH through the series document, as File > Save does, so a test can
// kill the process in the middle. Prints "saving" just before the save starts; exits 0 when it
// succeeded, 1 when the save refused (its message on stderr), 2 on wrong arguments.
#include "pondra/series_document.h"
#include "suite/message_box.h"

#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QFileInfo>
#include <QSettings>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const long count = std::atol(argv[2]);
    // The document writes its settings when it closes: keep them beside the file, away from the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QFileInfo(path).absoluteDir().filePath(QStringLiteral("save-child-settings")));
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService service(boxes);

    pondra::CDeviceRegistry devices;
    pondra::CSettingsStore settings(QStringLiteral("PondraSaveChild"));
    pondra::CVoskBCDoc document(devices, settings);
    document.OnNewDocument();
    auto& records = document.Data().records;
    records.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i)
        records.push_back({0.1 * static_cast<double>(i), 0.01 * static_cast<double>(i % 100000), 1, 2});
    std::puts("saving");
    std::fflush(stdout);
    if (document.OnSaveDocument(path))
        return 0;
    for (const auto& box : boxes.shown())
        std::fprintf(stderr, "%s\n", box.text.c_str());
    return 1;
}
