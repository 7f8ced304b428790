/*
 * Shared picture commands for a frame, used from more than one place: a fixed table of filter
 * entries, a check that the frame holds a picture that can be zoomed and tracked and that the
 * picture manager has a dialog for the edit, and the edit itself wrapped in an undo record. The
 * file also reads and sets the colour of a colour area.
 */
#include "workspace/PictureCommands.h"

#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"
#include "workspace/ColorRef.h"
#include "workspace/UndoManager.h"

const std::array<TPictureEditEntry, 4> &PictureEditEntries()
{
    static const std::array<TPictureEditEntry, 4> entries = {{
        {"Helligkeit, Kontrast, Intensität, Gamma...", TPictureEdit::Tone},
        {"Farbton, Sättigung, Helligkeit...", TPictureEdit::HSL},
        {"Schwarz-Weiß, Kolorieren...", TPictureEdit::BlackWhite},
        {"Rote Augen entfernen...", TPictureEdit::RedEye},
    }};
    return entries;
}

bool CanEditPicture(const TFBPictureElement &frame, TPictureEdit kind)
{
    return frame.HasPicture() && frame.CanZoomAndTrack() && TBildmanager::Instance().HasEditDialog(kind);
}

bool EditFramePicture(TFBPictureElement &frame, TPictureEdit kind)
{
    if (!CanEditPicture(frame, kind))
        return false;
    // The record is made before EditPicture changes the frame; RemoveLast takes it back when
    // EditPicture returns false.
    TUndoManager::Instance().RecordPictureFilter(frame);
    if (frame.EditPicture(kind))
        return true;
    TUndoManager::Instance().RemoveLast();
    return false;
}

uint32_t AreaColor(const TFBPictureElement &frame)
{
    const QImage picture =
        frame.HasPicture() ? TBildmanager::Instance().GetBitmap(frame.RefIndex()) : QImage();
    // A frame without a picture, or a null bitmap from the manager, reads as white.
    return QColorToColorRef(picture.isNull() ? QColor(Qt::white) : picture.pixelColor(0, 0));
}

void SetAreaColor(TFBPictureElement &frame, uint32_t color)
{
    TUndoManager::Instance().RecordColor(frame);
    frame.SetSolidColor(color);
}
