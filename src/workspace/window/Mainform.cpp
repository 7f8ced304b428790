/*
 * Builds and runs the program's main window. The constructor builds the widgets first, then points
 * the multicaster's callbacks at this window, then creates the views that report through it. From
 * then on spreadChange and the OnElementChanged and OnPageListChanged callbacks carry each change
 * to every view and panel except the one that sent it. The window also restores and saves its
 * placement and tree folders through Settings(), and writes and reads the shown spread and the
 * focused element for undo. Its German strings are registered for the localizer, and
 * AfterTranslate sets them again after each language switch.
 */
#include "workspace/window/Mainform.h"
#include "workspace/panels/RichTextEdit.h"
#include "workspace/panels/SFormDlgRTFText.h"

#include "datafile/DataFile.h"
#include "document/ColorList.h"
#include "document/ZereroduDocumentHelper.h"
#include "localization/ZQRegistry.h"
#include "workspace/browser/ToolArea.h"
#include "workspace/common/ColorPopupButton.h"
#include "workspace/common/GripSplitter.h"
#include "workspace/common/Multicaster.h"
#include "workspace/common/Resources.h"
#include "workspace/common/ViewLinks.h"
#include "workspace/dialogs/ColorDialog.h"
#include "workspace/dialogs/ProgressDlg.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pagespanel/SubformSeiten.h"
#include "workspace/pageview/PageBar.h"
#include "workspace/pageview/PictureCommands.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/panels/RichTextEdit.h"
#include "workspace/panels/SubFormBild.h"
#include "workspace/panels/SubFormFarbFlaeche.h"
#include "workspace/panels/SubformKalender.h"
#include "workspace/window/Autosave.h"
#include "workspace/window/DesktopIntegration.h"
#include "workspace/window/MainActions.h"
#include "workspace/window/ViewConnections.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Settings section that holds the window placement.
const QString kPlacementSection = QStringLiteral("Master");
const QString kBaseDir = QStringLiteral("BaseDir");
const QString kClipartBaseDir = QStringLiteral("ClipartBaseDir");
// Default for Settings reads, so storedFolder can tell a key that was never written from a stored
// folder.
const QString kMissingFolder = QStringLiteral("xyxy");
// Bit mask of the language numbers offered: bits 0 to 4 and 9, so 1+2+4+8+16+512 = 543.
constexpr uint16_t kOfferedLanguages = 1 << 0 | 1 << 1 | 1 << 2 | 1 << 3 | 1 << 4 | 1 << 9;
// Initial width of the tool area in the main splitter; the page side gets the rest, e.g. 864 - 280
// = 584.
constexpr int kToolAreaWidth = 280;
// Both the minimum height of the property tabs and their initial share of the page splitter.
constexpr int kBottomPanelHeight = 168;
constexpr int kTitleBarHeight = 26;

// Reads from the default section; returns an empty string when the key was never written, and
// createViews passes that straight to setStartFolder.
QString storedFolder(const QString &key)
{
    const QString folder = Settings().ReadString(QString(), key, kMissingFolder);
    return folder == kMissingFolder ? QString() : folder;
}

// Creates an empty tab page parented to the tab widget; createViews later puts a panel on it.
QWidget *addPropertyTab(QTabWidget *tabs, const char *name, const QString &caption)
{
    auto *page = new QWidget(tabs);
    page->setObjectName(QLatin1String(name));
    tabs->addTab(page, caption);
    return page;
}

// The dialogs are made once in createLayout and reused; their name filter is set in
// AfterTranslate. Open accepts only an existing file, Save any name, and Qt appends "pmp" when the
// typed name has no suffix.
QFileDialog *albumDialog(QWidget *parent, const char *name, const QString &title, QFileDialog::AcceptMode mode)
{
    auto *dialog = new QFileDialog(parent, title);
    dialog->setObjectName(QLatin1String(name));
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("pmp"));
    // The desktop's own dialog where its platform theme offers one (GNOME, KDE, the portal),
    // otherwise Qt's, which speaks the program's language.
    return dialog;
}

} // namespace

// The widgets the focus chain holds before the first go behind its end: the page view, where the
// work is done, is the first Tab stop and has the keyboard when the window opens.
void TMaster::putFirstInTabOrder(QWidget *first)
{
    // Collects the widgets that come between the window and first in the focus chain.
    QList<QWidget *> before;
    QWidget *widget = nextInFocusChain();
    for (; widget != first && widget != this; widget = widget->nextInFocusChain())
        before << widget;
    // The loop got back to the window without meeting first, so first is not in the chain and the
    // order stays as it is.
    if (widget != first)
        return;
    // The window's previous widget is the chain's end. Each setTabOrder moves a collected widget
    // behind it: window→A→B→V→C becomes window→V→C→A→B.
    QWidget *last = previousInFocusChain();
    for (QWidget *moved : std::as_const(before)) {
        QWidget::setTabOrder(last, moved);
        last = moved;
    }
    first->setFocus(Qt::OtherFocusReason);
}

TMaster::TMaster(QWidget *parent)
    : QMainWindow(parent), TLocalizerForm(this), m_document(std::make_unique<TFBDocument>())
{
    setObjectName(QStringLiteral("Master"));
    RegisterAlbumFileType();
    InstallQtColorDialog();
    // The widgets and dialogs made here are used by every later step, including restorePlacement
    // and createViews.
    createLayout();
    restorePlacement();
    SetupStartDocument(*m_document);
    // The start document has no name, so the caption shows "Unbenannt".
    m_document->Dokumentname.clear();
    UpdateCaption();
    // Sets the multicaster callbacks before the views are connected to it; the callbacks check
    // each view pointer because they may run before createViews fills them.
    subscribe();
    createViews();
    // Needs the page view, so it comes after createViews.
    putFirstInTabOrder(m_pageViewWidget);
    m_statusView = std::make_unique<TMainWindowStatusView>(this);
    connectCommands();
    // The notice is queued, so reportLateDamage runs later from this window's event loop, not
    // inside the code that found the damage.
    TBildmanager::Instance().SetLateDamageNotice(
        [this] { QMetaObject::invokeMethod(this, &TMaster::reportLateDamage, Qt::QueuedConnection); });
    createDesktopServices();
    // A null sender means neither the page view nor the pages panel is skipped, so both show
    // spread 0.
    spreadChange(nullptr, 0);
    // Selects the pages tab first; UpdatePropertyTabs then switches to the tab of the focused
    // element, if there is one.
    m_propertyTabs->setCurrentWidget(tsSeiten);
    UpdatePropertyTabs();
    RefreshLayoutList();
    CustomColorList().RefreshFromCustomColors(
        Settings().ReadString(QStringLiteral("CustomColors"), QStringLiteral("Colors"), QString()));
    // The offered languages must be set before the localizer form is initialised and the startup
    // language is chosen.
    Localizer().SetAvailableLanguages(kOfferedLanguages);
    InitLocalizerForm();
    Localizer().SelectStartupLanguage();
}

TMaster::~TMaster()
{
    // The focus moves on while QWidget's destructor hides the window: the views are gone by then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The multicaster and the singletons below hold lambdas that capture this; they are cleared
    // before the views go.
    Multicaster() = TMulticaster();
    TBildmanager::Instance().SetLateDamageNotice({});
    TUndoManager::Instance().StoreUIState = {};
    TUndoManager::Instance().RestoreUIState = {};
    TUndoManager::Instance().HistoryChanged = {};
    RemovePictureEditDialogs();
    // An empty selection leaves the folder stored earlier untouched.
    if (const QString folder = m_toolArea->pictureTree()->selectedFolder(); !folder.isEmpty())
        Settings().WriteString(QString(), kBaseDir, folder);
    if (const QString folder = m_toolArea->clipartTree()->selectedFolder(); !folder.isEmpty())
        Settings().WriteString(QString(), kClipartBaseDir, folder);
    savePlacement();
    SaveCustomColorList();
}

void TMaster::createLayout()
{
    InitWorkspaceResources();
    setWindowIcon(QIcon(QStringLiteral(":/icons/dazivevud.png")));
    // Initial size only; restorePlacement sets the real geometry afterwards.
    resize(864, 686);
    setMinimumSize(700, 500);
    m_actions = new TMainActions(this);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBar = new QLabel(central);
    m_titleBar->setObjectName(QStringLiteral("panTitel"));
    m_titleBar->setFixedHeight(kTitleBarHeight);
    m_titleBar->setContentsMargins(8, 0, 8, 0);
    m_titleBar->setAutoFillBackground(true);
    m_titleBar->setStyleSheet(QStringLiteral("QLabel { font: bold 16px Arial; color: white; }"));
    QPalette titlePalette = m_titleBar->palette();
    // The title bar takes its background from the window palette's Dark colour, with white bold
    // text on it.
    titlePalette.setColor(QPalette::Window, palette().color(QPalette::Dark));
    m_titleBar->setPalette(titlePalette);
    layout->addWidget(m_titleBar);

    m_mainSplitter = new TGripSplitter(Qt::Horizontal, central);
    layout->addWidget(m_mainSplitter, 1);
    m_toolArea = new TToolArea(m_mainSplitter);
    m_pageSplitter = new TGripSplitter(Qt::Vertical, m_mainSplitter);
    // Extra width from later resizes goes to the page side only, because of the stretch factor set
    // next.
    m_mainSplitter->setSizes({kToolAreaWidth, width() - kToolAreaWidth});
    m_mainSplitter->setStretchFactor(1, 1);

    m_pageArea = new QWidget(m_pageSplitter);
    m_pageAreaLayout = new QVBoxLayout(m_pageArea);
    m_pageAreaLayout->setContentsMargins(0, 0, 0, 0);
    m_pageAreaLayout->setSpacing(0);
    m_pageBar = new TPageBar(m_pageArea);
    m_pageAreaLayout->addWidget(m_pageBar);

    m_propertyTabs = new QTabWidget(m_pageSplitter);
    m_propertyTabs->setObjectName(QStringLiteral("pcEigenschaften"));
    m_propertyTabs->setMinimumHeight(kBottomPanelHeight);
    tsSeiten = addPropertyTab(m_propertyTabs, "tsSeiten", QStringLiteral("Seiten"));
    tsText = addPropertyTab(m_propertyTabs, "tsText", QStringLiteral("Text"));
    tsBild = addPropertyTab(m_propertyTabs, "tsBild", QStringLiteral("Bild"));
    tsFarbflaeche = addPropertyTab(m_propertyTabs, "tsFarbflaeche", QStringLiteral("Farbfläche"));
    tsKalender = addPropertyTab(m_propertyTabs, "tsKalender", QStringLiteral("Kalender"));
    // The splitter scales 1000:168 to the height it has, so the page area gets most of it and the
    // tabs start near their minimum.
    m_pageSplitter->setStretchFactor(0, 1);
    m_pageSplitter->setSizes({1000, kBottomPanelHeight});
    setCentralWidget(central);

    OpenDialog = albumDialog(this, "OpenDialog", QStringLiteral("Datei öffnen"), QFileDialog::AcceptOpen);
    SaveDialog = albumDialog(this, "SaveDialog", QStringLiteral("Album speichern"), QFileDialog::AcceptSave);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
}

// The page view goes into m_pageAreaLayout below the page bar (stretch 1) and sets
// m_pageViewWidget and m_pageView; the pages panel goes into the tab tsSeiten and sets
// m_pagesPanel. Without them the commands that route to them do nothing.
void TMaster::createViews()
{
    // The page view sits under the page bar with stretch 1, so it takes all the height the bar
    // leaves.
    auto *pageView = new TFBMainView(m_document.get(), m_pageArea);
    m_pageAreaLayout->addWidget(pageView, 1);
    m_pageViewWidget = pageView;
    m_pageView = pageView;
    auto *pagesPanel = new TSFormSeiten(tsSeiten);
    (new QVBoxLayout(tsSeiten))->addWidget(pagesPanel);
    pagesPanel->SetDocument(m_document.get());
    m_pagesPanel = pagesPanel;
    m_textPanel = new TSFormDlgRTFText(tsText);
    // The multicaster callbacks set in subscribe receive what these views report.
    ConnectViewsToMulticaster(*pageView, *pagesPanel);
    InstallPictureEditDialogs(this);
    connect(pageView, &TFBMainView::OnSelectionChanged, this, &TMaster::UpdatePropertyTabs);
    connect(pageView, &TFBMainView::EditTextRequested, this, &TMaster::focusTextEditor);
    // The page bar shows zoom in percent: a factor of 1.25 becomes 125.
    connect(pageView, &TFBMainView::OnZoomChanged, this,
            [this, pageView] { m_pageBar->setZoomPosition(qRound(pageView->ZoomFactor() * 100)); });
    m_picturePanel = new TSFormBild(tsBild);
    m_picturePanel->SetPictureCommands(pageView->PictureCommands());
    m_colorAreaPanel = new TSFormFarbFlaeche(tsFarbflaeche);
    m_calendarPanel = new TSFormKalender(tsKalender);
    m_toolArea->pictureTree()->setStartFolder(storedFolder(kBaseDir));
    m_toolArea->clipartTree()->setStartFolder(storedFolder(kClipartBaseDir));
}

void TMaster::subscribe()
{
    TMulticaster &hub = Multicaster();
    // Switching spreads goes through spreadChange, which skips the sender.
    hub.OnViewChanged = [this](QObject *sender, int index) { spreadChange(sender, index); };
    // No view or panel is told of a change it sent itself. The page view repaints one element for
    // a text-panel change, and the whole view for a change from anyone else but itself.
    hub.OnElementChanged = [this](QObject *sender, TFBPage *page, TFBElement *element) {
        // What the text panel changes stays inside its element: typing repaints just that.
        if (m_pageView && sender == m_textPanel && element)
            m_pageView->RepaintElement(element);
        else if (m_pageView && sender != m_pageViewWidget)
            m_pageView->RepaintView();
        // The pages panel repaints on every element change, whoever sent it.
        if (m_pagesPanel)
            m_pagesPanel->RepaintPanel();
        if (m_picturePanel && sender != m_picturePanel)
            m_picturePanel->ElementChanged(page, element);
        if (m_colorAreaPanel && sender != m_colorAreaPanel)
            m_colorAreaPanel->ElementChanged(page, element);
        if (m_calendarPanel && sender != m_calendarPanel)
            m_calendarPanel->ElementChanged(page, element);
        showModifiedState();
    };
    // A change in the page list rebuilds both the page view's pages and the pages panel.
    hub.OnPageListChanged = [this](QObject *) {
        if (m_pageView)
            m_pageView->PagesChanged();
        if (m_pagesPanel)
            m_pagesPanel->Rebuild();
        showModifiedState();
    };
}

// At the first start the window takes about four fifths of the primary screen, centred on it;
// later it comes back where it was, onto a screen that is there.
void TMaster::restorePlacement()
{
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    // For an available area of 1920×1040 this gives 1536×832. It is at least the minimum size and
    // at most the screen, centred on it.
    QRect first(QPoint(), (primary.size() * 4 / 5).expandedTo(minimumSize()).boundedTo(primary.size()));
    first.moveCenter(primary.center());
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    // State 0 with the centred rectangle is used when nothing is stored; the screen areas let the
    // restore place the window on a screen that exists.
    const TWindowPlacement placement = RestoreWindowPlacement(kPlacementSection, {0, first}, screens);
    setGeometry(placement.bounds);
    // Only state 2 (maximized) is restored; a window saved minimized comes back normal.
    if (placement.state == 2)
        setWindowState(Qt::WindowMaximized);
}

void TMaster::savePlacement()
{
    // State 2 is maximized, 1 minimized, 0 normal. When not normal, normalGeometry keeps the
    // bounds to return to.
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    SaveWindowPlacement(TWindowPlacement{state, state == 0 ? geometry() : normalGeometry()}, kPlacementSection);
}

void TMaster::UpdateCaption()
{
    const QString name = m_document->FileName.isEmpty() ? TranslateString(QStringLiteral("Unbenannt"))
                                                        : QFileInfo(m_document->FileName).fileName();
    // An album another window edits is only shown here; "[*]" is where the platform shows that the
    // album has unsaved changes.
    const QString readOnly =
        m_readOnly ? QStringLiteral(" (") + TranslateString(QStringLiteral("schreibgeschützt")) + QLatin1Char(')')
                   : QString();
    // Qt replaces "[*]" with its unsaved-changes mark when windowModified is set, and hides it
    // otherwise.
    setWindowTitle(QStringLiteral("Brevoni DazivEvud - ") + name + readOnly + QStringLiteral("[*]"));
    showModifiedState();
    m_titleBar->setText(DocumentTitle(*m_document));
}

void TMaster::showModifiedState()
{
    setWindowModified(m_document->Modified);
}

void TMaster::UpdatePageLabel()
{
    m_pageBar->setSpreadCaption(m_document->SpreadCaption(m_viewIndex));
}

void TMaster::RefreshLayoutList()
{
    TOwningList<TFBPageTemplate> layouts;
    BuildLayoutList(layouts, m_document->Layouttypen, m_document->LayoutStil);
    m_toolArea->setLayouts(layouts);
}

void TMaster::UpdatePropertyTabs()
{
    TFBElement *element = m_pageView ? m_pageView->FocusedElement() : nullptr;
    QWidget *chosen = tsSeiten;
    auto *frame = dynamic_cast<TFBPictureElement *>(element);
    // A picture frame whose picture cannot zoom and track is edited as a colour area; any other
    // frame goes to the picture tab.
    if (frame)
        chosen = frame->HasPicture() && !frame->CanZoomAndTrack() ? tsFarbflaeche : tsBild;
    else if (dynamic_cast<TFBTextElement *>(element))
        chosen = tsText;
    else if (dynamic_cast<TFBKalenderElement *>(element))
        chosen = tsKalender;
    // A panel keeps no element that is not focused, so it never acts on one that was deleted.
    if (m_picturePanel)
        m_picturePanel->ShowElement(chosen == tsBild ? frame : nullptr);
    if (m_colorAreaPanel)
        m_colorAreaPanel->ShowElement(chosen == tsFarbflaeche ? frame : nullptr);
    // The static_cast holds because tsText is chosen only after the dynamic_cast to TFBTextElement
    // succeeded.
    auto *text = chosen == tsText ? static_cast<TFBTextElement *>(element) : nullptr;
    // The text panel is only handed a new element when it differs from the one it shows.
    if (m_textPanel && text != m_textPanel->Element())
        m_textPanel->ShowElement(text);
    if (m_calendarPanel)
        m_calendarPanel->ShowElement(chosen == tsKalender ? element : nullptr);
    // Only the chosen property tab is visible; the pages tab is not in this list and stays
    // visible.
    for (QWidget *tab : {tsText, tsBild, tsFarbflaeche, tsKalender})
        m_propertyTabs->setTabVisible(m_propertyTabs->indexOf(tab), tab == chosen);
    m_propertyTabs->setCurrentWidget(chosen);
    updateShadowButton();
    updateEditActions();
}

void TMaster::focusTextEditor()
{
    // Updates the tabs first so the text panel holds the focused text; focus moves only when it
    // does.
    UpdatePropertyTabs();
    if (m_textPanel && m_textPanel->Element())
        m_textPanel->Editor()->setFocus(Qt::OtherFocusReason);
}

void TMaster::updateShadowButton()
{
    // With shadows not allowed the button is disabled and its check state is left as it was.
    m_actions->tbBilderschatten->setEnabled(m_document->PictureShadowsAllowed);
    if (m_document->PictureShadowsAllowed)
        m_actions->tbBilderschatten->setChecked(m_document->PicturesHaveShadows);
}

void TMaster::spreadChange(QObject *sender, int index)
{
    // A negative index changes nothing.
    if (index < 0)
        return;
    // The wait cursor and status text stay on while the views load the spread and are always reset
    // below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowStatus(TranslateString(QStringLiteral("Seite wird geladen")));
    m_viewIndex = index;
    if (m_pageView && sender != m_pageViewWidget) {
        m_pageView->SetViewIndex(index);
        m_pageView->RepaintView();
    }
    // m_pagesPanel is a commands interface, so it is cast to QObject to compare it with the
    // sender.
    if (m_pagesPanel && sender != dynamic_cast<QObject *>(m_pagesPanel))
        m_pagesPanel->SetCurrentView(index);
    ShowStatus(QString());
    QApplication::restoreOverrideCursor();
    UpdatePageLabel();
}

void TMaster::StoreUIState(TCustomDataFile &file, const QString &section) const
{
    // ViewIndex is always written; the focus keys only when the focused element sits on a page.
    file.WriteInteger(section, QStringLiteral("ViewIndex"), m_viewIndex);
    const TFBElement *element = m_pageView ? m_pageView->FocusedElement() : nullptr;
    if (!element || !element->Page)
        return;
    // The type tag names the list RestoreUIState looks in: "Pic" is Piclist, "Kalender" is
    // Kalenderlist, and anything else is Elementlist.
    const QString type = dynamic_cast<const TFBPictureElement *>(element)    ? QStringLiteral("Pic")
                         : dynamic_cast<const TFBKalenderElement *>(element) ? QStringLiteral("Kalender")
                                                                              : QStringLiteral("Sizeable");
    file.WriteBool(section, QStringLiteral("HasFocusedElement"), true);
    file.WriteString(section, QStringLiteral("Focustyp"), type);
    file.WriteInteger(section, QStringLiteral("PageIndex"), element->Page->Index());
    file.WriteInteger(section, QStringLiteral("ElementIndex"), element->IndexInPage());
}

void TMaster::RestoreUIState(TCustomDataFile &file, const QString &section)
{
    // -99 means the section holds no UI state, and nothing is changed.
    const int viewIndex = file.ReadInteger(section, QStringLiteral("ViewIndex"), -99);
    if (viewIndex == -99)
        return;
    TFBElement *element = nullptr;
    const int pageIndex = file.ReadInteger(section, QStringLiteral("PageIndex"), -1);
    const int elementIndex = file.ReadInteger(section, QStringLiteral("ElementIndex"), -1);
    // Every index is range-checked before use, so a stored state that no longer matches the album
    // leaves element null.
    if (file.ReadBool(section, QStringLiteral("HasFocusedElement"), false) && pageIndex >= 0 && elementIndex >= 0 &&
        pageIndex < m_document->Pages.count()) {
        TFBPage *page = m_document->Pages.at(pageIndex);
        const QString type = file.ReadString(section, QStringLiteral("Focustyp"), QString());
        const TFBElementList &list = type == QLatin1String("Pic")        ? page->Piclist
                                     : type == QLatin1String("Kalender") ? page->Kalenderlist
                                                                          : page->Elementlist;
        if (elementIndex < list.count())
            element = list.at(elementIndex);
    }
    // A null sender makes both views move to the stored spread.
    spreadChange(nullptr, viewIndex);
    if (m_pageView)
        m_pageView->SetFocusedElement(element && m_document->SpreadOfPage(pageIndex) == viewIndex ? element : nullptr);
}

// The German text is both the key and the default; TranslateString elsewhere looks strings up by
// the same text.
void TMaster::RegisterStrings()
{
    for (const char *text :
         {"Unbenannt", "Das aktuelle Album ist noch nicht gespeichert.", "Soll es jetzt gespeichert werden?",
          "Seite wird geladen", "Fertig", "Dateien"})
        RegisterString(QString::fromUtf8(text));
    // The colour popup captions are registered under named keys with German defaults.
    RegisterString(QStringLiteral("cCaptionNoColor"), QStringLiteral("- ohne -"));
    RegisterString(QStringLiteral("cCaptionMoreColor"), QStringLiteral("andere Farbe..."));
    RegisterString(QStringLiteral("cCaptionGradient"), QStringLiteral("Farbverlauf..."));
    RegisterString(QStringLiteral("cCaptionStruktur"), QStringLiteral("Strukturfüllung..."));
    registerDesktopStrings();
    for (const char *text : {"Bild einfügen", "Bilder"})
        RegisterString(QString::fromUtf8(text));
}

void TMaster::AfterTranslate()
{
    m_toolArea->refillColors();
    if (m_pagesPanel)
        m_pagesPanel->RepaintPanel();
    UpdatePageLabel();
    UpdateCaption();
    if (m_pageView)
        m_pageView->RepaintView();
    TZQColorPopupForm::SetCaptions(
        TranslateString(QStringLiteral("cCaptionNoColor")), TranslateString(QStringLiteral("cCaptionMoreColor")),
        TranslateString(QStringLiteral("cCaptionGradient")), TranslateString(QStringLiteral("cCaptionStruktur")));
    // With German strings the filter reads "PMP-Dateien (*.pmp)", and both dialogs share it.
    const QString filter = QStringLiteral("PMP-") + TranslateString(QStringLiteral("Dateien")) + QStringLiteral(" (*.pmp)");
    OpenDialog->setNameFilter(filter);
    SaveDialog->setNameFilter(filter);
    // Checks only the language entry whose number is the current language.
    for (QAction *action : m_actions->languageActions())
        action->setChecked(action->data().toInt() == Localizer().LanguageIndex());
}
