/*
 * Builds the About dialog: a list with the application name and version as set on
 * QCoreApplication, and a Close button that accepts the dialog.
 */
#include "tfrm_about.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace fenmark {

Tfrm_about::Tfrm_about(QWidget* parent) : QDialog(parent) {
    setObjectName("frm_about");
    setWindowTitle("About");
    auto* layout = new QVBoxLayout(this);
    auto* list = new QListWidget;
    list->setObjectName("lst_about");
    list->addItem("ProductName:" + QCoreApplication::applicationName());
    list->addItem("FileVersion:" + QCoreApplication::applicationVersion());
    layout->addWidget(list);
    auto* close = new QPushButton("Close");
    close->setObjectName("btn_close");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    // A fixed starting size, large enough for the two list lines and the button.
    resize(320, 160);
}

} // namespace fenmark
