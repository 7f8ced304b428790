/*
 * Builds the information dialog: product and file-version labels, a clickable link, a word-wrapped
 * notice and an OK button in a fixed-size vertical layout. The notice is a registered localizer
 * string set in AfterTranslate, so it follows every language switch. The labels have no object
 * names, so TranslateForm leaves them alone; of this dialog's texts only the window title can come
 * from the language file, as "AboutDlg.Caption".
 */
#include "workspace/dialogs/AboutDlg.h"

#include "localization/FileInfo.h"
#include "localization/Format.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kWebSite = QStringLiteral("https://www.brevoni.com");
const QString kNoticeKey = QStringLiteral("Urheberrecht");

QString fileVersionLine()
{
    const TProjVersion &version = ProgramFileInfo().FileVersion();
    return FormatText(QStringLiteral("FV %d.%d.%d Build %.4d"), int(version.vv), int(version.rr), int(version.mm),
                      int(version.pp));
}

} // namespace

TAboutDlg::TAboutDlg(QWidget *parent) : QDialog(parent), TLocalizerForm(this)
{
    // Set before InitLocalizerForm, which would otherwise derive this same name from the class.
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowTitle(QStringLiteral("Infos"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);

    lblProdukt = new QLabel(QStringLiteral("Brevoni Photobook 3.02"), this);
    QFont title = lblProdukt->font();
    title.setPointSizeF(title.pointSizeF() * 1.5);
    title.setBold(true);
    lblProdukt->setFont(title);
    lblVersion = new QLabel(fileVersionLine(), this);
    lblWebSite = new QLabel(this);
    lblWebSite->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(kWebSite));
    // Links react to mouse and keyboard but do not open by themselves; linkActivated hands them to
    // openWebSite, which can report a failure.
    lblWebSite->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(lblWebSite, &QLabel::linkActivated, this, &TAboutDlg::openWebSite);
    lblHinweis = new QLabel(this);
    lblHinweis->setWordWrap(true);
    lblHinweis->setMinimumWidth(360);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    for (QWidget *widget : {static_cast<QWidget *>(lblProdukt), static_cast<QWidget *>(lblVersion),
                            static_cast<QWidget *>(lblWebSite)})
        layout->addWidget(widget);
    layout->addSpacing(8);
    layout->addWidget(lblHinweis);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    // The dialog is fixed at its layout's size hint, so the user cannot resize it; the minimum
    // width gives the wrapped notice room.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    InitLocalizerForm();
}

void TAboutDlg::RegisterStrings()
{
    RegisterString(kNoticeKey, QStringLiteral("Copyright © Brevoni. Alle Rechte vorbehalten. Dieses Programm und "
                                              "seine Bestandteile sind urheberrechtlich geschützt."));
    RegisterString(QStringLiteral("Der Internet-Browser konnte nicht geöffnet werden"));
}

void TAboutDlg::AfterTranslate()
{
    lblHinweis->setText(TranslateString(kNoticeKey));
}

void TAboutDlg::openWebSite()
{
    // The failure message is looked up when it happens, in whatever language is current then.
    if (!QDesktopServices::openUrl(QUrl(kWebSite)))
        QMessageBox::warning(this, windowTitle(),
                             TranslateString(QStringLiteral("Der Internet-Browser konnte nicht geöffnet werden")));
}
