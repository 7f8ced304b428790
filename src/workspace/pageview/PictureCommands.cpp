/*
 * Provides the four picture-editing commands of the page view as shared QActions, and the dialog
 * factories that the picture manager holds for them. Each action calls Run for its kind. Run
 * checks that the focused frame's picture loads, records an undo item, has the frame edit its
 * picture, and then either repaints or drops the undo item again. Captions and enabled state are
 * set only in the constructor and in Update. The colour-area helpers read and set a frame's colour
 * apart from these commands.
 */
#include "workspace/pageview/PictureCommands.h"

#include "document/ZereroduDocument.h"
#include "localization/Localize.h"
#include "pictures/BildManager.h"
#include "platform/Error.h"
#include "workspace/common/ColorRef.h"
#include "workspace/filterdialogs/FilterDialogs.h"
#include "workspace/filterdialogs/FilterRoteAugen.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/pageview/ZereroduMainviewMenu.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace {

// The commands in menu order.
constexpr TPictureEdit kKinds[] = {TPictureEdit::Tone, TPictureEdit::HSL, TPictureEdit::BlackWhite,
                                   TPictureEdit::RedEye};

const char *const kPictureNotEditable = "Das Bild ist beschädigt und kann nicht bearbeitet werden.";

// The parent is held as a QPointer, so the dialog opens without a parent rather than over a
// deleted widget. An error the dialog reports is thrown as EError even after OK, and Run catches
// it.
template <typename Dialog> TPictureEditDialog filterDialog(QPointer<QWidget> parent)
{
    return [parent](QImage &picture, int angle) {
        Dialog dialog(parent);
        dialog.SetBitmap(picture, angle);
        const bool confirmed = dialog.exec() == QDialog::Accepted;
        if (!dialog.Error().isEmpty())
            throw EError(dialog.Error());
        return confirmed;
    };
}

TPictureEditDialog redEyeDialog(QPointer<QWidget> parent)
{
    // The angle is not used. The picture is replaced by the dialog's working copy only on OK, so
    // Cancel leaves it as it was.
    return [parent](QImage &picture, int) {
        TDlgRoteAugen dialog(parent);
        dialog.SetPicture(picture);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        picture = dialog.WorkingCopy();
        return true;
    };
}

} // namespace

TPictureCommands::TPictureCommands(TFBMainView &view) : QObject(&view), m_view(view)
{
    RegisterString(QString::fromUtf8(kPictureNotEditable));
    for (const TPictureEdit kind : kKinds) {
        // Each action sits at the index of its kind's enum value in the four-slot array.
        QAction *&action = m_actions[size_t(kind)];
        action = new QAction(this);
        // The kind is captured by value, so each action runs its own command.
        connect(action, &QAction::triggered, this, [this, kind] { Run(kind); });
    }
    Update();
}

QAction *TPictureCommands::Action(TPictureEdit kind) const
{
    return m_actions[size_t(kind)];
}

QList<QAction *> TPictureCommands::Actions() const
{
    QList<QAction *> actions;
    for (const TPictureEdit kind : kKinds)
        actions.append(Action(kind));
    return actions;
}

void TPictureCommands::Update()
{
    const auto *frame = dynamic_cast<const TFBPictureElement *>(m_view.FocusedElement());
    const bool editable = frame && frame->HasPicture() && frame->CanZoomAndTrack();
    for (const TPictureEdit kind : kKinds) {
        QAction *action = Action(kind);
        action->setText(TMainViewMenu::Caption(TMainViewMenu::FilterEntry(kind)));
        action->setVisible(true);
        // An action is enabled only for a focused picture frame that has a picture and passes
        // CanZoomAndTrack, and only while the picture manager reports a dialog for that kind.
        action->setEnabled(editable && TBildmanager::Instance().HasEditDialog(kind));
    }
}

void TPictureCommands::Run(TPictureEdit kind)
{
    // The focused frame is looked up again when the action fires. A frame without a picture does
    // nothing.
    auto *frame = dynamic_cast<TFBPictureElement *>(m_view.FocusedElement());
    if (!frame || !frame->HasPicture())
        return;
    const auto report = [this](const QString &text) {
        QMessageBox::critical(m_view.window(), QApplication::applicationName(), text);
    };
    try {
        // A picture that fails to load, whether as a null image or as an EError, is reported
        // before anything is recorded.
        if (TBildmanager::Instance().GetBitmap(frame->RefIndex()).isNull()) {
            report(Translate(QString::fromUtf8(kPictureNotEditable)));
            return;
        }
    } catch (const EError &error) {
        report(error.message());
        return;
    }
    // Recorded before the edit so that the item holds the picture as it was. Each way out below
    // either keeps it (success) or removes it again (cancel or error).
    TUndoManager::Instance().RecordPictureFilter(*frame);
    try {
        if (!frame->EditPicture(kind)) {
            TUndoManager::Instance().RemoveLast();
            return;
        }
    } catch (const EError &error) {
        // The frame may now hold its own copy of the unchanged picture; its linked frames follow.
        TUndoManager::Instance().RemoveLast();
        frame->Propagate();
        report(error.message());
        return;
    }
    // Repaints the frame's area, emits ElementChanged and marks the document modified.
    m_view.InvalidateElement(frame);
    m_view.ElementModified(frame);
}

void InstallPictureEditDialogs(QWidget *parent)
{
    TBildmanager &pictures = TBildmanager::Instance();
    pictures.SetEditDialog(TPictureEdit::Tone, filterDialog<TDlgFilterHKIG>(parent));
    pictures.SetEditDialog(TPictureEdit::HSL, filterDialog<TDlgFilterHSL>(parent));
    pictures.SetEditDialog(TPictureEdit::BlackWhite, filterDialog<TDlgFilterSWCol>(parent));
    pictures.SetEditDialog(TPictureEdit::RedEye, redEyeDialog(parent));
}

void RemovePictureEditDialogs()
{
    for (const TPictureEdit kind : kKinds)
        TBildmanager::Instance().SetEditDialog(kind, {});
}

// A frame without a picture, or one whose picture does not load as an image, counts as white.
uint32_t AreaColor(const TFBPictureElement &frame)
{
    const QImage picture =
        frame.HasPicture() ? TBildmanager::Instance().GetBitmap(frame.RefIndex()) : QImage();
    return QColorToColorRef(picture.isNull() ? QColor(Qt::white) : picture.pixelColor(0, 0));
}

void SetAreaColor(TFBPictureElement &frame, uint32_t color)
{
    // The undo item is taken before the colour changes, so undo restores the old colour.
    TUndoManager::Instance().RecordColor(frame);
    frame.SetSolidColor(color);
}
