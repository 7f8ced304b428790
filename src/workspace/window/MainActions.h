#pragma once

#include <QKeySequence>
#include <QObject>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QToolBar;

// The menus and the toolbar of the main window: every entry as a named action, so the language
// files translate them under the main window's section. The window connects the actions to its
// commands; menu entries and toolbar buttons of one command are separate actions because their
// captions differ ("&Neu" in the menu, "Neu" under the button).
class TMainActions : public QObject
{
    Q_OBJECT

public:
    explicit TMainActions(QMainWindow *window);

    // The language entries in menu order, each with its language number as data.
    QList<QAction *> languageActions() const;

    QAction *mnuNeu, *mnuOeffnen, *mnuSpeichern, *mnuSpeichernUnter, *mnuDrucken, *mnuDruckereinrichtung,
        *mnuBeenden;
    QAction *mnuWiederholen, *tbWiederholen;
    QAction *mnuAlsPdfExportieren;
    QAction *mnuAlbumFuellen;
    QAction *mnuRueckgaengig, *mnuAusschneiden, *mnuKopieren, *mnuEinfuegen, *mnuDuplizieren;
    QAction *mnuTextEinfuegen, *mnuBildEinfuegen;
    QAction *mnuEinstellungen;
    QAction *mnuVergroessern, *mnuVerkleinern, *mnuGanzeSeite;
    QAction *mnu800x600, *mnu1024x768;
    QAction *mnuHandbuch, *mnuHaendler, *mnuUeber;
    QAction *tbNeu, *tbOeffnen, *tbSpeichern, *tbDrucken, *tbRueckgaengig, *tbEntfernen, *tbAusrichtung, *tbText,
        *tbBilderschatten, *tbSchliessen;
    QMenu *mnuDatei, *mnuBearbeiten, *mnuAnsicht, *mnuSprache, *mnuFenstergroesse, *mnuHilfe;
    QToolBar *ToolBar;
    // The size of every toolbar icon, in logical pixels.
    static constexpr int kIconSize = 32;

private:
    QAction *addMenuAction(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut = {});
    void addButton(const struct TToolbarButton &button, bool themeIcons);
    QMenu *addMenu(const char *name, const QString &title);
    void createFileMenu();
    void createEditMenu();
    void createViewMenu();
    void createLanguageMenu();
    void createHelpMenus();
    void createToolBar();

    QMainWindow *m_window;
    QActionGroup *m_languages;
};
