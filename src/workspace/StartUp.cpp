/*
 * Shows the start picture over the disabled main window for at least the given time. After that it
 * either offers recovery, or opens the album named by a single command-line argument, or starts a
 * new album. A missing start picture, a missing file and a failing open are each skipped or
 * reported in a message box, and none of them stops the start.
 */
#include "workspace/StartUp.h"

#include "localization/Format.h"
#include "localization/Localize.h"
#include "platform/Error.h"
#include "workspace/JpegResource.h"
#include "workspace/Mainform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace {

const QString kFileNotFound = QString::fromUtf8("Die Datei „%s“ wurde nicht gefunden.");

// The borderless picture in the middle of the screen while the program starts.
std::unique_ptr<QLabel> showStartPicture()
{
    auto picture = std::make_unique<QLabel>(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen);
    picture->setObjectName(QStringLiteral("StartPicture"));
    picture->setFixedSize(400, 300);
    picture->setFrameStyle(QFrame::Box | QFrame::Plain);
    picture->setLineWidth(1);
    picture->setScaledContents(true);
    try {
        picture->setPixmap(QPixmap::fromImage(LoadJpegResource(QStringLiteral("WIZ_START"))));
    } catch (const EError &) {
        // The start is not held up by a missing picture.
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    picture->move(screen.center() - picture->rect().center());
    picture->show();
    picture->repaint();
    return picture;
}

void reportMissingFile(TMaster &window, const QString &path)
{
    RegisterString(kFileNotFound);
    QMessageBox::warning(&window, QApplication::applicationName(), FormatText(Translate(kFileNotFound), path));
}

} // namespace

void StartUp(TMaster &window, const QStringList &arguments, int startPictureMs)
{
    window.setEnabled(false);
    QElapsedTimer shown;
    shown.start();
    std::unique_ptr<QLabel> picture = showStartPicture();
    window.show();
    QEventLoop waiting;
    // Only the remainder of startPictureMs is waited, e.g. 2000 ms asked with 300 ms already spent
    // waits 1700 ms; a negative remainder becomes 0. The local event loop keeps painting running
    // in the meantime.
    QTimer::singleShot(std::max<qint64>(0, startPictureMs - shown.elapsed()), &waiting, &QEventLoop::quit);
    waiting.exec();
    picture.reset();
    window.setEnabled(true);
    window.repaint();

    // When recovery is offered, no album is opened or created.
    if (window.OfferRecovery())
        return;

    if (arguments.size() == 1 && QFileInfo(arguments.first()).isFile()) {
        try {
            window.OpenAlbum(arguments.first());
        } catch (const EError &error) {
            QMessageBox::critical(&window, QApplication::applicationName(), error.message());
        }
    } else {
        // A single argument that is not a file is reported; with no arguments or several, a new
        // album starts without a message.
        if (arguments.size() == 1)
            reportMissingFile(window, arguments.first());
        window.NewAlbum();
    }
}
