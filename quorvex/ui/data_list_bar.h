#pragma once

#include "quorvex/data_list.h"

#include <deque>
#include <functional>

#include <QAbstractTableModel>
#include <QDialog>
#include <QDockWidget>

class CAppContext;
class LanguageManager;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QToolButton;

// The list control's data in virtual mode: the bar's current list.
class DataListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DataListModel(const LanguageManager& language) : language_(language) {}
    void SetList(DataList* list, bool autoAck);
    void Reset();
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const LanguageManager& language_;
    DataList* list_ = nullptr;
    bool autoAck_ = false;
};

// Dialog 152: edits one data item.
class CDataItemDlg : public QDialog {
    Q_OBJECT
public:
    CDataItemDlg(const LanguageManager& language, const DataItem& item, bool isNew, bool autoAck,
                 QWidget* parent);
    DataItem Item() const;

private:
    QLineEdit* id_;
    QPlainTextEdit* content_;
    QComboBox* contentType_;
    QComboBox* idType_;
};

// The docking bar with the predefined data list or the auto-acknowledge list.
class CDataListBar : public QDockWidget {
    Q_OBJECT
public:
    enum List { Predefined = 0, AutoAck = 1 };

    CDataListBar(CAppContext& context, const LanguageManager& language, QWidget* parent = nullptr);
    ~CDataListBar() override;

    // Shows that list, or hides the bar when that list is already shown.
    void ToggleList(List list);
    void ShowList(List list);
    void HideBar();
    List Current() const { return current_; }
    bool ShowsList(List list) const { return isVisible() && current_ == list; }
    DataList& ListData(List list) { return list == Predefined ? predef_ : autoAck_; }

    bool LoadFrom(const QString& file);
    bool SaveTo(const QString& file);
    void NewItem();
    void EditItem();
    void DeleteSelected();
    void ClearList();
    void MoveSelected(int delta);
    void StepNext();
    void Select(int row);
    int SelectedRow() const;
    // A received block: answered when the auto-acknowledge list is shown and an item matches.
    void OnReceived(const char* data, std::size_t length);
    void Retranslate();
    QTableView* View() const { return view_; }

    // File dialogs and the item dialog, replaceable by tests.
    std::function<QString(const QString& proposed)> chooseOpenFile;
    std::function<QString(const QString& proposed)> chooseSaveFile;
    std::function<bool(DataItem& item, bool isNew)> editItem;

private:
    void SendItem(const DataItem& item);
    void Refresh();
    void SaveColumnWidths();
    void RestoreColumnWidths();
    // True once the shown list's column widths were set: a list never shown has none of its own to save.
    bool columnsRestored_ = false;

    CAppContext& context_;
    const LanguageManager& language_;
    DataList predef_;
    DataList autoAck_;
    List current_ = Predefined;
    DataListModel model_;
    QTableView* view_;
    std::vector<QToolButton*> buttons_;
    std::deque<std::string> sent_;
    int lastNewType_ = 0;
};
