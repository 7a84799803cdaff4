#include "program_folder.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <unistd.h>

namespace fenmark {

std::filesystem::path programFolder() {
    const std::filesystem::path beside = QCoreApplication::applicationDirPath().toStdString();
    if (::access(beside.c_str(), W_OK) == 0)
        return beside;
    std::filesystem::path data =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    data /= "Fenmark";
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    return data;
}

} // namespace fenmark
