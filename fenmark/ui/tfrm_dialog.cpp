/*
 * Builds the dialog shown when the test library cannot be found: a warning icon, a fixed message
 * and four buttons, each of which stores its Choice and closes the dialog. Cancel rejects and the
 * other three accept, so callers read choice() after exec().
 */
#include "tfrm_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace fenmark {

Tfrm_dialog::Tfrm_dialog(QWidget* parent) : QDialog(parent) {
    setObjectName("frm_dialog");
    setWindowTitle("Note");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* picture = new QLabel;
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    row->addWidget(picture);
    auto* text = new QLabel("Indicated test folder not available!");
    text->setObjectName("lbl_text");
    row->addWidget(text, 1);
    layout->addLayout(row);

    auto* buttons = new QHBoxLayout;
    const std::pair<const char*, Choice> entries[] = {{"New test folder", NewFolder},
                                                      {"Use default folder", UseDefault},
                                                      {"Reselection folder", Reselect},
                                                      {"Cancel", Cancel}};
    for (const auto& [caption, choice] : entries) {
        auto* button = new QPushButton(caption);
        // The object names btn_0 to btn_3 follow the Choice values.
        button->setObjectName(QString("btn_%1").arg(int(choice)));
        // Each button captures its own choice by value; choice_ stays Cancel when the window is
        // closed without a button.
        connect(button, &QPushButton::clicked, this, [this, c = choice] {
            choice_ = c;
            if (c == Cancel)
                reject();
            else
                accept();
        });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
}

} // namespace fenmark
