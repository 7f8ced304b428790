#pragma once

#include <QObject>
#include <array>
#include <cstdint>

class QAction;
class QWidget;
class TFBMainView;
class TFBPictureElement;
enum class TPictureEdit;

// The picture commands of a frame: tone, hue/saturation/lightness, black-and-white and red-eye
// removal, each opening its dialog on the picture of the page view's focused frame. They are
// actions of the page view that every menu offering them shares (the view's context menu, the
// picture panel's filter menu), so each command is wired once: add Action(kind) to the menu and
// call Update() before it pops up.
//
// A command records the undo item first, drops it again when the dialog is cancelled, and
// repaints the frame on OK. A picture that does not decode is reported and nothing is recorded;
// a dialog that fails is reported and leaves neither a change nor an undo item.
class TPictureCommands : public QObject
{
    Q_OBJECT

public:
    explicit TPictureCommands(TFBMainView &view);

    QAction *Action(TPictureEdit kind) const;
    // The actions in menu order.
    QList<QAction *> Actions() const;
    // Captions in the current language; enabled for a focused frame that shows a picture whose
    // dialog is there.
    void Update();
    void Run(TPictureEdit kind);

private:
    TFBMainView &m_view;
    std::array<QAction *, 4> m_actions{};
};

// Registers the filter and red-eye dialogs with the picture manager, opening over parent; the
// second form takes them away again.
void InstallPictureEditDialogs(QWidget *parent);
void RemovePictureEditDialogs();

// The colour of a colour area: the colour of its picture's first pixel; white without a picture.
uint32_t AreaColor(const TFBPictureElement &frame);
// Gives the colour area the colour, as one undo step.
void SetAreaColor(TFBPictureElement &frame, uint32_t color);
