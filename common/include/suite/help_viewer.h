#pragma once

#include <filesystem>

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace suite {

enum class HelpLanguage { English, Chinese };

// The programs' own manual window: a Markdown manual with its pictures, a table of contents made from
// the manual's headings, and a search field. It needs no web browser and no network.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // Pictures wider than this are shown scaled down, so the text never scrolls sideways.
    static constexpr int kMaxPictureWidth = 720;

    explicit HelpViewer(HelpLanguage language, QWidget* parent = nullptr);

    // Shows `manual` from its beginning; false when it cannot be read.
    bool load(const std::filesystem::path& manual);
    std::filesystem::path manual() const { return manual_; }

    // Selects the next place after the cursor where `text` occurs, starting over at the top once; false
    // (and says so below the field) when the manual does not hold it.
    bool find(const QString& text);
    // Scrolls the section of the contents entry `item` to the top of the text.
    void showSection(const QTreeWidgetItem* item);

    QTextBrowser* browser() const { return browser_; }
    QTreeWidget* contents() const { return contents_; }
    QLineEdit* searchField() const { return search_; }
    QString searchResult() const;

private:
    void buildContents();
    void limitPictureWidths();

    HelpLanguage language_;
    std::filesystem::path manual_;
    QTextBrowser* browser_;
    QTreeWidget* contents_;
    QLineEdit* search_;
    QLabel* result_;
};

} // namespace suite
