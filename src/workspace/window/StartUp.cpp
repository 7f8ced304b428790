#include "workspace/window/StartUp.h"

#include "document/Recovery.h"
#include "localization/Format.h"
#include "localization/Localize.h"
#include "platform/Error.h"
#include "workspace/common/JpegResource.h"
#include "workspace/window/Mainform.h"

#include <QApplication>
#include <QDialog>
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

// Hides the start picture as soon as a modal dialog shows, so that no question is hidden behind
// it; the progress window of a loading album shows beside it.
class HideForDialogs : public QObject
{
public:
    explicit HideForDialogs(QWidget *picture) : m_picture(picture) { qApp->installEventFilter(this); }
    ~HideForDialogs() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QDialog *>(watched) &&
            static_cast<QWidget *>(watched)->isModal())
            m_picture->hide();
        return false;
    }

private:
    QWidget *m_picture;
};

void openAlbum(TMaster &window, const QString &path)
{
    try {
        window.OpenAlbum(path);
    } catch (const EError &error) {
        QMessageBox::critical(&window, QApplication::applicationName(), error.message());
    }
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
    // The named album opens while the start picture is shown, unless recovery copies are to be
    // offered first (a restored one would be the album then).
    const bool albumNamed = arguments.size() == 1 && QFileInfo(arguments.first()).isFile();
    const bool openNow = albumNamed && FindLeftCopies().empty();
    if (openNow) {
        const HideForDialogs hide(picture.get());
        openAlbum(window, arguments.first());
    }
    QEventLoop waiting;
    QTimer::singleShot(std::max<qint64>(0, startPictureMs - shown.elapsed()), &waiting, &QEventLoop::quit);
    waiting.exec();
    picture.reset();
    window.setEnabled(true);
    window.repaint();

    if (openNow || window.OfferRecovery())
        return;

    if (albumNamed) {
        openAlbum(window, arguments.first());
    } else {
        if (arguments.size() == 1)
            reportMissingFile(window, arguments.first());
        window.NewAlbum();
    }
}
