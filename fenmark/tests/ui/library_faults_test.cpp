// What a user keeps when things go wrong around the test library and the gauge: another Fenmark writing
// the library, a kill during a save, a full disk and a read-only folder during a save, an export and a
// chart picture, and the gauge going away in the middle of a test.
#include "fenmark/export/export_formats.h"
#include "suite/testing/save_faults.h"
#include "window_fixture.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include <QElapsedTimer>
#include <QTableView>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the whole file as raw bytes. The tests compare two such strings to show that a failed
// write left a file byte for byte, and they read the lock file with it. A file that cannot be
// opened gives an empty string.
std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// `jettool check FILE`: "ok\n" for a consistent file.
std::string jetCheck(const std::filesystem::path& file) {
    const char* tool = std::getenv("JETTOOL");
    EXPECT_NE(tool, nullptr) << "JETTOOL must name jettool";
    // Puts the tool and the file in single quotes so that paths with spaces reach the tool whole.
    // 2>&1 folds the tool's error output into the result, so any complaint makes the string differ
    // from "ok\n" and appears in the failure message.
    return commandOutput("'" + std::string(tool) + "' check '" + file.string() + "' 2>&1");
}

using suite::testing::ScopedFileSizeLimit;
using suite::testing::ScopedReadOnlyFolder;

// Builds on MainWindowFixture, which supplies the folder dir_, the recorded boxes_, window_, act()
// and the simulator helpers. library() is data.rmd in that folder, the library that openWindow()
// opens when given no path.
class LibraryFaults : public MainWindowFixture {
protected:
    // Online with a new test recorded (samples taken, not saved yet).
    void recordTest(int samples) {
        startSim();
        openWindow();
        goOnline();
        // Records a new test named t1 in mode 0 with `samples` samples, left pending and unsaved.
        // ASSERT_NO_FATAL_FAILURE carries a fatal failure inside runTest out of this helper.
        ASSERT_NO_FATAL_FAILURE(runTest(NewTestInput{"t1", "batch 7", "a description", 0, {}, {}}, samples));
        // Recording must not raise any message box; if one came up, its text is printed.
        ASSERT_TRUE(boxes_.empty()) << boxes_.last().text;
    }
    std::filesystem::path library() const { return dir_ / "data.rmd"; }
};

} // namespace

// A second, real program process holds shared.rmd. This window must refuse the library and name
// the holder by its pid. Once the holder is killed, its leftover lock must block nobody.
TEST_F(LibraryFaults, AnotherFenmarkWritingTheLibraryIsNamedAndTheLibraryIsNotOpened) {
    const char* exe = std::getenv("FENMARK");
    ASSERT_NE(exe, nullptr) << "FENMARK must name the program";
    ASSERT_TRUE(Tfrm_main::ResToFile("SRC1", "FILE1", dir_ / "shared.rmd"));
    TempDir runtime; // its own runtime folder: the single-instance lock does not see this process
    // In the child, the environment is set before execl. _exit(127) runs only if the exec itself
    // fails; _exit leaves this test process's exit handlers unrun in the child.
    const pid_t other = ::fork();
    if (other == 0) {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("EASYUSB23XX", ("sim:" + (runtime / "nobody.sock").string()).c_str(), 1);
        ::execl(exe, exe, (dir_ / "shared.rmd").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The lock file is shared.ldb beside shared.rmd and is read whole on every poll.
    const auto holder = [](const std::filesystem::path& lockFile) { return fileBytes(lockFile); };
    // The pid is matched between a tab and a newline, so a longer pid that merely contains the
    // same digits does not count. For example, pid 42 does not match "\t4213\n".
    const std::string pidField = "\t" + std::to_string(other) + "\n";
    // Polls up to 500 times, 20 ms apart (about 10 s), until the other process has written its pid
    // into the lock file.
    for (int i = 0; i < 500 && holder(dir_ / "shared.ldb").find(pidField) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(holder(dir_ / "shared.ldb").find(pidField), std::string::npos) << "the other Fenmark opened it";

    openWindow(path("shared.rmd"));
    EXPECT_TRUE(window_->startupFailed());
    EXPECT_EQ(window_->library(), nullptr);
    // Exactly one box: the refusal. The library is not opened.
    ASSERT_EQ(boxes_.shown().size(), 1u);
    const std::string message = boxes_.last().text;
    EXPECT_TRUE(message.starts_with("Failed open the indicated test folder.")) << message;
    EXPECT_NE(message.find("shared.rmd is in use by Fenmark (pid " + std::to_string(other) + ", user "),
              std::string::npos)
        << message;
    EXPECT_EQ(boxes_.last().caption, "Error");

    // Killed, the other program leaves its lock file behind; it blocks nobody.
    ::kill(other, SIGKILL);
    // SIGKILL gives the other process no chance to remove its lock. waitpid reaps it, so the pid
    // in the lock file no longer names a running process.
    int status = 0;
    ::waitpid(other, &status, 0);
    // The stale lock file is still present. The successful open below shows that a lock whose
    // holder is dead is passed over.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "shared.ldb"));
    boxes_.clear();
    openWindow(path("shared.rmd"));
    EXPECT_FALSE(window_->startupFailed()) << (boxes_.empty() ? "" : boxes_.last().text);
    EXPECT_NE(window_->library(), nullptr);
}

// Kills a writing child after 30, 120 and 400 ms. After each kill, the library must pass jettool's
// check, and every test must hold either all 40000 samples or none; any count in between would
// mean a batch was cut in half.
TEST_F(LibraryFaults, KilledSaveLeavesEverySampleOfATestOrNone) {
    ASSERT_TRUE(Tfrm_main::ResToFile("SRC1", "FILE1", library()));
    // Large batches make each addSamples call long enough that a kill often lands inside one.
    constexpr int kSamples = 40000;
    for (int delayMs : {30, 120, 400}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child writes tests t0, t1, … in an endless loop. Only the kill or an exception ends
        // it; an exception is swallowed and the child leaves through _exit(0).
        if (child == 0) {
            // The window's save: the samples of a test in one batch, test after test.
            try {
                TestLibrary lib(library());
                for (int round = 0;; ++round) {
                    NewTestRow row;
                    row.csmc = "t" + std::to_string(round);
                    const std::int32_t sid = lib.addTest(row);
                    std::vector<Sample> samples;
                    // Sample k gets {k*0.1, k*0.01}; for example, k = 3 gives {0.3, 0.03}.
                    for (int k = 0; k < kSamples; ++k)
                        samples.push_back({k * 0.1, k * 0.01});
                    lib.addSamples(sid, samples);
                }
            } catch (...) {
            }
            ::_exit(0);
        }
        // The growing delays place the kill at different points: inside the first batch, or after
        // several tests have been written.
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        // The same library is reused across all three rounds, so the check also covers the tests
        // that earlier children left behind.
        TestLibrary lib(library());
        EXPECT_EQ(jetCheck(library()), "ok\n") << "after a kill at " << delayMs << " ms";
        for (const TestRecord& t : lib.tests()) {
            const std::size_t n = lib.samples(t.sid).size();
            // n == 0 allows a test row whose batch of samples never got in.
            EXPECT_TRUE(n == 0 || n == kSamples) << "test " << t.sid << " holds " << n << " samples";
        }
    }
}

TEST_F(LibraryFaults, FullDiskDuringASaveKeepsTheLibraryAndNamesTheReason) {
    recordTest(400);
    // Snapshot of the library before the failing save, to prove the save changed no byte.
    const std::string before = fileBytes(library());
    {
        // The limit is the library's current size, so any growth of the file fails, and the box
        // must carry EFBIG's text. The limit is lifted when this scope ends, before the checks and
        // the retry.
        ScopedFileSizeLimit full(before.size());
        act("act_save")->trigger();
    }
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_TRUE(boxes_.last().text.starts_with("Failed save the test data.")) << boxes_.last().text;
    EXPECT_NE(boxes_.last().text.find(std::strerror(EFBIG)), std::string::npos) << boxes_.last().text;
    EXPECT_EQ(fileBytes(library()), before);
    EXPECT_EQ(jetCheck(library()), "ok\n");

    // The samples are still pending: with room again, Save keeps every one of them.
    ASSERT_TRUE(window_->newtest());
    ASSERT_TRUE(act("act_save")->isEnabled());
    boxes_.clear();
    act("act_save")->trigger();
    EXPECT_TRUE(boxes_.empty()) << boxes_.last().text;
    EXPECT_FALSE(window_->newtest());
    // The retry stores all 400 pending samples under the first test.
    EXPECT_EQ(window_->library()->samples(window_->library()->tests().at(0).sid).size(), 400u);
    EXPECT_EQ(jetCheck(library()), "ok\n");
}

TEST_F(LibraryFaults, ReadOnlyFolderDuringASaveKeepsTheLibraryAndNamesTheReason) {
    recordTest(50);
    const std::string before = fileBytes(library());
    {
        // If effective() reports that the folder is still writable for this process, the test is
        // skipped rather than failed.
        ScopedReadOnlyFolder readOnly(dir_.path());
        if (!readOnly.effective())
            GTEST_SKIP() << "this system does not let the test give up its right to write anywhere";
        act("act_save")->trigger();
    }
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_TRUE(boxes_.last().text.starts_with("Failed save the test data.")) << boxes_.last().text;
    // The reason in the box is EACCES's text.
    EXPECT_NE(boxes_.last().text.find(std::strerror(EACCES)), std::string::npos) << boxes_.last().text;
    EXPECT_EQ(fileBytes(library()), before);
    EXPECT_EQ(jetCheck(library()), "ok\n");
}

// Two opens of a saved library. The first is in a folder that others may not enter, where startup
// must fail and give the reason. The second is in a folder that may be read but not written, where
// the library opens read-only with a notice.
TEST_F(LibraryFaults, ALibraryInAReadOnlyFolderOpensForReadingAndSaysSo) {
    recordTest(30);
    act("act_save")->trigger();
    ASSERT_TRUE(boxes_.empty()) << boxes_.last().text;
    // Closing the window first means the snapshot below already holds whatever the close wrote.
    // The final comparison then catches writes made by the read-only window alone.
    window_.reset();
    const std::string before = fileBytes(library());
    // A folder the user may not even look into: the reason, and no crash.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::others_all,
                                 std::filesystem::perm_options::remove);
    {
        ScopedReadOnlyFolder readOnly(dir_.path());
        if (!readOnly.effective())
            GTEST_SKIP() << "this system does not let the test give up its right to write anywhere";
        openWindow(path("data.rmd"));
    }
    EXPECT_TRUE(window_->startupFailed());
    ASSERT_FALSE(boxes_.empty());
    EXPECT_NE(boxes_.last().text.find(std::strerror(EACCES)), std::string::npos) << boxes_.last().text;
    window_.reset();
    boxes_.clear();

    // One the user may read but not write.
    std::filesystem::permissions(dir_.path(),
                                 std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    {
        // There is no effective() check here: the block above already skipped the test when the
        // folder could not be made read-only.
        ScopedReadOnlyFolder readOnly(dir_.path());
        openWindow(path("data.rmd"));
    }
    // Unlike the first open, read access is enough for the program to go on.
    EXPECT_FALSE(window_->startupFailed()) << "the program goes on";
    ASSERT_NE(window_->library(), nullptr);
    ASSERT_FALSE(boxes_.empty());
    // The read-only notice is the first box shown; any later boxes do not matter here.
    const std::string message = boxes_.shown().front().text;
    EXPECT_NE(message.find("data.rmd is opened read-only: "), std::string::npos) << message;
    EXPECT_NE(message.find(std::strerror(EACCES)), std::string::npos) << "the reason" << message;
    // The one test saved above is listed.
    EXPECT_EQ(window_->library()->tests().size(), 1u) << "its tests are shown";

    // Going online shows that even with the gauge linked, New and Delete stay disabled for a
    // read-only library.
    goOnline();
    EXPECT_FALSE(act("act_new")->isEnabled()) << "nothing can be recorded into it";
    EXPECT_FALSE(act("act_deletedata")->isEnabled());
    window_->close();
    // Compared with the snapshot taken after the first window was destroyed.
    EXPECT_EQ(fileBytes(library()), before) << "no clean-up writes at close";
}

// An export that fails for a full disk or an unwritable folder must leave the earlier export
// untouched. A later export with room must replace it and report success.
TEST_F(LibraryFaults, FullDiskAndReadOnlyFolderDuringAnExportKeepTheOldFile) {
    recordTest(300);
    act("act_save")->trigger();
    ASSERT_TRUE(boxes_.empty()) << boxes_.last().text;
    const auto exported = dir_ / "out" / "tests.csv";
    std::filesystem::create_directory(exported.parent_path());
    // Contents of the earlier export, which every failed export must leave intact.
    std::ofstream(exported) << "the export before\r\n";
    // Answers the export prompt with the fixed path and the CSV format, without showing a dialog.
    // `exported` is captured by reference and lives until the test ends.
    window_->prompts().exportFile = [&](const QString&, const QString&, const QString&) {
        return ChosenFile{QString::fromStdString(exported.string()), int(ExportFormat::Csv)};
    };
    const auto exportNow = [&] { act("act_exportdata")->trigger(); };
    // Each fault is paired with the errno whose strerror text the box must contain.
    const struct {
        const char* fault;
        int error;
    } cases[] = {{"full disk", EFBIG}, {"read-only folder", EACCES}};
    for (const auto& c : cases) {
        boxes_.clear();
        if (c.error == EFBIG) {
            // A 64-byte limit: any write past 64 bytes fails with EFBIG.
            ScopedFileSizeLimit full(64);
            exportNow();
        } else {
            ScopedReadOnlyFolder readOnly(exported.parent_path());
            // continue skips only this case, so the final successful export still runs.
            if (!readOnly.effective())
                continue;
            exportNow();
        }
        ASSERT_EQ(boxes_.shown().size(), 1u) << c.fault;
        EXPECT_NE(boxes_.last().text.find(std::strerror(c.error)), std::string::npos)
            << c.fault << ": " << boxes_.last().text;
        EXPECT_EQ(fileBytes(exported), "the export before\r\n") << c.fault;
    }
    boxes_.clear();
    // With no limits in force, the export succeeds and replaces the file's contents.
    exportNow();
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.last().text, "Lead-out data successfully!");
    EXPECT_NE(fileBytes(exported), "the export before\r\n");
}

// The same two faults applied to saving the chart as a picture over an existing plot.jpg.
TEST_F(LibraryFaults, FullDiskAndReadOnlyFolderDuringASaveChartKeepTheOldPicture) {
    recordTest(50);
    act("act_save")->trigger();
    ASSERT_TRUE(boxes_.empty()) << boxes_.last().text;
    const auto picture = dir_ / "out" / "plot.jpg";
    std::filesystem::create_directory(picture.parent_path());
    std::ofstream(picture) << "the picture before";
    window_->prompts().saveImage = [&](const QString&, const QString&) {
        // Answers the image prompt with the fixed path and 1 as the second value, without showing
        // a dialog.
        return std::pair{QString::fromStdString(picture.string()), 1};
    };
    const struct {
        const char* fault;
        int error;
    } cases[] = {{"full disk", EFBIG}, {"read-only folder", EACCES}};
    for (const auto& c : cases) {
        boxes_.clear();
        // The program asks before replacing plot.jpg. The queued Yes lets it reach the failing
        // write, which is why two boxes are expected below: the question, then the error.
        boxes_.answerNext(MessageAnswer::Yes); // replace it
        if (c.error == EFBIG) {
            ScopedFileSizeLimit full(64);
            act("act_saveas_chart")->trigger();
        } else {
            ScopedReadOnlyFolder readOnly(picture.parent_path());
            if (!readOnly.effective())
                continue;
            act("act_saveas_chart")->trigger();
        }
        ASSERT_EQ(boxes_.shown().size(), 2u) << c.fault;
        // rfind(prefix, 0) == 0 is a starts-with test.
        EXPECT_EQ(boxes_.last().text.rfind("Failed save the chart image " + picture.string(), 0), 0u)
            << c.fault << ": " << boxes_.last().text;
        EXPECT_NE(boxes_.last().text.find(std::strerror(c.error)), std::string::npos)
            << c.fault << ": " << boxes_.last().text;
        EXPECT_EQ(fileBytes(picture), "the picture before") << c.fault;
        // Only plot.jpg remains in the folder, so no temporary file from the failed save is left
        // behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(picture.parent_path()), {}), 1)
            << c.fault << ": no temporary file is left";
    }
}

TEST_F(LibraryFaults, SaveAsOnAFullDiskKeepsTheOldCopyAndNamesTheReason) {
    recordTest(300);
    act("act_save")->trigger();
    ASSERT_TRUE(boxes_.empty()) << boxes_.last().text;
    const auto folder = dir_ / "copies";
    std::filesystem::create_directory(folder);
    // An earlier copy, smaller than the library: the disk is full before the new copy is whole.
    ASSERT_TRUE(Tfrm_main::ResToFile("SRC1", "FILE1", folder / "copy2.rmd"));
    const std::string old = fileBytes(folder / "copy2.rmd");
    // Because the library is larger than the old copy and the limit below is the old copy's size,
    // writing the whole library must fail. For example, if the old copy is N bytes, the new copy
    // stops at N.
    ASSERT_GT(std::filesystem::file_size(library()), old.size());
    const struct {
        const char* name;
        bool exists;
    } targets[] = {{"copy2.rmd", true}, {"fresh.rmd", false}};
    for (const auto& t : targets) {
        SCOPED_TRACE(t.name);
        boxes_.clear();
        // The save dialog answers with this target path.
        saveAnswers_ = {QString::fromStdString((folder / t.name).string())};
        if (t.exists)
            boxes_.answerNext(MessageAnswer::Yes); // replace it
        {
            ScopedFileSizeLimit full(old.size());
            act("act_save_mdb")->trigger();
        }
        ASSERT_FALSE(boxes_.empty());
        EXPECT_TRUE(boxes_.last().text.starts_with("Failed save the test document.")) << boxes_.last().text;
        EXPECT_NE(boxes_.last().text.find(std::strerror(EFBIG)), std::string::npos) << boxes_.last().text;
        EXPECT_EQ(boxes_.last().caption, "Error");
        // The existing copy stays and the new name never appears; no empty or partial copy is
        // left.
        EXPECT_EQ(std::filesystem::exists(folder / t.name), t.exists) << "no empty or partial copy";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file";
    }
    EXPECT_EQ(fileBytes(folder / "copy2.rmd"), old) << "the old copy byte for byte";
    EXPECT_EQ(jetCheck(folder / "copy2.rmd"), "ok\n");

    // With room again the copy replaces it whole.
    boxes_.clear();
    saveAnswers_ = {QString::fromStdString((folder / "copy2.rmd").string())};
    boxes_.answerNext(MessageAnswer::Yes);
    act("act_save_mdb")->trigger();
    // A successful Save As shows no box of its own.
    ASSERT_EQ(boxes_.shown().size(), 1u) << "only the replace question";
    EXPECT_EQ(fileBytes(folder / "copy2.rmd"), fileBytes(library()));
    // Save As writes a copy but keeps working on the open library.
    EXPECT_EQ(window_->testfile(), QString::fromStdString(library().string()));
}

// A gauge that stops answering in the middle of a recording, killed or held still for a while: the run
// stops, every recorded sample stays pending in the grid and on the chart, the user is told, and can
// save them offline, go on recording once the gauge is back, or discard them.
TEST_F(LibraryFaults, GaugeGoneMidTestKeepsTheRecordedSamplesPending) {
    // Leaves 5 samples pending with the poll running.
    recordTest(5);
    ASSERT_TRUE(window_->pollActive());
    // The poll's next ticks, 100 ms apart on the test clock.
    const auto tick = [&](int times = 1) {
        for (int i = 0; i < times; ++i) {
            clockMs_ += 100;
            window_->pollTick();
        }
    };
    // Checks the state after the gauge is lost, with the expected pending count. Its ASSERTs leave
    // only the lambda, so each call is wrapped in ASSERT_NO_FATAL_FAILURE.
    const auto expectKept = [&](std::size_t samples) {
        EXPECT_FALSE(window_->pollActive()) << "the timer would go on asking";
        ASSERT_EQ(boxes_.shown().size(), 1u) << "one message, no loop of error boxes";
        const std::string& text = boxes_.last().text;
        EXPECT_NE(text.find("stopped answering"), std::string::npos) << text;
        // The text must not contain the word "software".
        EXPECT_EQ(text.find("software"), std::string::npos) << text;
        EXPECT_NE(text.find(std::to_string(samples) + " recorded samples"), std::string::npos) << text;
        EXPECT_FALSE(window_->linked());
        EXPECT_TRUE(window_->newtest()) << "the test is still pending";
        EXPECT_FALSE(window_->testing()) << "the run stopped";
        EXPECT_EQ(window_->pendingSamples().size(), samples);
        EXPECT_EQ(window_->curve().size(), samples);
        EXPECT_EQ(child<QTableView>("grdeh2")->model()->rowCount(), int(samples));
        EXPECT_TRUE(act("act_save")->isEnabled());
        EXPECT_TRUE(act("act_new")->isEnabled());
        EXPECT_EQ(act("act_new")->text(), "Cancel");
        EXPECT_FALSE(act("act_start")->isEnabled()) << "recording needs the gauge";
    };

    // Killed: the poll's next tick finds it gone.
    sim_->stop();
    tick();
    // Lets about 300 ms of real events run, so any queued reaction to the lost link, such as a
    // repeated error box, happens before the boxes are counted.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_NO_FATAL_FAILURE(expectKept(5));

    // Back again: online, "Run" goes on with the same test after its last X, "Save" keeps all of it.
    boxes_.clear();
    // A new simulator on the same socket, holding a reading of 3.
    sim_ = std::make_unique<GaugeSimProcess>(
        dir_ / "gauge.sock", std::vector<std::string>{"--profile", "hold", "--amplitude", "3"});
    goOnline();
    ASSERT_TRUE(window_->newtest());
    ASSERT_TRUE(act("act_start")->isEnabled());
    act("act_start")->trigger();
    // Three more samples: 5 + 3 = 8, as checked below.
    tick(3);
    act("act_save")->trigger();
    EXPECT_TRUE(boxes_.empty()) << boxes_.last().text;
    const auto first = window_->library()->tests().at(0);
    const auto saved = window_->library()->samples(first.sid);
    ASSERT_EQ(saved.size(), 8u);
    // X rises strictly across the gap, so the resumed run continues after the last X; restarting
    // from zero would repeat X values.
    for (std::size_t i = 1; i < saved.size(); ++i)
        EXPECT_GT(saved[i].cstm, saved[i - 1].cstm) << i;

    // Held still for longer than an exchange waits: the same; this time the samples are discarded.
    newTestAnswer_ = NewTestInput{"t2", "batch 8", "the gauge pauses", 0, {}, {}};
    act("act_new")->trigger();
    act("act_start")->trigger();
    // Four samples, then one tick while the simulator is suspended. That exchange must give up.
    // The simulator is resumed afterwards, but the window has already dropped the link.
    tick(4);
    sim_->suspend();
    tick();
    sim_->resume();
    ASSERT_NO_FATAL_FAILURE(expectKept(4));
    // The discarded t2 leaves only t1, with its 8 samples.
    act("act_new")->trigger(); // "Cancel"
    EXPECT_FALSE(window_->newtest());
    EXPECT_EQ(window_->library()->tests().size(), 1u) << "the discarded test is gone";
    EXPECT_EQ(window_->library()->sampleCount(), 8u);

    // Saved offline, straight after the gauge went away.
    boxes_.clear();
    // Goes online again with the resumed simulator.
    goOnline();
    newTestAnswer_ = NewTestInput{"t3", "batch 9", "saved offline", 0, {}, {}};
    act("act_new")->trigger();
    act("act_start")->trigger();
    tick(2);
    sim_->stop();
    tick();
    ASSERT_NO_FATAL_FAILURE(expectKept(2));
    act("act_save")->trigger();
    // The single box is the gauge message checked above; the offline save itself adds none.
    EXPECT_EQ(boxes_.shown().size(), 1u) << boxes_.last().text;
    EXPECT_FALSE(window_->newtest());
    const auto tests = window_->library()->tests();
    // t1 and t3; t2 was discarded.
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(window_->library()->samples(tests.back().sid).size(), 2u);
}
