// What screen readers hear of the page view: "Seitenansicht", with one child per element of the
// spread on show, named after what it shows ("Foto 2 (Garten.jpg)", "Text: Sommerurlaub…").

#include "document/ZereroduDocument.h"
#include "localization/Localize.h"
#include "pictures/BildManager.h"
#include "richtext/RTFDocument.h"
#include "workspace/pageview/ZereroduMainview.h"

#include <QFileInfo>
#include <QTextDocument>
#include <typeinfo>

namespace {

// The name of the view as a whole; CellsName registers it before translating it.
const QString kPageView = QStringLiteral("Seitenansicht");
const QString kPhoto = QStringLiteral("Foto %1 (%2)");
const QString kPhotoWithoutFile = QStringLiteral("Foto %1");
const QString kEmptyFrame = QStringLiteral("Foto %1 (leer)");
const QString kColorArea = QStringLiteral("Farbfläche %1");
const QString kText = QStringLiteral("Text: %1");
const QString kClipart = QStringLiteral("Clipart %1");
const QString kCalendar = QStringLiteral("Kalender %1");
// A text element is named after at most this many characters of its plain text.
constexpr int kTextShown = 24;

// Each template is handed to RegisterString once per process, through the initialiser of a
// function-local static; every function that translates one of these templates calls this first.
void registerTexts()
{
    static const bool registered = [] {
        for (const QString &text :
             {kPageView, kPhoto, kPhotoWithoutFile, kEmptyFrame, kColorArea, kText, kClipart, kCalendar})
            RegisterString(text);
        return true;
    }();
    Q_UNUSED(registered);
}

// The RTF is rendered into a QTextDocument, and its plain text has its whitespace runs collapsed
// to single spaces; a 30-character text keeps its first 24 characters, loses trailing space and
// gets an ellipsis, while one of 24 or fewer is returned whole (an empty text gives an empty
// name).
QString plainText(const TFBTextElement &text)
{
    QTextDocument document;
    RTFToDocument(text.RTF(), document);
    const QString plain = document.toPlainText().simplified();
    return plain.size() > kTextShown ? plain.left(kTextShown).trimmed() + QChar(0x2026) : plain;
}

// The order of the tests decides the name: an empty frame first, then a frame that cannot zoom and
// track, named as a colour area, and otherwise the photo with the bare file name of its
// picture-manager item, or without a file name when there is no item or no name.
QString frameName(const TFBPictureElement &frame, int number)
{
    if (!frame.HasPicture())
        return Translate(kEmptyFrame).arg(number);
    if (!frame.CanZoomAndTrack())
        return Translate(kColorArea).arg(number);
    const TBildManagerListItem *item = TBildmanager::Instance().Find(frame.RefIndex());
    const QString file = item ? QFileInfo(item->FileName).fileName() : QString();
    return file.isEmpty() ? Translate(kPhotoWithoutFile).arg(number) : Translate(kPhoto).arg(number).arg(file);
}

} // namespace

// The casts are tried in order (picture frame, text, clip-art), and any other element is named as
// a calendar; a text is named by its content, so number goes unused for it.
QString AccessibleElementName(const TFBElement &element, int number)
{
    registerTexts();
    if (const auto *frame = dynamic_cast<const TFBPictureElement *>(&element))
        return frameName(*frame, number);
    if (const auto *text = dynamic_cast<const TFBTextElement *>(&element))
        return Translate(kText).arg(plainText(*text));
    if (dynamic_cast<const TFBClipartElement *>(&element))
        return Translate(kClipart).arg(number);
    return Translate(kCalendar).arg(number);
}

QString TFBMainView::CellsName() const
{
    registerTexts();
    return Translate(kPageView);
}

int TFBMainView::CellCount() const
{
    // ShownElements builds a new list on every call, so the count follows the spread on show.
    return int(ShownElements().size());
}

QString TFBMainView::CellName(int index) const
{
    const QList<TFBElement *> elements = ShownElements();
    const TFBElement &element = *elements.at(index);
    // number counts the elements of exactly the same dynamic type from the start up to and
    // including index; for photo, photo, text, photo, index 3 gives 3, and a subclass is counted
    // apart from its base.
    int number = 0;
    for (int i = 0; i <= index; ++i)
        number += typeid(*elements.at(i)) == typeid(element) ? 1 : 0;
    return AccessibleElementName(element, number);
}

QAccessible::Role TFBMainView::CellRole(int index) const
{
    // Texts are static text, and every other element is a graphic.
    return dynamic_cast<const TFBTextElement *>(ShownElements().at(index)) ? QAccessible::StaticText
                                                                           : QAccessible::Graphic;
}

QRect TFBMainView::CellRect(int index) const
{
    // ElementRect is non-const because it rebuilds m_transformation through SetupTransformation.
    return const_cast<TFBMainView *>(this)->ElementRect(*ShownElements().at(index));
}

int TFBMainView::CellAt(QPoint at) const
{
    // indexOf gives -1 both when nothing is hit and when the hit is not among the shown elements.
    TFBElement *hit = const_cast<TFBMainView *>(this)->ElementAt(at.x(), at.y(), HitAll);
    return int(ShownElements().indexOf(hit));
}

int TFBMainView::CurrentCell() const
{
    // -1 when no element is focused or the focused one is not on the spread on show.
    return int(ShownElements().indexOf(m_focusedElement));
}

void TFBMainView::SelectCell(int index)
{
    // index must lie within 0 to CellCount() - 1, since QList::at does not check it in release
    // builds.
    SetFocusedElement(ShownElements().at(index));
}

QWidget *TFBMainView::CellWidget() const
{
    // The viewport's coordinates are the ones that CellRect and CellAt use.
    return viewport();
}
