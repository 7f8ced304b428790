/*
 * Builds the main window's menu bar and toolbar as QActions, each named by its object name and
 * parented to this object, which is itself parented to the window. The constructor runs the create
 * steps in order, so the menus appear on the bar in that order, followed by the toolbar. The
 * actions carry only captions, shortcuts, icons and, for the language entries, a language number.
 * TMaster::connectCommands connects their signals later. Some items are built but hidden:
 * Duplizieren, the window size menu, Handbuch, Händler and the close button.
 */
#include "workspace/MainActions.h"

#include <QActionGroup>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

// One language menu item. name becomes the action's object name and caption its text. language is
// stored as the action's data, which TMaster reads back when the item is triggered or its menu is
// about to show.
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

// With the window as QObject parent, this object is deleted with the window, and so are all the
// actions it parents. Menus are appended to the bar, so the order of these calls is the order of
// the menus on the bar.
TMainActions::TMainActions(QMainWindow *window) : QObject(window), m_window(window)
{
    createFileMenu();
    createEditMenu();
    createLanguageMenu();
    createHelpMenus();
    createToolBar();
}

// The action's parent is this object, not the menu. The action is added to the menu and returned
// so the caller can keep it in a member and connect it later.
QAction *TMainActions::addMenuAction(QMenu *menu, const char *name, const QString &caption,
                                     const QKeySequence &shortcut)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    menu->addAction(action);
    return action;
}

// Appends to the window's menu bar, so a menu lands to the right of all menus added before it.
QMenu *TMainActions::addMenu(const char *name, const QString &title)
{
    QMenu *menu = m_window->menuBar()->addMenu(title);
    menu->setObjectName(QLatin1String(name));
    return menu;
}

// An ampersand in a caption marks the next letter as the menu's keyboard mnemonic.
void TMainActions::createFileMenu()
{
    mnuDatei = addMenu("mnuDatei", QStringLiteral("&Datei"));
    mnuNeu = addMenuAction(mnuDatei, "mnuNeu", QStringLiteral("&Neu"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuOeffnen = addMenuAction(mnuDatei, "mnuOeffnen", QStringLiteral("Ö&ffnen..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuSpeichern = addMenuAction(mnuDatei, "mnuSpeichern", QStringLiteral("&Speichern"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuSpeichernUnter = addMenuAction(mnuDatei, "mnuSpeichernUnter", QStringLiteral("Speichern &unter..."));
    mnuDatei->addSeparator();
    mnuDrucken = addMenuAction(mnuDatei, "mnuDrucken", QStringLiteral("&Drucken..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuDruckereinrichtung = addMenuAction(mnuDatei, "mnuDruckereinrichtung", QStringLiteral("Drucker&einrichtung..."));
    mnuAlsPdfExportieren = addMenuAction(mnuDatei, "mnuAlsPdfExportieren", QStringLiteral("Als &PDF exportieren..."));
    mnuDatei->addSeparator();
    mnuBeenden = addMenuAction(mnuDatei, "mnuBeenden", QStringLiteral("&Beenden"), QKeySequence(Qt::ALT | Qt::Key_F4));
}

void TMainActions::createEditMenu()
{
    mnuBearbeiten = addMenu("mnuBearbeiten", QStringLiteral("&Bearbeiten"));
    mnuRueckgaengig = addMenuAction(mnuBearbeiten, "mnuRueckgaengig", QStringLiteral("Rückgängig"),
                                    QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuBearbeiten->addSeparator();
    mnuAusschneiden = addMenuAction(mnuBearbeiten, "mnuAusschneiden", QStringLiteral("&Ausschneiden"),
                                    QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuKopieren = addMenuAction(mnuBearbeiten, "mnuKopieren", QStringLiteral("&Kopieren"), QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuEinfuegen = addMenuAction(mnuBearbeiten, "mnuEinfuegen", QStringLiteral("&Einfügen"), QKeySequence(Qt::CTRL | Qt::Key_V));
    mnuDuplizieren = addMenuAction(mnuBearbeiten, "mnuDuplizieren", QStringLiteral("Duplizieren"),
                                   QKeySequence(Qt::CTRL | Qt::Key_D));
    // The action stays in the menu and is still enabled or disabled by TMaster::updateEditActions.
    // It is only hidden.
    mnuDuplizieren->setVisible(false);
}

// A QActionGroup is exclusive by default, so checking one language unchecks the others. No entry
// is checked here.
void TMainActions::createLanguageMenu()
{
    mnuSprache = addMenu("mnuSprache", QStringLiteral("Sprache"));
    m_languages = new QActionGroup(this);
    for (const LanguageEntry &entry : kLanguageEntries) {
        QAction *action = addMenuAction(mnuSprache, entry.name, QString::fromUtf8(entry.caption));
        action->setCheckable(true);
        action->setData(entry.language);
        m_languages->addAction(action);
    }
}

// The group lists its actions in the order they were added, which is the menu order of
// kLanguageEntries.
QList<QAction *> TMainActions::languageActions() const
{
    return m_languages->actions();
}

void TMainActions::createHelpMenus()
{
    mnuFenstergroesse = addMenu("mnuFenstergroesse", QStringLiteral("Fenstergröße"));
    mnu800x600 = addMenuAction(mnuFenstergroesse, "mnu800x600", QStringLiteral("800x600"));
    mnu1024x768 = addMenuAction(mnuFenstergroesse, "mnu1024x768", QStringLiteral("1024x768"));
    // Hiding the menu's own action removes the whole menu from the bar, while its two actions
    // still exist and stay connected.
    mnuFenstergroesse->menuAction()->setVisible(false);

    mnuHilfe = addMenu("mnuHilfe", QStringLiteral("&Hilfe"));
    mnuHandbuch = addMenuAction(mnuHilfe, "mnuHandbuch", QStringLiteral("Handbuch"));
    mnuHaendler = addMenuAction(mnuHilfe, "mnuHaendler", QStringLiteral("Händler"));
    mnuHandbuch->setVisible(false);
    mnuHaendler->setVisible(false);
    mnuUeber = addMenuAction(mnuHilfe, "mnuUeber", QStringLiteral("Über"));
}

// standardIcon arrives as an int and is cast to QStyle::StandardPixmap. The theme icon of the
// given name is used where the desktop theme has one, otherwise the style's icon.
QAction *TMainActions::addButton(const char *name, const QString &caption, const QString &themeIcon, int standardIcon)
{
    const QIcon fallback = m_window->style()->standardIcon(QStyle::StandardPixmap(standardIcon));
    auto *action = new QAction(QIcon::fromTheme(themeIcon, fallback), caption, this);
    action->setObjectName(QLatin1String(name));
    ToolBar->addAction(action);
    return action;
}

void TMainActions::createToolBar()
{
    ToolBar = new QToolBar(m_window);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setIconSize(QSize(32, 32));
    ToolBar->setFixedHeight(64);
    // Hiding the toggle action keeps the window's context menu from offering to hide this fixed
    // toolbar.
    ToolBar->toggleViewAction()->setVisible(false);
    m_window->addToolBar(Qt::TopToolBarArea, ToolBar);

    tbNeu = addButton("tbNeu", QStringLiteral("Neu"), QStringLiteral("document-new"), QStyle::SP_FileIcon);
    tbOeffnen = addButton("tbOeffnen", QStringLiteral("Öffnen"), QStringLiteral("document-open"), QStyle::SP_DialogOpenButton);
    tbSpeichern = addButton("tbSpeichern", QStringLiteral("Speichern"), QStringLiteral("document-save"),
                            QStyle::SP_DialogSaveButton);
    tbDrucken = addButton("tbDrucken", QStringLiteral("Drucken"), QStringLiteral("printer"),
                          QStyle::SP_ComputerIcon);
    ToolBar->addSeparator();
    tbRueckgaengig = addButton("tbRueckgaengig", QStringLiteral("Rückgängig"), QStringLiteral("edit-undo"),
                               QStyle::SP_ArrowBack);
    tbEntfernen = addButton("tbEntfernen", QStringLiteral("Entfernen"), QStringLiteral("edit-delete"), QStyle::SP_TrashIcon);
    tbAusrichtung = addButton("tbAusrichtung", QStringLiteral("Ausrichtung"), QStringLiteral("object-rotate-right"),
                              QStyle::SP_BrowserReload);
    tbText = addButton("tbText", QStringLiteral("Text"), QStringLiteral("insert-text"), QStyle::SP_FileDialogContentsView);
    tbBilderschatten = addButton("tbBilderschatten", QStringLiteral("Bilderschatten"), QStringLiteral("image-x-generic"),
                                 QStyle::SP_DesktopIcon);
    tbBilderschatten->setCheckable(true);

    // The close button keeps to the right edge, behind a stretching gap.
    auto *gap = new QWidget(ToolBar);
    // Expanding horizontally takes up all free width, so every button added after the gap sits at
    // the right edge.
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar->addWidget(gap);
    tbSchliessen = addButton("tbSchliessen", QStringLiteral("Schliessen"), QStringLiteral("document-close"),
                             QStyle::SP_DialogCloseButton);
    tbSchliessen->setToolTip(QStringLiteral("Album schliessen"));
    // The action is built, given its tooltip and kept in tbSchliessen, but not shown.
    tbSchliessen->setVisible(false);
}
