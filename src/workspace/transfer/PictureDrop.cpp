#include "workspace/transfer/PictureDrop.h"

#include "document/ZereroduColor.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "platform/Error.h"
#include "workspace/history/UndoManager.h"

#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMessageBox>

int DropPictureFiles(QWidget *parent, const QStringList &files, TFBPictureElement *frame,
                     const std::function<void(int, int)> &progress,
                     const std::function<void(TFBPictureElement &)> &shown)
{
    QStringList failures;
    TFillHooks hooks;
    hooks.before = [&](int i, TFBPictureElement &target) {
        if (files.size() > 1)
            progress(i, int(files.size()));
        TUndoManager::Instance().RecordPictureInsert(target);
    };
    hooks.placed = shown;
    hooks.failed = [&](int, const EError &error) {
        TUndoManager::Instance().RemoveLast();
        failures.append(error.message());
    };
    // While a file is still being decoded, the window repaints; what the user does waits.
    hooks.wait = [](const QFuture<void> &decoding) {
        QEventLoop loop;
        QFutureWatcher<void> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(decoding);
        if (!decoding.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    };
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const int placed = FillFramesFromFiles(files, frame, hooks);
    QGuiApplication::restoreOverrideCursor();
    if (!failures.isEmpty())
        QMessageBox::warning(parent, QApplication::applicationName(), failures.join(QLatin1Char('\n')));
    return placed;
}

void DropLayout(const TFBPageTemplate &layout, TFBPage &page)
{
    TUndoManager::Instance().RecordLayout(*page.Document, page.SpreadOfPage());
    ApplyLayout(layout, page);
    page.Document->Modified = true;
}

bool DropColor(const TFBColor &color, TFBPictureElement &frame)
{
    uint32_t value = 0;
    if (!color.GetColor(value))
        return false;
    TUndoManager::Instance().RecordColor(frame);
    frame.SetSolidColor(value);
    frame.Document()->Modified = true;
    return true;
}

void DropFramePicture(TFBPictureElement &dragged, TFBPictureElement &target, bool copy)
{
    if (copy) {
        TUndoManager::Instance().RecordPictureInsert(target);
        target.CopyPictureFrom(dragged);
    } else {
        TUndoManager::Instance().RecordPictureSwap(target, dragged);
        TFBPictureElement::SwapPictures(target, dragged);
    }
    target.Document()->Modified = true;
}
