// The test library side of the main window: opening, creating and copying libraries, the two grids,
// deleting tests and registering the document type.

#include "fenmark/export/whole_file.h"
#include "file_type_registration.h"
#include "jet/error.h"
#include "suite/atomic_file.h"
#include "suite/message_box.h"
#include "test_grids.h"
#include "tfrm_dialog.h"
#include "tfrm_main.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>

#include <unistd.h>

namespace fenmark {
namespace {

// Shared by the open, reselect and save dialogs; the first entry limits the list to .rmd files.
constexpr char kFilter[] = "Test folder document(*.rmd);;Any file(*)";

} // namespace

// Copies the Qt resource at :/type/name into file; for example, name SRC1 with type FILE1 reads
// :/FILE1/SRC1. It returns true only when writeWholeFile reports no error, and on failure it puts
// the reason into error when a pointer is given.
bool Tfrm_main::ResToFile(const QString& name, const QString& type, const std::filesystem::path& file,
                          QString* error) {
    QFile resource(":/" + type + "/" + name);
    if (!resource.open(QIODevice::ReadOnly)) {
        if (error)
            *error = resource.errorString();
        return false;
    }
    const QString failure = writeWholeFile(QString::fromStdString(file.string()), resource.readAll());
    if (!failure.isEmpty() && error)
        *error = failure;
    return failure.isEmpty();
}

// Connects the library and test actions. The grid pop-up menu gets its entries from gridMenuLayout
// with the pm_ prefix, in the same way as the chart menu.
void Tfrm_main::buildLibraryActions() {
    connect(act_newrmd_, &QAction::triggered, this, &Tfrm_main::onNewLibrary);
    connect(act_open_mdb_, &QAction::triggered, this, &Tfrm_main::onOpenLibrary);
    connect(act_save_mdb_, &QAction::triggered, this, &Tfrm_main::onSaveLibraryAs);
    connect(commands_[Command::RegisterFileType], &QAction::triggered, this, &Tfrm_main::onRegisterFileType);
    connect(act_new_, &QAction::triggered, this, &Tfrm_main::onNew);
    connect(act_start_, &QAction::triggered, this, &Tfrm_main::onStart);
    connect(act_stop_, &QAction::triggered, this, &Tfrm_main::onStop);
    connect(act_save_, &QAction::triggered, this, &Tfrm_main::onSave);

    connect(act_viewdata_, &QAction::triggered, this, &Tfrm_main::onViewData);
    connect(act_deletedata_, &QAction::triggered, this, &Tfrm_main::onDeleteData);

    gridMenu_ = new QMenu(this);
    gridMenu_->setObjectName("pm_grid");
    commands_.fill(gridMenu_, gridMenuLayout(), "pm_");
}

// Opens testfile_ as the library, asking what to do if the path is missing, and refills both grids
// from it. When the user gives up at the missing-file prompt it returns false before anything is
// closed; when the open fails it returns false with library_ empty.
bool Tfrm_main::checktestfile() {
    // A library in a folder this user may not look into is not missing: opening it says why.
    std::error_code unreachable;
    // If the existence check itself fails, unreachable is set and the path is treated as present,
    // so the open attempt reports the reason.
    if (!std::filesystem::exists(testfile_.toStdString(), unreachable) && !unreachable) {
        switch (prompts_.missingLibrary()) {
        case Tfrm_dialog::NewFolder:
            // onNewLibrary sets testfile_ and opens the new library itself, so this call stops
            // here.
            onNewLibrary();
            return true;
        case Tfrm_dialog::UseDefault:
            // folder_/data.rmd is then opened without a second existence check.
            testfile_ = QString::fromStdString((folder_ / "data.rmd").string());
            break;
        case Tfrm_dialog::Reselect: {
            const QString chosen = prompts_.openFile("Select test document", kFilter);
            if (chosen.isEmpty())
                return false;
            testfile_ = chosen;
            break;
        }
        default:
            return false;
        }
    }
    // Closing the connection closes both grids first.
    samples_->clear();
    tests_->setTests({});
    // The old library is released before the new one opens, so a failing open leaves library_
    // empty rather than pointing at the old file.
    library_.reset();
    try {
        library_ = std::make_unique<TestLibrary>(testfile_.toStdString());
        libraryReadOnly_ = false;
    } catch (const std::exception& e) {
        // A library the system refuses to open for writing (a read-only file, a read-only folder where no
        // lock file can be made) can still be shown, printed and exported. One another program is writing,
        // or a damaged one, is not opened.
        const auto* refused = dynamic_cast<const jet::Error*>(&e);
        // Only a jet::Error of kind Io leads to a read-only attempt. Any other exception, or a
        // read-only open that also throws, shows the first error and returns false.
        const bool systemRefusedWriting = refused && refused->kind() == jet::ErrorKind::Io;
        const auto openForReading = [&] {
            try {
                library_ =
                    std::make_unique<TestLibrary>(testfile_.toStdString(), jet::Database::Access::ReadOnly);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        };
        if (!systemRefusedWriting || !openForReading()) {
            suite::showMessage(std::string("Failed open the indicated test folder.") + e.what(), "Error",
                               suite::MessageIcon::Error);
            return false;
        }
        // libraryReadOnly_ records the mode for the rest of the window; each writable open sets it
        // back to false.
        libraryReadOnly_ = true;
        suite::showMessage("The test library " + testfile_.toStdString() +
                               " is opened read-only: " + e.what() +
                               "\nIts tests can be shown, printed and exported; recording or deleting tests "
                               "needs a library that can be written.",
                           "Note", suite::MessageIcon::Warning);
    }
    clearChart(); // a curve of the library before is no test of this one
    reopenTests();
    libraryLabel_->setText("Test document currently:" + testfile_);
    return true;
}

// Reloads the test list and selects the row of selectSid, otherwise the first row. For example,
// selectSid 7 missing from three rows selects row 0, and an empty list selects nothing. A failed
// read shows the error and leaves the grid empty with a count of 0.
void Tfrm_main::reopenTests(std::int32_t selectSid) {
    std::vector<TestRecord> list;
    if (library_) {
        try {
            list = library_->tests();
        } catch (const std::exception& e) {
            suite::showMessage(e.what(), "Error", suite::MessageIcon::Error);
        }
    }
    tests_->setTests(std::move(list));
    footer_->setText(QString::number(tests_->rowCount()) + "list");
    int row = selectSid ? tests_->rowOf(selectSid) : -1;
    if (row < 0 && tests_->rowCount() > 0)
        row = 0;
    // Column 1 of the chosen row becomes current, and the sample grid is then refilled for that
    // test.
    if (row >= 0)
        testGrid_->setCurrentIndex(tests_->index(row, 1));
    reloadSamples();
    refreshActions();
}

// 0 stands for no selected test, as it does for chartSid_.
std::int32_t Tfrm_main::currentSid() const {
    const TestRecord* t = tests_->at(testGrid_->currentIndex().row());
    return t ? t->sid : 0;
}

void Tfrm_main::reloadSamples() {
    // While a test records, the sample grid holds its unsaved samples.
    if (run_)
        return;
    const std::int32_t sid = currentSid();
    // Without a library or a selected test, the sample grid is emptied.
    if (!library_ || sid == 0) {
        samples_->clear();
        return;
    }
    // Before the window is shown, samples are read without the progress panel; a read error
    // empties the grid and is reported.
    try {
        // A long test shows its read on the progress panel once the window is up.
        samples_->setSamples(sid, isVisible()
                                      ? readSamples(sid, "Reading test data now.Please wait...", false)
                                      : library_->samples(sid));
    } catch (const std::exception& e) {
        samples_->clear();
        suite::showMessage(e.what(), "Error", suite::MessageIcon::Error);
    }
}

// Returns the chosen path with .rmd added when it is missing, so "tests" becomes "tests.rmd". It
// returns an empty string when the dialog is cancelled or the user declines to replace an existing
// file.
QString Tfrm_main::askRmdName(const QString& title) {
    QString chosen = prompts_.saveFile(title, kFilter);
    if (chosen.isEmpty())
        return {};
    if (!chosen.endsWith(".rmd")) // the completion is case-sensitive on purpose
        chosen += ".rmd";
    if (QFile::exists(chosen) &&
        suite::showMessage("The document is available.Are you sure replace it?", "Note",
                           suite::MessageIcon::Question,
                           suite::MessageButtons::YesNo) != suite::MessageAnswer::Yes)
        return {};
    return chosen;
}

void Tfrm_main::onNewLibrary() {
    const QString chosen = askRmdName("New test document");
    if (chosen.isEmpty())
        return;
    // A library another program is writing keeps its pages: the template does not replace it.
    if (const auto holder = jet::Database::writer(chosen.toStdString());
        holder && holder->pid != ::getpid()) {
        // A writer whose pid is this process's own does not block, so the template may replace a
        // library this window holds.
        suite::showMessage("Failed create the test document " + chosen.toStdString() + ": it is in use by " +
                               holder->text() + ".",
                           "Error", suite::MessageIcon::Error);
        return;
    }
    QString error;
    // The template comes from resource SRC1 of type FILE1; testfile_ changes and the new file
    // opens only after the template has been written whole.
    if (!ResToFile("SRC1", "FILE1", chosen.toStdString(), &error)) {
        suite::showMessage("Failed create the test document " + chosen.toStdString() + ": " +
                               error.toStdString(),
                           "Error", suite::MessageIcon::Error);
        return;
    }
    testfile_ = chosen;
    checktestfile();
}

void Tfrm_main::onOpenLibrary() {
    const QString chosen = prompts_.openFile("Select test document", kFilter);
    if (chosen.isEmpty())
        return;
    const QString previous = testfile_;
    testfile_ = chosen;
    // If the chosen library cannot be opened, the previous path is restored and opened again; the
    // result of that second open is not used.
    if (!checktestfile()) {
        testfile_ = previous;
        checktestfile();
    }
}

void Tfrm_main::onSaveLibraryAs() {
    const QString chosen = askRmdName("Save test document");
    if (chosen.isEmpty())
        return;
    std::error_code ec;
    const std::filesystem::path from = testfile_.toStdString(), to = chosen.toStdString();
    // Copying onto the open library itself is skipped. equivalent compares the files, so a
    // different spelling of the same path also counts. An error in either check goes into ec and
    // counts as a different file.
    if (std::filesystem::exists(to, ec) && std::filesystem::equivalent(from, to, ec))
        return; // already the open library
    // The copy goes to a temporary file beside the target, synced and renamed over it: a full disk or
    // a kill halfway leaves an existing file as it was.
    const std::string failure = suite::copyFileAtomically(from, to);
    // Any non-empty text from copyFileAtomically means failure and is added to the message.
    if (!failure.empty())
        suite::showMessage("Failed save the test document." + failure, "Error", suite::MessageIcon::Error);
}

void Tfrm_main::onViewData() {
    // The panel follows the toggle's checked state, and the samples are reloaded for the current
    // test.
    samplePanel_->setVisible(act_viewdata_->isChecked());
    reloadSamples();
}

void Tfrm_main::onDeleteData() {
    const TestRecord* t = tests_->at(testGrid_->currentIndex().row());
    if (!library_ || !t)
        return;
    // Only OK deletes; Cancel leaves the library untouched.
    if (suite::showMessage("Are you sure delete the test data:" + t->csmc, "Note",
                           suite::MessageIcon::Question,
                           suite::MessageButtons::OkCancel) != suite::MessageAnswer::Ok)
        return;
    try {
        library_->deleteTest(t->sid);
    } catch (const std::exception& e) {
        suite::showMessage(e.what(), "Error", suite::MessageIcon::Error);
    }
    // The list is reloaded even after a failed delete; no sid is passed, so the first row becomes
    // current.
    reopenTests();
}

void Tfrm_main::onRegisterFileType() {
    // Fills the registration for .rmd files with this program's path and the user's generic data
    // folder. regfiletype returns an empty string on success, or else the error text.
    FileTypeRegistration r;
    r.extension = ".rmd";
    r.typeName = "rmdfile";
    r.comment = "Kolmar Instruments test document";
    r.programPath = QCoreApplication::applicationFilePath();
    r.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    const QString error = regfiletype(r);
    if (!error.isEmpty()) {
        suite::showMessage("Failed parallel document." + error.toStdString(), "Note",
                           suite::MessageIcon::Warning);
        return;
    }
    suite::showMessage(
        "Finished parallel document.Please open the test folder by double click the rmd documents!", "Note",
        suite::MessageIcon::Information);
}

} // namespace fenmark
