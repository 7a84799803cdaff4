#pragma once

#include "suite/help_viewer.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

class QWidget;

namespace suite {

// What a program's Help menu does: open its manual in the interface's language in the manual window,
// and What's This mode. A program without an installed manual says so in a box; nothing is left silent.
class ProgramHelp : public QObject {
    Q_OBJECT
public:
    // `manual` names the files (`fenmark` for fenmark.md and fenmark.zh_CN.md), `program` is the title
    // the windows and boxes carry, `language` is asked each time, as the interface may have changed.
    ProgramHelp(std::string manual, QString program, std::function<HelpLanguage()> language,
                std::vector<std::filesystem::path> folders, QObject* parent = nullptr);

    // Opens the manual at its contents, or brings its window to the front; nullptr after telling the
    // user in a box that no manual is installed.
    HelpViewer* showContents(QWidget* parent);
    HelpViewer* viewer() const { return viewer_; }

    // The next click on a control shows its explanation instead of working it.
    static void enterWhatsThisMode();

private:
    std::string manual_;
    QString program_;
    std::function<HelpLanguage()> language_;
    std::vector<std::filesystem::path> folders_;
    QPointer<HelpViewer> viewer_;
    HelpLanguage shownLanguage_ = HelpLanguage::English;
};

// The desktop's language, for a program whose windows have no language of their own.
HelpLanguage desktopHelpLanguage();

// An explanation of one control for What's This mode, found by the control's (or action's) object name.
struct WhatsThisText {
    const char* objectName = nullptr;
    const char* english = nullptr;
    const char* chinese = nullptr;
    // Only objects of this class, where windows reuse a name (controls named by resource numbers).
    const char* className = nullptr;
};

// Gives the named controls and actions below `root` their explanations in `language`. An action without
// one of its own explains itself with its status-bar prompt, so every toolbar button answers.
void applyWhatsThis(QObject* root, std::span<const WhatsThisText> texts, HelpLanguage language);

} // namespace suite
