#pragma once

#include "document/AlbumLock.h"
#include "workspace/common/LocalizerForm.h"

#include <memory>
#include <QMainWindow>
#include <QTimer>

class QFileDialog;
class QLabel;
class QMenu;
class TAutosave;
struct TLeftCopy;
class QTabWidget;
class QVBoxLayout;
class TCustomDataFile;
class TFBDocument;
class TFBElement;
class TGripSplitter;
class TMainActions;
class TMainWindowStatusView;
class TPageBar;
class TPageViewCommands;
class TPagesPanelCommands;
class TSFormBild;
class TSFormFarbFlaeche;
class TSFormKalender;
class TToolArea;
class TUndoManager;

// The program's one main window. It owns the album for the whole run ("New" and "Open" refill
// the same document), hosts the views on it, carries the commands of the menus and the toolbar,
// asks before unsaved work is lost and keeps the views in step through the multicaster.
//
// Its regions: the toolbar, the title bar with the album's name, the tool area at the left, the
// page area (the page bar above the page view) and below it the property tabs, then the status bar.
class TMaster : public QMainWindow, public TLocalizerForm
{
    Q_OBJECT

public:
    explicit TMaster(QWidget *parent = nullptr);
    ~TMaster() override;

    TFBDocument &Document() const { return *m_document; }
    int ViewIndex() const { return m_viewIndex; }

    // Replaces the album by the one in the file. When it cannot be loaded, the error reaches the
    // caller and the window stays exactly as it was.
    void OpenAlbum(const QString &path);
    // The window's caption and the title strip, in the current language.
    void UpdateCaption();
    void UpdatePropertyTabs();
    void UpdatePageLabel();
    void RefreshLayoutList();
    // The spread shown and the focused element, for undo.
    void StoreUIState(TCustomDataFile &file, const QString &section) const;
    void RestoreUIState(TCustomDataFile &file, const QString &section);

    // The commands of the menus and the toolbar.
    void NewAlbum();
    void OpenAlbumCommand();
    // False when nothing was saved (the user cancelled the save dialog).
    bool SaveAlbum();
    void SaveAlbumAs();
    void PrintAlbum();
    void PrinterSetup();
    void ExportPdf();
    // "Album füllen...": pictures chosen in a file dialog.
    void FillAlbumCommand();
    // Lays out the album's empty pages for the pictures in the order they were taken and fills
    // them, adding spreads as needed; one undo step.
    void FillAlbum(const QStringList &files);
    void Undo();
    void Redo();
    void CutCommand();
    void CopyCommand();
    void PasteCommand();
    void DeleteCommand();
    void OrientationCommand();
    void InsertTextCommand();
    void InsertPictureCommand();
    void TogglePictureShadows();
    void PageBack();
    void PageForward();
    void SetZoomPosition(int position);
    void SelectLanguage(int language);
    void ShowAbout();
    void ShowSettings();

    // Autosave, recovery, recent albums and the album lock (MasterDesktop.cpp).
    TAutosave &Autosave() const { return *m_autosave; }
    // At start: offers the copies that runs which did not end cleanly left behind; true when one
    // was restored (it is then the album on screen).
    bool OfferRecovery();
    QMenu *RecentMenu() const { return m_recentMenu; }
    bool IsReadOnly() const { return m_readOnly; }

    TMainActions *Actions() const { return m_actions; }
    TToolArea *ToolArea() const { return m_toolArea; }
    TPageBar *PageBar() const { return m_pageBar; }
    QTabWidget *PropertyTabs() const { return m_propertyTabs; }
    QLabel *TitleBar() const { return m_titleBar; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void RegisterStrings() override;
    void AfterTranslate() override;

private:
    void putFirstInTabOrder(QWidget *first);
    void createLayout();
    void createViews();
    void connectCommands();
    void subscribe();
    void restorePlacement();
    void savePlacement();
    // The unsaved-changes prompt; false when the command must stop.
    bool confirmUnsavedChanges();
    // The save dialog's path; empty when cancelled.
    QString askSavePath();
    QString askAlbumPath(QFileDialog &dialog, const QString &proposedName);
    void spreadChange(QObject *sender, int index);
    // The check before printing and exporting: true when it found nothing or the user goes on
    // anyway. A click on a finding shows its element.
    bool preflightAccepted();
    void showElement(TFBElement *element);
    void showNewDocument();
    void updateEditActions();
    void updateUndoActions();
    void updateShadowButton();
    // Typing goes into the focused text.
    void focusTextEditor();
    // The caption's unsaved-changes mark follows the album's Modified flag.
    void showModifiedState();
    bool editorFocused() const;
    bool canUndo() const;
    void connectHistory();
    void stepHistory(void (TUndoManager::*step)(TFBDocument &));
    static bool isUserEvent(int type);
    void showError(const QString &text);
    // The damage report for pictures found damaged when first drawn after the album loaded.
    void reportLateDamage();
    void createDesktopServices();
    void registerDesktopStrings();
    void rebuildRecentMenu();
    void openRecentAlbum(const QString &path);
    // Before an album is opened: its lock, and the question when another copy holds it. False
    // when the user does not want it opened.
    bool claimAlbum(const QString &path);
    void abandonClaim(const QString &path);
    // After an album was opened, saved or replaced by a new one.
    void albumOpened(const QString &path);
    void albumSaved(const QString &path);
    void albumReplaced();
    // Opens a left copy as the unsaved album it holds; false when it does not load.
    bool restoreCopy(TLeftCopy &copy);
    // Before the album is written to path: the read-only state and a change on disk since it
    // was opened; returns the path to write, empty when the save must not go on.
    QString checkSaveTarget(const QString &path);

    std::unique_ptr<TFBDocument> m_document;
    std::unique_ptr<TMainWindowStatusView> m_statusView;
    TMainActions *m_actions;
    QLabel *m_titleBar;
    TGripSplitter *m_mainSplitter;
    TToolArea *m_toolArea;
    TGripSplitter *m_pageSplitter;
    // The centre: the page bar above the page view.
    QWidget *m_pageArea;
    QVBoxLayout *m_pageAreaLayout;
    TPageBar *m_pageBar;
    QWidget *m_pageViewWidget = nullptr;
    // The bottom: the pages panel and the property panels.
    QTabWidget *m_propertyTabs;
    QWidget *tsSeiten, *tsText, *tsBild, *tsFarbflaeche, *tsKalender;
    QFileDialog *OpenDialog;
    QFileDialog *SaveDialog;
    // Filled in by createViews() once the page view and the pages panel exist.
    TPageViewCommands *m_pageView = nullptr;
    TPagesPanelCommands *m_pagesPanel = nullptr;
    TSFormBild *m_picturePanel = nullptr;
    TSFormFarbFlaeche *m_colorAreaPanel = nullptr;
    TSFormKalender *m_calendarPanel = nullptr;
    class TSFormDlgRTFText *m_textPanel = nullptr;
    int m_viewIndex = 0;
    // Runs once after the events of each user action, like an idle handler.
    QTimer m_idle;
    std::unique_ptr<TAutosave> m_autosave;
    QMenu *m_recentMenu = nullptr;
    std::unique_ptr<TAlbumLock> m_albumLock, m_pendingLock;
    bool m_readOnly = false, m_pendingReadOnly = false, m_restoring = false;
    // The album file as it was when opened or last saved, to notice changes by others.
    QString m_stampPath;
    TFileStamp m_stamp;
};
