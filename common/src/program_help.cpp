/*
 * Shows the program's manual and sets What's This texts in English or Chinese. ProgramHelp keeps
 * at most one HelpViewer window. showContents picks the language from the callback, finds the
 * manual in the stored folders and reuses the open viewer unless the file or language changed. A
 * missing or unreadable manual is reported in a message box. applyWhatsThis gives named widgets
 * and actions their texts, then lets actions without help use their status tip.
 */
#include "suite/program_help.h"

#include "suite/manual_files.h"
#include "suite/message_box.h"

#include <QAction>
#include <QLocale>
#include <QWhatsThis>
#include <QWidget>

namespace suite {
namespace {

std::string folderList(const std::vector<std::filesystem::path>& folders) {
    std::string list;
    for (const auto& folder : folders)
        list += "\n" + folder.string();
    return list;
}

} // namespace

ProgramHelp::ProgramHelp(std::string manual, QString program, std::function<HelpLanguage()> language,
                         std::vector<std::filesystem::path> folders, QObject* parent)
    : QObject(parent), manual_(std::move(manual)), program_(std::move(program)),
      language_(std::move(language)), folders_(std::move(folders)) {}

HelpViewer* ProgramHelp::showContents(QWidget* parent) {
    // Without a language callback the manual opens in English.
    const HelpLanguage language = language_ ? language_() : HelpLanguage::English;
    const bool chinese = language == HelpLanguage::Chinese;
    const auto manual = findManual(folders_, manual_, chinese ? "zh_CN" : "en");
    if (!manual) {
        const std::string text =
            chinese ? "无法显示用户手册：手册没有安装。\n\n在以下文件夹中没有找到 " + manual_ +
                          ".zh_CN.md 或 " + manual_ + ".md：" + folderList(folders_) +
                          "\n\n请重新安装本软件包，或把 doc/manual 文件夹复制到程序旁边的 manual 文件夹。"
                    : "The user manual cannot be shown: it is not installed.\n\nNo " + manual_ +
                          ".md was found in:" + folderList(folders_) +
                          "\n\nReinstall the package, or copy the doc/manual folder to a folder named manual "
                          "beside the program.";
        showMessage(text, program_.toStdString(), MessageIcon::Warning);
        return nullptr;
    }
    // One manual window: shown again as it was, or made anew when the interface changed language.
    if (viewer_ && (viewer_->manual() != *manual || shownLanguage_ != language)) {
        // With WA_DeleteOnClose set, closing lets Qt delete the old window; the member is cleared
        // so a new one is built below.
        viewer_->close();
        viewer_ = nullptr;
    }
    if (!viewer_) {
        auto* viewer = new HelpViewer(language, parent);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setWindowTitle(program_ +
                               (chinese ? QString::fromUtf8(" 用户手册") : QString(" user manual")));
        // A viewer that failed to load is deleted before it is ever shown, and viewer_ stays null,
        // so the next call tries again.
        if (!viewer->load(*manual)) {
            delete viewer;
            const std::string name = manual->string();
            showMessage(chinese ? "无法读取用户手册 " + name + "。"
                                : "The user manual " + name + " cannot be read.",
                        program_.toStdString(), MessageIcon::Warning);
            return nullptr;
        }
        viewer_ = viewer;
        shownLanguage_ = language;
    }
    // Also brings a reused window that was hidden or buried to the front, not just a new one.
    viewer_->show();
    viewer_->raise();
    viewer_->activateWindow();
    return viewer_;
}

HelpLanguage desktopHelpLanguage() {
    // Any Chinese locale, whatever its script or country, gets Chinese help; every other language
    // gets English.
    return QLocale::system().language() == QLocale::Chinese ? HelpLanguage::Chinese : HelpLanguage::English;
}

void ProgramHelp::enterWhatsThisMode() {
    QWhatsThis::enterWhatsThisMode();
}

void applyWhatsThis(QObject* root, std::span<const WhatsThisText> texts, HelpLanguage language) {
    for (const WhatsThisText& entry : texts) {
        const QString text =
            QString::fromUtf8(language == HelpLanguage::Chinese ? entry.chinese : entry.english);
        for (QObject* object : root->findChildren<QObject*>(QString::fromUtf8(entry.objectName))) {
            // Several objects may share one name; a non-null className keeps only those inheriting
            // it, and objects that are neither widgets nor actions are skipped.
            if (entry.className && !object->inherits(entry.className))
                continue;
            if (auto* widget = qobject_cast<QWidget*>(object))
                widget->setWhatsThis(text);
            else if (auto* action = qobject_cast<QAction*>(object))
                action->setWhatsThis(text);
        }
    }
    // Marked, so a prompt in a new language replaces the old one on the next call.
    constexpr char kFromPrompt[] = "suiteWhatsThisFromPrompt";
    // Actions already given help from the table keep it unless that help came from this step on an
    // earlier call.
    for (QAction* action : root->findChildren<QAction*>()) {
        if ((action->whatsThis().isEmpty() || action->property(kFromPrompt).toBool()) &&
            !action->statusTip().isEmpty()) {
            action->setWhatsThis(action->statusTip());
            action->setProperty(kFromPrompt, true);
        }
    }
}

} // namespace suite
