/*
 * Builds the page view's context menu from a fixed caption table indexed by the Entry enum. The
 * four picture-edit entries reuse the view's shared picture-command actions, and every other entry
 * gets an action of its own, connected here to a view method or to a local handler. Captions are
 * registered for translation at construction and set through Translate on each translate call.
 * Configure, which translates again, sets visibility and enabled state from the view's context
 * element and current spread.
 */
#include "workspace/pageview/ZereroduMainviewMenu.h"

#include "document/ZereroduColor.h"
#include "document/ZereroduDocument.h"
#include "localization/Localize.h"
#include "workspace/dialogs/BildRahmen.h"
#include "workspace/pageview/PictureCommands.h"
#include "workspace/pageview/ZereroduMainview.h"

namespace {

// Indexed by entry number, so the order must follow TMainViewMenu::Entry.
const char *const kCaptions[TMainViewMenu::EntryCount] = {
    "Bild nach links drehen",
    "Bild nach rechts drehen",
    "Helligkeit, Kontrast, Intensität, Gamma...",
    "Farbton, Sättigung, Helligkeit...",
    "Schwarz-Weiß, Kolorieren...",
    "Rote Augen entfernen...",
    "Farbe ändern",
    "Ausrichtung wechseln",
    "Seitenhintergrund...",
    "Seitenhintergrund entfernen",
    "Rahmen...",
    "Seite davor einfügen",
    "Seite dahinter einfügen",
    "Seite löschen",
    "Vorherige Seite",
    "Nächste Seite",
    "Ausschneiden",
    "Kopieren",
    "Einfügen",
    "Löschen",
};

// The entries that run a picture's edit dialog: the page view's shared picture commands.
const std::pair<TMainViewMenu::Entry, TPictureEdit> kFilterEntries[] = {
    {TMainViewMenu::ToneFilter, TPictureEdit::Tone},
    {TMainViewMenu::HueFilter, TPictureEdit::HSL},
    {TMainViewMenu::BlackWhiteFilter, TPictureEdit::BlackWhite},
    {TMainViewMenu::RedEyeFilter, TPictureEdit::RedEye},
};

// Returns a pointer into the static table, which stays valid; entries that run no picture edit
// give nullptr.
const TPictureEdit *filterKind(TMainViewMenu::Entry entry)
{
    for (const auto &[filterEntry, kind] : kFilterEntries) {
        if (filterEntry == entry)
            return &kind;
    }
    return nullptr;
}

// Entries after which the menu shows a separator.
bool separatorAfter(int entry)
{
    using M = TMainViewMenu;
    // Each entry ends a group of the enum, so a separator follows it.
    switch (entry) {
    case M::RotateRight:
    case M::RedEyeFilter:
    case M::ChangeColor:
    case M::ToggleOrientation:
    case M::RemovePageBackground:
    case M::PageFrame:
    case M::InsertAfter:
    case M::DeletePage:
    case M::NextPage:
    case M::Paste:
        return true;
    default:
        return false;
    }
}

} // namespace

// Filter actions belong to the view's picture commands and are only added here; the others start
// without text, which translate fills in once every action exists.
TMainViewMenu::TMainViewMenu(TFBMainView &view) : m_view(view)
{
    for (int entry = 0; entry < EntryCount; ++entry) {
        RegisterString(QString::fromUtf8(kCaptions[entry]));
        if (const TPictureEdit *kind = filterKind(Entry(entry))) {
            m_actions[entry] = view.PictureCommands().Action(*kind);
            m_menu.addAction(m_actions[entry]);
        } else {
            m_actions[entry] = m_menu.addAction(QString());
        }
        if (separatorAfter(entry))
            m_menu.addSeparator();
    }
    translate();
    connectEntries();
}

QString TMainViewMenu::Caption(Entry entry)
{
    return Translate(QString::fromUtf8(kCaptions[entry]));
}

// Returns EntryCount for a kind with no entry, so a caller must check the result before indexing.
TMainViewMenu::Entry TMainViewMenu::FilterEntry(TPictureEdit kind)
{
    for (const auto &[entry, filterKind] : kFilterEntries) {
        if (filterKind == kind)
            return entry;
    }
    return EntryCount;
}

void TMainViewMenu::translate()
{
    for (int entry = 0; entry < EntryCount; ++entry)
        m_actions[entry]->setText(Caption(Entry(entry)));
}

void TMainViewMenu::connectEntries()
{
    TFBMainView *view = &m_view;
    QObject::connect(m_actions[RotateLeft], &QAction::triggered, view,
                     [view] { view->RotateFocusedPicture(2); });
    QObject::connect(m_actions[RotateRight], &QAction::triggered, view,
                     [view] { view->RotateFocusedPicture(0); });
    QObject::connect(m_actions[ChangeColor], &QAction::triggered, view, [this] { changeColor(); });
    QObject::connect(m_actions[PageFrame], &QAction::triggered, view, [this] { editBorder(); });
    // After the orientation changes, SpreadChanged is emitted for the current spread.
    QObject::connect(m_actions[ToggleOrientation], &QAction::triggered, view, [view] {
        view->ToggleOrientation();
        emit view->SpreadChanged(view->ViewIndex());
    });
    QObject::connect(m_actions[InsertBefore], &QAction::triggered, view,
                     [view] { view->InsertPages(false); });
    QObject::connect(m_actions[InsertAfter], &QAction::triggered, view, [view] { view->InsertPages(true); });
    QObject::connect(m_actions[DeletePage], &QAction::triggered, view, &TFBMainView::DeletePages);
    QObject::connect(m_actions[PreviousPage], &QAction::triggered, view, &TFBMainView::PreviousPage);
    QObject::connect(m_actions[NextPage], &QAction::triggered, view, &TFBMainView::NextPage);
    QObject::connect(m_actions[Delete], &QAction::triggered, view, &TFBMainView::DeleteSelection);
    QObject::connect(m_actions[Cut], &QAction::triggered, view, &TFBMainView::CutSelection);
    QObject::connect(m_actions[Copy], &QAction::triggered, view, &TFBMainView::CopySelection);
    QObject::connect(m_actions[Paste], &QAction::triggered, view, &TFBMainView::PasteClipboard);
}

void TMainViewMenu::changeColor()
{
    auto *frame = dynamic_cast<TFBPictureElement *>(m_view.FocusedElement());
    // Acts only on a frame holding a picture; a cancelled chooser leaves the colour unchanged.
    if (!frame || !frame->HasPicture())
        return;
    uint32_t colour = AreaColor(*frame);
    if (!ChooseColor(colour))
        return;
    SetAreaColor(*frame, colour);
    m_view.InvalidateElement(frame);
    m_view.ElementModified(frame);
}

void TMainViewMenu::editBorder()
{
    auto *frame = dynamic_cast<TFBPictureElement *>(m_view.FocusedElement());
    if (!frame)
        return;
    TBildRahmen dialog(*frame, &m_view);
    // Only an accepted dialog repaints the frame and reports it modified.
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_view.InvalidateElement(frame);
    m_view.ElementModified(frame);
}

void TMainViewMenu::Configure()
{
    translate();
    m_view.PictureCommands().Update();
    TFBElement *element = m_view.ContextElement();
    const TFBDocument &doc = *m_view.Document();
    const int index = m_view.ViewIndex();
    auto *frame = dynamic_cast<TFBPictureElement *>(element);
    // RotateLeft through ChangeColor are the picture entries. They show only for a frame, and the
    // non-filter ones are disabled first; the filters' state comes from
    // PictureCommands().Update().
    for (int entry = RotateLeft; entry <= ChangeColor; ++entry) {
        m_actions[entry]->setVisible(frame != nullptr);
        if (!filterKind(Entry(entry)))
            m_actions[entry]->setEnabled(false);
    }
    // Rotation needs a frame that can zoom and track, and ChangeColor needs one that cannot.
    if (frame && frame->HasPicture()) {
        for (const Entry entry : {RotateLeft, RotateRight})
            m_actions[entry]->setEnabled(frame->CanZoomAndTrack());
        m_actions[ChangeColor]->setEnabled(!frame->CanZoomAndTrack());
    }
    // Page commands show only when the click hit no element, and element commands only when it hit
    // one.
    for (const Entry entry :
         {ToggleOrientation, InsertBefore, InsertAfter, DeletePage, PreviousPage, NextPage})
        m_actions[entry]->setVisible(element == nullptr);
    for (const Entry entry : {Cut, Copy, Paste, Delete})
        m_actions[entry]->setVisible(element != nullptr);
    for (const Entry entry : {PageBackground, RemovePageBackground})
        m_actions[entry]->setVisible(false);
    m_actions[PageFrame]->setVisible(frame != nullptr);
    m_actions[PageFrame]->setEnabled(true);

    m_actions[ToggleOrientation]->setEnabled(true);
    m_actions[InsertBefore]->setEnabled(doc.CanInsertSpread(index, false));
    m_actions[InsertAfter]->setEnabled(doc.CanInsertSpread(index, true));
    m_actions[DeletePage]->setEnabled(doc.CanDeleteSpread(index));
    m_actions[PreviousPage]->setEnabled(index > 0);
    m_actions[NextPage]->setEnabled(index < doc.SpreadCount() - 1);
    m_actions[Cut]->setEnabled(m_view.CanCopy());
    m_actions[Copy]->setEnabled(m_view.CanCopy());
    m_actions[Paste]->setEnabled(m_view.CanPaste());
    m_actions[Delete]->setEnabled(m_view.CanDelete());
}
