#pragma once

#include "pondra/command_state.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;

namespace suite {
enum class HelpLanguage;
class ProgramHelp;
} // namespace suite

namespace pondra {

class CChildFrame;
class CDeviceRegistry;
class CSettingsStore;
class CTextChildFrame;
class CTransferDlg;
class CX11KeyPlayer;

// The program's main window: series and text log windows inside, menus and toolbar from the language
// bundle, a status bar with the clock.
class CMainFrame : public QMainWindow, public CCommandTarget {
    Q_OBJECT
public:
    struct Services {
        std::function<std::string()> language;
        std::function<void(const std::string&)> switchLanguage;
    };

    CMainFrame(CDeviceRegistry& devices, CSettingsStore& settings, Services services,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    CChildFrame* NewSeries();
    CTextChildFrame* NewTextLog();
    // Opens a series file (or a text log for other extensions); adds it to the recent files.
    bool OpenFile(const QString& path);
    QList<QMdiSubWindow*> Children() const;
    QWidget* ActiveChild() const;

    // Runs a command as the menu would; false when no window handles it or it is disabled.
    bool Dispatch(Command command);
    CommandState StateOf(Command command);
    QAction* Action(Command command) const;
    QString ClockText() const;
    // Prints a file without asking, as the command line's print switch does: a text log goes to the
    // default printer, or without one into a PDF file beside it (said, with its name); a series has no
    // printed form and says so. False when nothing was printed.
    bool PrintFile(const QString& path);
    QStringList RecentFiles() const;
    static constexpr int kRecentFileCount = 4;
    // Opens recent file `index` (0 to 3); one that is missing or cannot be opened is said and dropped.
    bool OpenRecent(int index);
    // The File menu's entries of the recent files, in order.
    QList<QAction*> RecentActions() const;
    // Status bar panes of the lock keys: the bundle's indicator texts, enabled while the lock is on.
    static constexpr int kCapsPaneText = 59137, kNumPaneText = 59138, kScrollPaneText = 59139;
    // The process's keystroke player; null without an X display.
    CX11KeyPlayer* KeyPlayer() const { return player_.get(); }
    // Command::Transfer: the transfer dialog with every transfer setting read before and written back after.
    void RunTransferDialog();
    // Told about the transfer dialog once it exists, before it runs (tests drive it from here).
    std::function<void(CTransferDlg&)> transferDialogCreated;

    bool OnCommand(Command command) override;
    bool OnUpdateCommand(Command command, CommandState& state) override;
    static constexpr int kMenuId = 128;
    int MenuId() const override { return kMenuId; }

    static constexpr int kClockTimerPeriodMs = 1000;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuildMenu();
    // "Pondra - " and the active window's title.
    void updateCaption();
    // The menu's action for a toolbar button, or the frame's own one when the menu shown lacks it.
    QAction* toolBarAction(Command command);
    void updateCommands();
    void updateClock();
    void addRecent(const QString& path);
    void writeRecent(QStringList files);
    void updateRecentMenu();
    void updateLockPanes();
    QMdiSubWindow* addChild(QWidget* frame);
    CCommandTarget* activeTarget() const;
    suite::HelpLanguage helpLanguage() const;

    // Declared first: it lives as long as the frame.
    std::unique_ptr<CX11KeyPlayer> player_;
    CDeviceRegistry& devices_;
    CSettingsStore& settings_;
    Services services_;
    suite::ProgramHelp* help_ = nullptr;
    QMdiArea* mdi_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* clockPane_ = nullptr;
    QTimer clock_;
    QTimer commandUpdate_;
    int shownMenu_ = 0;
    int seriesCount_ = 0;
    int textCount_ = 0;
    std::map<Command, QAction*> actions_;
    std::map<Command, QAction*> toolBarOnly_;
    std::vector<QLabel*> lockPanes_;
    std::vector<QPointer<QAction>> recentActions_; // entries 2 to 4, beside the menu's own first one
    QString firstRecentText_;
};

} // namespace pondra
