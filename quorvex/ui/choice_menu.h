#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QMenu>

class LanguageManager;
class QActionGroup;

// A submenu of mutually exclusive choices for one setting: each item carries its value, its English text
// is translated like every menu text, and choosing an item hands its value on.
class CChoiceMenu : public QMenu {
    Q_OBJECT
public:
    CChoiceMenu(const LanguageManager& language, const char* englishTitle,
                const std::vector<std::pair<int, const char*>>& choices, QWidget* parent = nullptr);

    void SetCurrent(int value);
    int Current() const;
    void Retranslate();

    std::function<void(int value)> chosen;

private:
    const LanguageManager& language_;
    std::string title_;
    std::vector<std::pair<QAction*, const char*>> items_;
    QActionGroup* group_;
};
