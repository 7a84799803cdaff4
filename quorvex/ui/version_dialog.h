/*
 * Declares the version check dialog. The three line getters and Finished expose its outcome, and
 * checkFinished fires once the check has either failed or been answered.
 */
#pragma once

#include "quorvex/version_check.h"

#include <QDialog>
#include <QUrl>

class LanguageManager;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;

// Dialog 150 "Check newest version": fetches the version page and compares it with this program.
class CVersionDlg : public QDialog {
    Q_OBJECT
public:
    CVersionDlg(const LanguageManager& language, const QUrl& versionPage, QUrl homePage,
                QWidget* parent = nullptr);

    QString FirstLine() const;
    QString SecondLine() const;
    bool SecondLineVisible() const;
    // Set to true just before checkFinished, on both the success path and the failure path.
    bool Finished() const { return finished_; }

signals:
    void checkFinished();

private:
    void OnReply(QNetworkReply* reply);
    void Fail();

    const LanguageManager& language_;
    QUrl homePage_;
    QLabel* first_;
    QLabel* second_;
    QNetworkAccessManager* network_;
    bool finished_ = false;
};
