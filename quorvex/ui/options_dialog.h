#pragma once

#include <vector>

#include <QDialog>

class CAppContext;
class LanguageManager;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;

// One page of the options sheet: it shows the settings when created and applies them on OK. Validate
// refuses to let the sheet close (and says why) when a value is out of range.
class COptionsPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual bool Validate() { return true; }
    virtual void Apply() = 0;
};

// The options sheet: the page titles in a tree on the left, the current page's title above the page.
class COptionsSheet : public QDialog {
    Q_OBJECT
public:
    COptionsSheet(CAppContext& context, const LanguageManager& language, QWidget* parent = nullptr);

    int PageCount() const { return int(pages_.size()); }
    QString PageTitle(int index) const;
    void SelectPage(int index);
    COptionsPage* Page(int index) const { return pages_[std::size_t(index)]; }
    // A control of a page by its id.
    template <typename T>
    T* Control(int id) const {
        return findChild<T*>(QString::number(id));
    }
    // Applies every page (what OK does); false when a page refused.
    bool ApplyAll();
    void accept() override;
    // True when the port number changed while the port was open: the port was closed for the reopen.
    bool PortClosedForReopen() const;

private:
    CAppContext& context_;
    QTreeWidget* tree_;
    QLabel* title_;
    QStackedWidget* stack_;
    std::vector<COptionsPage*> pages_;
    std::vector<QString> titles_;
};
