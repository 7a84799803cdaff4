#pragma once

#include "pondra/device_list_file.h"
#include "pondra/device_registry.h"
#include "pondra/settings_store.h"
#include "suite/program_folders.h"
#include "suite/single_instance_lock.h"

#include <filesystem>
#include <memory>
#include <string>

#include <QStringList>

class QTranslator;

namespace pondra {

class CMainFrame;

// The application object: language bundle, single instance, device list, main frame.
class CPondraApp {
public:
    static constexpr const char* kInstanceLock = "Tessaly";
    // Given to the instance a language switch starts, as "--restarted=<process id>", so it waits for this
    // one to let go of the lock.
    static constexpr const char* kRestartArgument = "--restarted";

    // `programFolder`: where the bundles and "language.ini" are; the device list is in the current folder.
    explicit CPondraApp(std::filesystem::path programFolder, std::filesystem::path lockFolder = {});
    // The bundles come from the first of `folders.shipped` that has them, "language.ini" is in
    // `folders.writable` (an installed program keeps it in the user's data folder).
    explicit CPondraApp(suite::ProgramFolders folders, std::filesystem::path lockFolder = {});
    ~CPondraApp();

    // The start sequence; false when the program must end (its message has been shown).
    bool InitInstance(const QStringList& arguments, bool showWindow = true);
    // Writes the device list to "Geraete.dat" in the current folder (not over a file that could not be
    // read whole at start).
    void ExitInstance();

    const std::string& Language() const { return language_; }
    void SwitchLanguage(const std::string& language);
    CMainFrame* MainFrame() const { return mainFrame_.get(); }
    CDeviceRegistry& Devices() { return devices_; }
    int OsKind() const { return osKind_; }

private:
    suite::ProgramFolders folders_;
    std::filesystem::path lockFolder_;
    std::string language_ = "en-us";
    int osKind_ = 0;
    std::unique_ptr<QTranslator> qtTranslator_;
    std::unique_ptr<suite::SingleInstanceLock> lock_;
    CDeviceListFile deviceFile_;
    CDeviceRegistry devices_;
    CSettingsStore settings_;
    std::unique_ptr<CMainFrame> mainFrame_;
    bool exited_ = false;
};

} // namespace pondra
