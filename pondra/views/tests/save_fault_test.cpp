// Saves that meet a full disk, a folder without write access or a kill: the file that was there before
// stays byte for byte, and the user is told once why the save failed.
#include "pondra/device_list_file.h"
#include "pondra/series_document.h"
#include "pondra/series_file.h"
#include "pondra/series_io.h"
#include "pondra/text_document.h"
#include "pondra/text_log_frame.h"
#include "pondra_app.h"
#include "transfer_settings.h"
#include "window_test_support.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include <QDir>
#include <QProcess>
#include <QTextEdit>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace pondra;
using pondra::testing::SpinUntil;

namespace {

// Every write beyond `bytes` into any file fails with EFBIG, as on a full disk. SIGXFSZ is ignored
// meanwhile, as Pondra itself does, so the write fails instead of ending the process.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

// The folder takes no new files and no renames: mode 0555. Root passes over modes, so for root this
// thread also gives up the capabilities that allow it until the object ends.
class ScopedReadOnlyFolder {
public:
    explicit ScopedReadOnlyFolder(const std::filesystem::path& folder) : folder_(folder) {
        ::chmod(folder_.c_str(), 0555);
        if (::geteuid() == 0 && capabilities(false))
            dropped_ = true;
    }
    ~ScopedReadOnlyFolder() {
        if (dropped_)
            capabilities(true);
        ::chmod(folder_.c_str(), 0755);
    }
    ScopedReadOnlyFolder(const ScopedReadOnlyFolder&) = delete;
    ScopedReadOnlyFolder& operator=(const ScopedReadOnlyFolder&) = delete;

private:
    static bool capabilities(bool on) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) != 0)
            return false;
        const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        data[0].effective = on ? data[0].effective | (mask & data[0].permitted) : data[0].effective & ~mask;
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    std::filesystem::path folder_;
    bool dropped_ = false;
};

std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

// True while process `pid` holds a file in `folder` open: the save's temporary file, named or not.
bool writesInto(qint64 pid, const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && startsWith(target.string(), folder.string() + "/"))
            return true;
    }
    return false;
}

class SaveFaults : public pondra::testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        ::chmod(folder.c_str(), 0755);
        WindowTest::TearDown();
    }

    // A folder of its own for the files under test, so the settings files stay out of it.
    std::filesystem::path folder = dir / "files";
};

// Each kind of save Pondra makes, one file each.
struct SaveCase {
    const char* name;
    const char* file;
    int message; // the message the failure starts with
    std::function<bool(const QString& path)> save;
};

TEST_F(SaveFaults, FullDiskAndReadOnlyFolderLeaveTheOldFileAndSayWhyOnce) {
    CVoskBCDoc series(devices, settings);
    series.OnNewDocument();
    for (int i = 0; i < 2000; ++i)
        series.Data().records.push_back({0.1 * i, 12.5 + i, 1, 2});
    auto* textLog = new CTextFileDoc(devices, settings);
    textLog->OnNewDocument();
    CTextChildFrame textFrame(textLog, devices);
    textFrame.View().TextArea()->setPlainText(QString("1 12.50\t g\n").repeated(500));
    const DeviceList deviceList{{"NV-ZE", "SI", "COM1: baud=9600 parity=N data=8 stop=1"},
                                {"QT-6000", "P", "TCP/IP: 10.0.0.5:4001"}};

    const SaveCase saves[] = {
        {"series", "series.vbc", 17020, [&](const QString& path) { return series.OnSaveDocument(path); }},
        {"series CSV export", "series.csv", 17113,
         [&](const QString& path) { return series.ExportCsv(path); }},
        {"text log", "log.txt", 17020, [&](const QString& path) { return textFrame.Save(path); }},
        {"text log export", "log.csv", 17113, [&](const QString& path) { return textFrame.Export(path); }},
        {"device list", "Geraete.dat", 17023,
         [&](const QString& path) { return CDeviceListFile(path).Save(deviceList); }},
    };
    struct Fault {
        const char* name;
        int error;
        std::function<std::unique_ptr<void, void (*)(void*)>()> begin;
    };
    auto scoped = [](auto* object) {
        return std::unique_ptr<void, void (*)(void*)>(
            object, [](void* p) { delete static_cast<std::remove_pointer_t<decltype(object)>*>(p); });
    };
    const Fault faults[] = {
        {"full disk", EFBIG, [&] { return scoped(new ScopedFileSizeLimit(64)); }},
        {"read-only folder", EACCES, [&] { return scoped(new ScopedReadOnlyFolder(folder)); }},
    };
    const std::string old = std::string("saved before\r\n", 14) + std::string(300, 'o');

    for (const Fault& fault : faults) {
        for (const SaveCase& save : saves) {
            SCOPED_TRACE(std::string(fault.name) + ": " + save.name);
            const auto file = folder / save.file;
            const QString path = QString::fromStdString(file.string());
            std::ofstream(file, std::ios::binary) << old;
            const auto before = namesIn(folder);
            series.SetModified(true);
            boxes.clear();
            bool saved = true;
            {
                auto active = fault.begin();
                saved = save.save(path);
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(dir.readFile("files/" + std::string(save.file)), old);
            EXPECT_EQ(namesIn(folder), before) << "a temporary file was left behind";
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_TRUE(startsWith(boxes.last().text, LoadString(save.message))) << boxes.last().text;
            EXPECT_NE(boxes.last().text.find(std::strerror(fault.error)), std::string::npos)
                << boxes.last().text;
            EXPECT_NE(boxes.last().text.find(save.file), std::string::npos) << boxes.last().text;
            if (std::string(save.name) == "series") {
                EXPECT_TRUE(series.IsModified()); // still unsaved
            }

            // Without the fault the same save goes through, so it was the fault that stopped it.
            boxes.clear();
            EXPECT_TRUE(save.save(path));
            EXPECT_NE(dir.readFile("files/" + std::string(save.file)), old);
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST_F(SaveFaults, KillDuringASeriesSaveLeavesTheOldOrTheNewFileWhole) {
    const char* child = std::getenv("PONDRA_SAVE_CHILD");
    ASSERT_NE(child, nullptr) << "PONDRA_SAVE_CHILD must name the save helper";
    const QString records = QStringLiteral("300000");
    // The new file as an undisturbed save writes it.
    const auto reference = folder / "reference.vbc";
    ASSERT_EQ(QProcess::execute(child, {QString::fromStdString(reference.string()), records}), 0);
    std::string newBytes = dir.readFile("files/reference.vbc");
    std::filesystem::remove(reference);
    SeriesData check;
    ASSERT_EQ(ReadSeriesFile(newBytes, check), SeriesLoad::Ok);

    SeriesData older;
    older.deviceName = "NV-ZE";
    older.records = {{0.5, 12.5, 1, 2}, {1.0, 12.75, 1, 2}};
    const std::string oldBytes = WriteSeriesFile(older);
    const auto file = folder / "series.vbc";

    // Killed as soon as the save has its temporary file open (-1), after growing waits, and once not at
    // all (-2).
    const int waitsMs[] = {-1, -1, -1, 0, 5, 20, 60, 150, 400, 1500, -2};
    int keptOld = 0, tookNew = 0, killedWhileWriting = 0;
    for (int wait : waitsMs) {
        SCOPED_TRACE(wait);
        std::ofstream(file, std::ios::binary) << oldBytes;
        QProcess process;
        process.start(child, {QString::fromStdString(file.string()), records});
        ASSERT_TRUE(process.waitForStarted());
        ASSERT_TRUE(process.waitForReadyRead(30000));
        bool killedWhileTemporary = false;
        if (wait == -1) {
            SpinUntil(
                [&] {
                    if (process.state() != QProcess::Running)
                        return true;
                    if (writesInto(process.processId(), folder)) {
                        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
                        killedWhileTemporary = true;
                        return true;
                    }
                    return false;
                },
                std::chrono::seconds(30));
        } else if (wait >= 0) {
            SpinUntil([] { return false; }, std::chrono::milliseconds(wait));
            if (process.state() == QProcess::Running)
                ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        }
        if (process.state() != QProcess::NotRunning) {
            ASSERT_TRUE(process.waitForFinished(30000));
        }
        if (killedWhileTemporary && process.exitStatus() == QProcess::CrashExit)
            ++killedWhileWriting;

        const std::string after = dir.readFile("files/series.vbc");
        EXPECT_TRUE(after == oldBytes || after == newBytes) << "a torn file of " << after.size() << " bytes";
        keptOld += after == oldBytes;
        tookNew += after == newBytes;
        // A kill may leave the unfinished temporary file beside the series (where the system has no
        // unnamed temporary files), never the series torn.
        for (const auto& name : namesIn(folder))
            if (startsWith(name, ".series.vbc.tmp"))
                std::filesystem::remove(folder / name);
    }
    std::printf("kill -9 during a series save: %d kept the old file, %d the new one (%d killed while the "
                "temporary file was being written)\n",
                keptOld, tookNew, killedWhileWriting);
    EXPECT_GE(killedWhileWriting, 1);
    EXPECT_GE(keptOld, 1);
    EXPECT_GE(tookNew, 1);
}

// Two Pondras on one series file (the save helper is the other one, a program of its own): the one that
// saves second is asked before it replaces the readings the other saved meanwhile, and keeps the other's
// file when the user says no. The other's save also removed a temporary file a killed save had left.
TEST_F(SaveFaults, SavingOverASeriesFileAnotherProgramChangedAsksFirst) {
    const char* child = std::getenv("PONDRA_SAVE_CHILD");
    ASSERT_NE(child, nullptr) << "PONDRA_SAVE_CHILD must name the save helper";
    const auto file = folder / "shared.vbc";
    const QString path = QString::fromStdString(file.string());
    SeriesData first;
    first.deviceName = "NV-ZE";
    first.records = {{0.5, 12.5, 1, 2}};
    std::ofstream(file, std::ios::binary) << WriteSeriesFile(first);

    CVoskBCDoc here(devices, settings);
    ASSERT_TRUE(here.OnOpenDocument(path));
    here.Data().records.push_back({1.0, 12.75, 1, 2});
    here.SetModified(true);
    EXPECT_FALSE(here.ChangedOnDisk(path));

    QProcess ended; // a process that is gone: its leftover temporary is stale
    ended.start("sleep", {"0.1"});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedId = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const std::string stale = ".shared.vbc.tmp" + std::to_string(endedId) + ".1";
    std::ofstream(folder / stale) << "half a save";
    ASSERT_EQ(QProcess::execute(child, {path, "5"}), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / stale));
    const std::string theirs = dir.readFile("files/shared.vbc");
    EXPECT_TRUE(here.ChangedOnDisk(path));

    const std::string question = Resources().String(17248).arg(QDir::toNativeSeparators(path)).toStdString();
    boxes.answerNext(suite::MessageAnswer::No);
    EXPECT_FALSE(SaveSeriesInteractive(here, nullptr, false));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, question);
    EXPECT_EQ(dir.readFile("files/shared.vbc"), theirs);
    EXPECT_TRUE(here.IsModified());

    boxes.answerNext(suite::MessageAnswer::Yes);
    EXPECT_TRUE(SaveSeriesInteractive(here, nullptr, false));
    EXPECT_EQ(dir.readFile("files/shared.vbc"), WriteSeriesFile(here.Data()));
    // Its own saves since then ask nothing.
    here.Data().records.push_back({1.5, 13.0, 1, 2});
    EXPECT_TRUE(SaveSeriesInteractive(here, nullptr, false));
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(dir.readFile("files/shared.vbc"), WriteSeriesFile(here.Data()));
}

TEST_F(SaveFaults, DamagedDeviceListKeepsItsWholeDevicesAndIsNeverWrittenOver) {
    const DeviceList three{{"NV-ZE", "SI", "COM1: baud=9600 parity=N data=8 stop=1"},
                           {"QT-6000", "P", "TCP/IP: 10.0.0.5:4001"},
                           {"RV-2", "S", "COM2: baud=4800 parity=N data=8 stop=1"}};
    const std::string whole = WriteDeviceList(three);
    const std::string damaged = whole.substr(0, whole.size() - 5); // cut inside the third device
    const DeviceList firstTwo(three.begin(), three.begin() + 2);
    const auto file = folder / "Geraete.dat";
    const QString path = QString::fromStdString(file.string());

    // In a writable folder the damaged file is moved aside, said once, and a whole list is written.
    std::ofstream(file, std::ios::binary) << damaged;
    CDeviceListFile list(path);
    EXPECT_EQ(list.Load(), firstTwo);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.last().text.find("Geraete.dat.bad"), std::string::npos) << boxes.last().text;
    EXPECT_EQ(dir.readFile("files/Geraete.dat.bad"), damaged);
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(list.Save(firstTwo));
    boxes.clear();
    EXPECT_EQ(CDeviceListFile(path).Load(), firstTwo);
    EXPECT_TRUE(boxes.empty());

    // Damaged again: the earlier damaged copy is not replaced.
    std::ofstream(file, std::ios::binary) << damaged.substr(0, 20);
    CDeviceListFile again(path);
    EXPECT_EQ(again.Load().size(), 0u);
    EXPECT_EQ(again.DamagedCopy().toStdString(), file.string() + ".bad2");
    EXPECT_EQ(dir.readFile("files/Geraete.dat.bad"), damaged);
    EXPECT_EQ(dir.readFile("files/Geraete.dat.bad2"), damaged.substr(0, 20));

    // In a folder that takes no new name the damaged file stays where it is and is not written over.
    std::filesystem::remove(folder / "Geraete.dat.bad");
    std::filesystem::remove(folder / "Geraete.dat.bad2");
    std::ofstream(file, std::ios::binary) << damaged;
    boxes.clear();
    CDeviceListFile stuck(path);
    {
        ScopedReadOnlyFolder readOnly(folder);
        EXPECT_EQ(stuck.Load(), firstTwo);
    }
    EXPECT_FALSE(stuck.Writable());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(startsWith(boxes.last().text, LoadString(17022))) << boxes.last().text;
    EXPECT_TRUE(stuck.Save(three)); // nothing to do, nothing more to say
    EXPECT_EQ(dir.readFile("files/Geraete.dat"), damaged);
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(SaveFaults, ProgramStartWithADamagedDeviceListSaysSoOnceAndEndsWithAWholeList) {
    // The program's own folder is the current one (the fixture's temporary folder).
    const DeviceList two{{"NV-ZE", "SI", "COM1: baud=9600 parity=N data=8 stop=1"},
                         {"QT-6000", "P", "TCP/IP: 10.0.0.5:4001"}};
    const std::string whole = WriteDeviceList(two);
    dir.writeFile("Geraete.dat", whole + "garbage after the list");
    auto lockFolder = dir / "locks";
    std::filesystem::create_directories(lockFolder);
    {
        CPondraApp app(pondra::testing::BundleDirPath(), lockFolder);
        ASSERT_TRUE(app.InitInstance({"Pondra"}, false));
        EXPECT_EQ(app.Devices().Size(), 2);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_NE(boxes.last().text.find("Geraete.dat.bad"), std::string::npos) << boxes.last().text;
        app.ExitInstance();
    }
    EXPECT_EQ(dir.readFile("Geraete.dat"), whole);
    EXPECT_EQ(dir.readFile("Geraete.dat.bad"), whole + "garbage after the list");
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(SaveFaults, SettingsThatCannotBeWrittenAreToldOnceAndTheFileStays) {
    CSettingsStore store("PondraFaultTest");
    store.WriteInt("TimerS", 5);
    const auto file = std::filesystem::path(
        QSettings(CSettingsStore::kOrganization, "PondraFaultTest").fileName().toStdString());
    std::ifstream in(file, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(before.find("TimerS=5"), std::string::npos);
    {
        ScopedReadOnlyFolder readOnly(file.parent_path());
        TransferSettings transfer; // every transfer setting, as the transfer dialog writes them back
        transfer.timerS = 9;
        transfer.Write(store);
    }
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(startsWith(boxes.last().text, LoadString(17025))) << boxes.last().text;
}

} // namespace
