/*
 * Builds a dialog that sends one GET for the version page as soon as it is constructed, and fills
 * its two labels when the answer arrives. The constructor lays out the labels and the OK button.
 * It then either fails at once on an unusable URL or starts the request. OnReply or Fail writes
 * the first line, sets finished_ and emits checkFinished, so a caller can wait for the signal or
 * poll Finished. The second label, a link to the home page, is shown only when DownloadLine yields
 * a line.
 */
#include "version_dialog.h"

#include "help_launcher.h"
#include "qt_conversions.h"
#include "quorvex/language_manager.h"
#include "quorvex/string_table.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QVBoxLayout>

CVersionDlg::CVersionDlg(const LanguageManager& language, const QUrl& versionPage, QUrl homePage,
                         QWidget* parent)
    : QDialog(parent), language_(language), homePage_(std::move(homePage)) {
    setWindowTitle(Utf8(language.Translate("Check newest version")));
    first_ = new QLabel(Utf8(language.LoadString(ids::kCheckingVersion)));
    second_ = new QLabel;
    second_->setTextFormat(Qt::RichText);
    second_->hide();
    connect(second_, &QLabel::linkActivated, this,
            [this](const QString&) { OpenWithDesktop(homePage_.toString().toStdString()); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setText(Utf8(language.Translate("OK")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(first_);
    layout->addWidget(second_);
    layout->addWidget(buttons);

    network_ = new QNetworkAccessManager(this);
    // A relative or invalid URL fails here, inside the constructor, so checkFinished is emitted
    // before any caller can have connected to it; Finished() still reports the result.
    if (!versionPage.isValid() || versionPage.isRelative()) {
        Fail();
        return;
    }
    QNetworkRequest request(versionPage);
    request.setHeader(QNetworkRequest::UserAgentHeader, "Zerv VerMgr");
    // Always the page itself, never a cached copy.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Cache-Control", "no-cache");
    // A transfer that stalls for 15 seconds is aborted, which ends in an error reply and so in
    // Fail.
    request.setTransferTimeout(15000);
    QNetworkReply* reply = network_->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { OnReply(reply); });
}

void CVersionDlg::Fail() {
    first_->setText(Utf8(language_.LoadString(ids::kCantDownloadVersion)));
    finished_ = true;
    emit checkFinished();
}

void CVersionDlg::OnReply(QNetworkReply* reply) {
    // deleteLater rather than delete, because this runs inside the reply's own finished signal.
    // Only the first 64 bytes are parsed, and a network error counts the same as a page that
    // cannot be parsed.
    reply->deleteLater();
    const QByteArray page = reply->read(64);
    const auto newest =
        reply->error() == QNetworkReply::NoError ? ParseVersionPage(page.toStdString()) : std::nullopt;
    if (!newest) {
        Fail();
        return;
    }
    first_->setText(Utf8(CurrentVersionLine(language_, OwnVersion())));
    if (auto line = DownloadLine(language_, OwnVersion(), *newest)) {
        // The href "home" is not used, since the linkActivated handler always opens homePage_. The
        // text is HTML-escaped because the label shows rich text.
        second_->setText(QString("<a href=\"home\">%1</a>").arg(Utf8(*line).toHtmlEscaped()));
        second_->show();
    }
    finished_ = true;
    emit checkFinished();
}

QString CVersionDlg::FirstLine() const {
    return first_->text();
}

QString CVersionDlg::SecondLine() const {
    return second_->text();
}

bool CVersionDlg::SecondLineVisible() const {
    return !second_->isHidden();
}
