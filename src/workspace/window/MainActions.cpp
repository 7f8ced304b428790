/*
 * Builds the main window's menus and toolbar, and keeps each action in a public member for the
 * window to connect. The constructor calls the create functions in menu bar order, with the
 * toolbar last. addMenu and addMenuAction give each object the name of its member. The language
 * actions form one group whose data carries the localizer index. Toolbar buttons come from a table
 * of member pointers, so a new button is one table row. Icons come either all from the desktop
 * theme or all from the program's resources.
 */
#include "workspace/window/MainActions.h"

#include <QActionGroup>
#include <QIcon>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>

namespace {

// One language item: its object name, its shown caption, and the index passed on through the
// action's data.
struct LanguageEntry {
    const char *name;
    const char *caption;
    int language;
};

// Menu order; the numbers are the localizer's language indexes.
const LanguageEntry kLanguageEntries[] = {
    {"mnuDeutsch", "Deutsch", 0},     {"mnuEnglish", "English", 1},       {"mnuFrancais", "Français", 2},
    {"mnuEspanol", "Español", 4},     {"mnuNederlands", "Nederlands", 9}, {"mnuItaliano", "Italiano", 3},
    {"mnuPortugues", "Português", 5},
};

} // namespace

// This order is the menu bar's order, since each addMenu appends at the right.
TMainActions::TMainActions(QMainWindow *window) : QObject(window), m_window(window)
{
    createFileMenu();
    createEditMenu();
    createViewMenu();
    createLanguageMenu();
    createHelpMenus();
    createToolBar();
}

QAction *TMainActions::addMenuAction(QMenu *menu, const char *name, const QString &caption,
                                     const QKeySequence &shortcut)
{
    // The action is owned by this object through its Qt parent; the menu only shows it.
    auto *action = new QAction(caption, this);
    // The object name equals the member name, e.g. "mnuNeu".
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    menu->addAction(action);
    return action;
}

QMenu *TMainActions::addMenu(const char *name, const QString &title)
{
    // Each call appends one menu to the window's menu bar.
    QMenu *menu = m_window->menuBar()->addMenu(title);
    menu->setObjectName(QLatin1String(name));
    return menu;
}

void TMainActions::createFileMenu()
{
    mnuDatei = addMenu("mnuDatei", QStringLiteral("&Datei"));
    mnuNeu = addMenuAction(mnuDatei, "mnuNeu", QStringLiteral("&Neu"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuOeffnen = addMenuAction(mnuDatei, "mnuOeffnen", QStringLiteral("Ö&ffnen..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuSpeichern = addMenuAction(mnuDatei, "mnuSpeichern", QStringLiteral("&Speichern"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuSpeichernUnter = addMenuAction(mnuDatei, "mnuSpeichernUnter", QStringLiteral("Speichern &unter..."));
    mnuDatei->addSeparator();
    mnuAlbumFuellen = addMenuAction(mnuDatei, "mnuAlbumFuellen", QStringLiteral("Album &füllen..."));
    mnuDatei->addSeparator();
    mnuDrucken = addMenuAction(mnuDatei, "mnuDrucken", QStringLiteral("&Drucken..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuDruckereinrichtung = addMenuAction(mnuDatei, "mnuDruckereinrichtung", QStringLiteral("Drucker&einrichtung..."));
    mnuAlsPdfExportieren = addMenuAction(mnuDatei, "mnuAlsPdfExportieren", QStringLiteral("Als &PDF exportieren..."));
    mnuDatei->addSeparator();
    mnuBeenden = addMenuAction(mnuDatei, "mnuBeenden", QStringLiteral("&Beenden"));
    // The menu shows Alt+F4; Linux desktops also quit a program with Ctrl+Q.
    mnuBeenden->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_Q)});
}

void TMainActions::createEditMenu()
{
    mnuBearbeiten = addMenu("mnuBearbeiten", QStringLiteral("&Bearbeiten"));
    mnuRueckgaengig = addMenuAction(mnuBearbeiten, "mnuRueckgaengig", QStringLiteral("Rückgängig"),
                                    QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuWiederholen = addMenuAction(mnuBearbeiten, "mnuWiederholen", QStringLiteral("Wiederholen"),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // setShortcuts replaces the single shortcut given to addMenuAction; the first in the list is
    // the one the menu shows.
    mnuWiederholen->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    mnuBearbeiten->addSeparator();
    mnuAusschneiden = addMenuAction(mnuBearbeiten, "mnuAusschneiden", QStringLiteral("&Ausschneiden"),
                                    QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuKopieren = addMenuAction(mnuBearbeiten, "mnuKopieren", QStringLiteral("&Kopieren"), QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuEinfuegen = addMenuAction(mnuBearbeiten, "mnuEinfuegen", QStringLiteral("&Einfügen"), QKeySequence(Qt::CTRL | Qt::Key_V));
    mnuDuplizieren = addMenuAction(mnuBearbeiten, "mnuDuplizieren", QStringLiteral("Duplizieren"),
                                   QKeySequence(Qt::CTRL | Qt::Key_D));
    // The action and its shortcut exist, but the item starts hidden.
    mnuDuplizieren->setVisible(false);
    mnuBearbeiten->addSeparator();
    mnuTextEinfuegen = addMenuAction(mnuBearbeiten, "mnuTextEinfuegen", QStringLiteral("&Text einfügen"),
                                     QKeySequence(Qt::CTRL | Qt::Key_T));
    mnuBildEinfuegen = addMenuAction(mnuBearbeiten, "mnuBildEinfuegen", QStringLiteral("&Bild einfügen..."));
    mnuEinstellungen = addMenuAction(mnuBearbeiten, "mnuEinstellungen", QStringLiteral("&Einstellungen..."));
}

void TMainActions::createViewMenu()
{
    mnuAnsicht = addMenu("mnuAnsicht", QStringLiteral("&Ansicht"));
    mnuVergroessern = addMenuAction(mnuAnsicht, "mnuVergroessern", QStringLiteral("Vergrößern"),
                                    QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // Ctrl+= as well: "+" lies on the same key as "=" on many keyboards and needs Shift there.
    mnuVergroessern->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    mnuVerkleinern = addMenuAction(mnuAnsicht, "mnuVerkleinern", QStringLiteral("Verkleinern"),
                                   QKeySequence(Qt::CTRL | Qt::Key_Minus));
    mnuGanzeSeite = addMenuAction(mnuAnsicht, "mnuGanzeSeite", QStringLiteral("Ganze Seite"),
                                  QKeySequence(Qt::CTRL | Qt::Key_0));
}

void TMainActions::createLanguageMenu()
{
    mnuSprache = addMenu("mnuSprache", QStringLiteral("Sprache"));
    // A QActionGroup is exclusive by default, so checking one language unchecks the others; none
    // is checked here.
    m_languages = new QActionGroup(this);
    for (const LanguageEntry &entry : kLanguageEntries) {
        QAction *action = addMenuAction(mnuSprache, entry.name, QString::fromUtf8(entry.caption));
        action->setCheckable(true);
        // The data holds the index from the table, not the menu position: Español is fourth in the
        // menu with index 4, Italiano sixth with index 3.
        action->setData(entry.language);
        m_languages->addAction(action);
    }
}

QList<QAction *> TMainActions::languageActions() const
{
    // The actions come back in the order they were added, which is the order of kLanguageEntries.
    return m_languages->actions();
}

void TMainActions::createHelpMenus()
{
    mnuFenstergroesse = addMenu("mnuFenstergroesse", QStringLiteral("Fenstergröße"));
    mnu800x600 = addMenuAction(mnuFenstergroesse, "mnu800x600", QStringLiteral("800x600"));
    mnu1024x768 = addMenuAction(mnuFenstergroesse, "mnu1024x768", QStringLiteral("1024x768"));
    // The whole window-size menu is hidden through its menu action, while its two actions stay
    // available as members.
    mnuFenstergroesse->menuAction()->setVisible(false);

    mnuHilfe = addMenu("mnuHilfe", QStringLiteral("&Hilfe"));
    mnuHandbuch = addMenuAction(mnuHilfe, "mnuHandbuch", QStringLiteral("Handbuch"));
    mnuHaendler = addMenuAction(mnuHilfe, "mnuHaendler", QStringLiteral("Händler"));
    // Manual and dealer items exist as members but start hidden.
    mnuHandbuch->setVisible(false);
    mnuHaendler->setVisible(false);
    mnuUeber = addMenuAction(mnuHilfe, "mnuUeber", QStringLiteral("Über"));
}

// A toolbar button; its icon by its freedesktop icon name, under which the program carries its
// own icon as well.
struct TToolbarButton {
    // Pointer to the TMainActions member that receives the created action; addButton assigns
    // through it.
    QAction *TMainActions::*action;
    const char *name;
    const char *caption;
    const char *icon;
    const char *hint;
};

namespace {

using A = TMainActions;
// In toolbar order; a separator goes before "Rückgängig".
const TToolbarButton kButtons[] = {
    {&A::tbNeu, "tbNeu", "Neu", "document-new", "Neues Album anlegen (Strg+N)"},
    {&A::tbOeffnen, "tbOeffnen", "Öffnen", "document-open", "Album öffnen (Strg+O)"},
    {&A::tbSpeichern, "tbSpeichern", "Speichern", "document-save", "Album speichern (Strg+S)"},
    {&A::tbDrucken, "tbDrucken", "Drucken", "document-print", "Album drucken (Strg+P)"},
    {&A::tbRueckgaengig, "tbRueckgaengig", "Rückgängig", "edit-undo", "Letzte Änderung rückgängig machen (Strg+Z)"},
    {&A::tbWiederholen, "tbWiederholen", "Wiederholen", "edit-redo",
     "Rückgängig gemachte Änderung wiederholen (Strg+Umschalt+Z)"},
    {&A::tbEntfernen, "tbEntfernen", "Entfernen", "edit-delete", "Markiertes Element oder Bild entfernen"},
    {&A::tbAusrichtung, "tbAusrichtung", "Ausrichtung", "object-rotate-right",
     "Seite zwischen Hoch- und Querformat wechseln"},
    {&A::tbText, "tbText", "Text", "insert-text", "Textfeld auf der Seite einfügen"},
    {&A::tbBilderschatten, "tbBilderschatten", "Bilderschatten", "image-x-generic",
     "Schatten der Bilder ein- oder ausschalten"},
};
// Kept out of kButtons so that themeHasAllIcons ignores it and createToolBar can place it after
// the gap.
const TToolbarButton kCloseButton = {&A::tbSchliessen, "tbSchliessen", "Schliessen", "window-close",
                                     "Album schliessen"};

// The icon at exactly the toolbar's size and twice that, so that a theme without that size
// gives no smaller icon and a high-density screen a sharp one.
QIcon uniformIcon(const QIcon &source)
{
    QIcon icon;
    // Each pixmap is requested in real pixels (device ratio 1.0), at kIconSize and at twice that.
    for (const int scale : {1, 2}) {
        const int pixels = TMainActions::kIconSize * scale;
        QPixmap pixmap = source.pixmap(QSize(pixels, pixels), 1.0);
        // A theme may return a smaller pixmap. Scaling keeps the aspect ratio, so a non-square
        // source stays narrower than the square on one side.
        if (pixmap.size() != QSize(pixels, pixels))
            pixmap = pixmap.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // With the ratio set to the scale, the double-size pixmap draws at the same logical size
        // on a high-density screen.
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The toolbar shows one style: the desktop's icon theme when it has every icon, else ours.
bool themeHasAllIcons()
{
    // All or nothing: one missing theme icon switches every button to the program's own PNGs.
    return std::all_of(std::begin(kButtons), std::end(kButtons),
                       [](const TToolbarButton &b) { return QIcon::hasThemeIcon(QLatin1String(b.icon)); });
}

} // namespace

void TMainActions::addButton(const TToolbarButton &button, bool themeIcons)
{
    const QString icon = QLatin1String(button.icon);
    // The program's own icons are resources named by the icon, e.g. :/toolbar/document-new.png.
    auto *action = new QAction(uniformIcon(themeIcons ? QIcon::fromTheme(icon)
                                                      : QIcon(QStringLiteral(":/toolbar/%1.png").arg(icon))),
                               QString::fromUtf8(button.caption), this);
    action->setObjectName(QLatin1String(button.name));
    action->setToolTip(QString::fromUtf8(button.hint));
    ToolBar->addAction(action);
    // Stores the action in the member named by the table row, e.g. tbNeu.
    this->*button.action = action;
}

void TMainActions::createToolBar()
{
    ToolBar = new QToolBar(m_window);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    // Not movable or floatable, and its toggle action is hidden from the context menu, so the user
    // can neither move nor hide the toolbar.
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setIconSize(QSize(kIconSize, kIconSize));
    // A fixed height of 64 leaves room for the text under each icon.
    ToolBar->setFixedHeight(64);
    ToolBar->toggleViewAction()->setVisible(false);
    m_window->addToolBar(Qt::TopToolBarArea, ToolBar);

    const bool themeIcons = themeHasAllIcons();
    for (const TToolbarButton &button : kButtons) {
        // The separator splits the file buttons from the edit buttons.
        if (button.action == &A::tbRueckgaengig)
            ToolBar->addSeparator();
        addButton(button, themeIcons);
    }
    // Only the shadow button is a toggle.
    tbBilderschatten->setCheckable(true);

    // The close button keeps to the right edge, behind a stretching gap.
    auto *gap = new QWidget(ToolBar);
    // The expanding policy takes all free width and pushes what follows to the right edge.
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar->addWidget(gap);
    // The close button uses the theme icon only when the other buttons do and the theme also has
    // window-close.
    addButton(kCloseButton, themeIcons && QIcon::hasThemeIcon(QLatin1String(kCloseButton.icon)));
    // The close button is created but starts hidden.
    tbSchliessen->setVisible(false);
}
