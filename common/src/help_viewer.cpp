/*
 * A top-level window that shows a Markdown manual in a QTextBrowser, beside a tree of its headings
 * and under a search row. load() reads the file, shrinks wide pictures and rebuilds the tree. Each
 * tree item stores its heading block's character position, which showSection() uses to scroll
 * there. find() searches forward from the cursor, wraps once to the top, and shows a not-found
 * note in the chosen language.
 */
#include "suite/help_viewer.h"

#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace suite {
namespace {

// UTF-8 texts for one language; notFound holds %1 for the searched text.
struct ViewerTexts {
    const char* contents;
    const char* search;
    const char* findNext;
    const char* notFound;
};

ViewerTexts textsFor(HelpLanguage language) {
    if (language == HelpLanguage::Chinese)
        return {"目录", "搜索:", "查找下一个", "手册中没有“%1”。"};
    return {"Contents", "Search:", "Find next", "\"%1\" is not in the manual."};
}

// Item data role that holds the heading block's character position in the document.
constexpr int kBlockPositionRole = Qt::UserRole;

} // namespace

HelpViewer::HelpViewer(HelpLanguage language, QWidget* parent)
    : QWidget(parent, Qt::Window), language_(language) {
    setObjectName("HelpViewer");
    const ViewerTexts texts = textsFor(language);

    contents_ = new QTreeWidget(this);
    contents_->setObjectName("HelpContents");
    contents_->setHeaderLabel(QString::fromUtf8(texts.contents));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("HelpText");
    // Links to other pages of the manual open here; addresses outside it are shown, never followed.
    browser_->setOpenExternalLinks(false);
    browser_->setOpenLinks(true);

    search_ = new QLineEdit(this);
    search_->setObjectName("HelpSearch");
    search_->setClearButtonEnabled(true);
    auto* findNext = new QPushButton(QString::fromUtf8(texts.findNext), this);
    findNext->setObjectName("HelpFindNext");
    result_ = new QLabel(this);
    result_->setObjectName("HelpSearchResult");

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QString::fromUtf8(texts.search), this));
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(findNext);
    searchRow->addWidget(result_);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(contents_);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(1, 1);
    // Starting pixel widths of tree and text; the stretch factor gives any extra width to the
    // text.
    splitter->setSizes({260, 760});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(splitter, 1);
    resize(1040, 760);

    // Enter and the button both search from the current cursor, so repeated presses step through
    // the matches.
    connect(search_, &QLineEdit::returnPressed, this, [this] { find(search_->text()); });
    connect(findNext, &QPushButton::clicked, this, [this] { find(search_->text()); });
    // Both a click and activation (Enter or double-click) jump to the section.
    connect(contents_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { showSection(item); });
    connect(contents_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { showSection(item); });
}

// An unreadable file returns false and leaves the current view as it was. The search path is the
// manual's folder, so relative picture names resolve. MarkdownResource parses the file as Markdown
// whatever its suffix.
bool HelpViewer::load(const std::filesystem::path& manual) {
    const QString path = QString::fromStdString(manual.string());
    if (!QFileInfo(path).isReadable())
        return false;
    manual_ = manual;
    browser_->setSearchPaths({QFileInfo(path).absolutePath()});
    browser_->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()),
                        QTextDocument::MarkdownResource);
    limitPictureWidths();
    buildContents();
    result_->clear();
    return !browser_->document()->isEmpty();
}

// A picture wider than kMaxPictureWidth is shown at that width with its height scaled to match; a
// 1600×900 image with a limit of 800 shows at 800×450. The changes are collected first and applied
// after the walk, so the document is not edited while its fragments are iterated.
void HelpViewer::limitPictureWidths() {
    QTextDocument* document = browser_->document();
    struct Picture {
        int position;
        int length;
        QTextImageFormat format;
    };
    std::vector<Picture> wide;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            // An image the document has not loaded gives a null QImage of width 0, which is left
            // alone.
            const QVariant picture = document->resource(QTextDocument::ImageResource, QUrl(format.name()));
            const QImage image = picture.value<QImage>();
            if (image.width() > kMaxPictureWidth) {
                format.setWidth(kMaxPictureWidth);
                format.setHeight(double(image.height()) * kMaxPictureWidth / image.width());
                wide.push_back({fragment.position(), fragment.length(), format});
            }
        }
    }
    for (const Picture& picture : wide) {
        QTextCursor cursor(document);
        cursor.setPosition(picture.position);
        cursor.setPosition(picture.position + picture.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture.format);
    }
}

// Example: H1 "A", then H3 "B", then H2 "C". A gives [A]. B goes under A and fills the skipped
// level, giving [A, B, B]. C pops back to [A] and goes under A.
void HelpViewer::buildContents() {
    contents_->clear();
    // The last entry of each heading level, so a heading goes under the nearest one above it.
    std::vector<QTreeWidgetItem*> parents;
    for (QTextBlock block = browser_->document()->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        // Blocks with no heading level, and headings with no text, are skipped.
        if (level <= 0 || block.text().trimmed().isEmpty())
            continue;
        // Keeps only the entries for levels above this heading.
        while (!parents.empty() && int(parents.size()) >= level)
            parents.pop_back();
        QTreeWidgetItem* item =
            parents.empty() ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(parents.back());
        item->setText(0, block.text().trimmed());
        item->setData(0, kBlockPositionRole, block.position());
        while (int(parents.size()) < level - 1)
            parents.push_back(item); // a skipped level hangs under this heading
        parents.push_back(item);
    }
    // Only the top-level headings start expanded.
    contents_->expandToDepth(0);
}

void HelpViewer::showSection(const QTreeWidgetItem* item) {
    if (!item)
        return;
    QTextDocument* document = browser_->document();
    // Positions are recorded by buildContents() on each load, so they match the document now
    // shown.
    const QTextBlock block = document->findBlock(item->data(0, kBlockPositionRole).toInt());
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    browser_->setTextCursor(cursor);
    // Scrolls so the heading sits at the top; setting the cursor alone would only bring it into
    // view.
    const QRectF area = document->documentLayout()->blockBoundingRect(block);
    browser_->verticalScrollBar()->setValue(int(area.top()));
}

bool HelpViewer::find(const QString& text) {
    // An empty search does nothing and leaves the result note as it was.
    if (text.isEmpty())
        return false;
    bool found = browser_->find(text);
    if (!found) {
        // From the top once more: the next place may lie above the cursor.
        QTextCursor start(browser_->document());
        browser_->setTextCursor(start);
        found = browser_->find(text);
    }
    // A hit clears any earlier not-found note.
    result_->setText(found ? QString() : QString::fromUtf8(textsFor(language_).notFound).arg(text));
    return found;
}

QString HelpViewer::searchResult() const {
    return result_->text();
}

} // namespace suite
