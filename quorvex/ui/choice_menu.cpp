/*
 * Builds a submenu of checkable actions in one QActionGroup, each holding its int value as action
 * data. Triggering an item calls the chosen callback with that value when one is set. Retranslate
 * sets the title and item texts from the stored English strings, so it must run again when the
 * language changes.
 */
#include "choice_menu.h"

#include "qt_conversions.h"
#include "quorvex/language_manager.h"

#include <QActionGroup>

CChoiceMenu::CChoiceMenu(const LanguageManager& language, const char* englishTitle,
                         const std::vector<std::pair<int, const char*>>& choices, QWidget* parent)
    : QMenu(parent), language_(language), title_(englishTitle), group_(new QActionGroup(this)) {
    for (const auto& [value, english] : choices) {
        QAction* item = addAction(QString());
        item->setCheckable(true);
        item->setData(value);
        group_->addAction(item);
        items_.emplace_back(item, english);
        // The value is copied into the lambda, so each action reports its own value.
        connect(item, &QAction::triggered, this, [this, value = value] {
            if (chosen)
                chosen(value);
        });
    }
    Retranslate();
}

void CChoiceMenu::SetCurrent(int value) {
    for (const auto& [item, english] : items_)
        item->setChecked(item->data().toInt() == value);
}

// Returns the value of the first checked item, or -1 when none is checked.
int CChoiceMenu::Current() const {
    for (const auto& [item, english] : items_)
        if (item->isChecked())
            return item->data().toInt();
    return -1;
}

void CChoiceMenu::Retranslate() {
    setTitle(Utf8(language_.Translate(title_)));
    for (const auto& [item, english] : items_)
        item->setText(Utf8(language_.Translate(english)));
}
