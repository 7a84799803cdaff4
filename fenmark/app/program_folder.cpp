/*
 * Picks the writable folder for the program's files by passing the application directory, the name
 * Fenmark and the generic data location to suite::programFolders.
 */
#include "program_folder.h"

#include "suite/program_folders.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace fenmark {

std::filesystem::path programFolder() {
    const std::filesystem::path dataHome =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    return suite::programFolders(QCoreApplication::applicationDirPath().toStdString(), "Fenmark", dataHome)
        .writable;
}

} // namespace fenmark
