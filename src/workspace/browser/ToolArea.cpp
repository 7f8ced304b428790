/*
 * Builds the left tool area's tabs: two folder tabs (pictures and clip-art), each a folder tree
 * above a thumbnail list, plus a layout list and a colour list. Items in the layout and colour
 * lists are dragged as the bytes their layout or colour writes to a stream. A folder tree reports
 * its current folder only after a single-shot timer runs out. While the file-system model reads
 * folders in the background, the tree keeps scrolling back to its start folder until the user
 * picks another. The clip-art list is loaded only while its hidden tab is current.
 */
#include "workspace/browser/ToolArea.h"

#include "document/ZereroduColor.h"
#include "document/ZereroduDocumentHelper.h"
#include "workspace/browser/ThumbnailListview.h"
#include "workspace/common/ColorRef.h"
#include "workspace/common/GripSplitter.h"
#include "workspace/transfer/DragFormats.h"

#include <QBuffer>
#include <QFileSystemModel>
#include <QMimeData>
#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// Each change of the current folder restarts the timer, so only a folder the selection stays on
// this long is reported.
constexpr int kRestMs = 500;
// The tree's starting height in the splitter; the list area below gets the rest and any extra
// height.
constexpr int kTreeHeight = 200;
constexpr int kPreviewSize = 64;

// Maps each frame from layout units into the page rectangle, with separate x and y scales: a page
// 210 wide drawn 30 px wide gives sx = 1/7, so a frame at Left 21 starts 3 px into the page.
void drawFrames(QPainter &painter, const TFBElementList &frames, const QRectF &page, float width, float height)
{
    const double sx = page.width() / width;
    const double sy = page.height() / height;
    for (int i = 0; i < frames.count(); ++i) {
        const TFBElement *frame = frames.at(i);
        painter.drawRect(QRectF(page.left() + frame->Left() * sx, page.top() + frame->Top() * sy,
                                frame->Width * sx, frame->Height * sy));
    }
}

// The layout's pages in white with their frames in grey, fitted into a square icon.
QIcon layoutPreview(const TFBPageTemplate &layout, const QPalette &palette)
{
    QPixmap picture(kPreviewSize, kPreviewSize);
    picture.fill(Qt::transparent);
    const int pages = layout.IsSpread ? 2 : 1;
    // Fits both pages side by side, or the height if larger, into the icon with 2 px to spare on
    // each side: a 300×200 spread gives max(600, 200) = 600 and scale 60/600 = 0.1, so each page
    // is 30×20 and origin is (2, 22).
    const double scale = (kPreviewSize - 4) / std::max(double(layout.Width) * pages, double(layout.Height));
    const QSizeF page(layout.Width * scale, layout.Height * scale);
    const QPointF origin((kPreviewSize - page.width() * pages) / 2, (kPreviewSize - page.height()) / 2);
    QPainter painter(&picture);
    painter.setPen(palette.color(QPalette::Mid));
    for (int i = 0; i < pages; ++i) {
        const QRectF area(origin + QPointF(i * page.width(), 0), page);
        painter.setBrush(Qt::white);
        painter.drawRect(area);
        painter.setBrush(QColor(0xC8, 0xC8, 0xC8));
        // A spread's left page uses LeftFrames only when it has any; otherwise both pages show
        // Frames.
        const bool left = layout.IsSpread && i == 0 && layout.LeftFrames.count() > 0;
        drawFrames(painter, left ? layout.LeftFrames : layout.Frames, area, layout.Width, layout.Height);
    }
    return QIcon(picture);
}

// A swatch of the colour; "Eigene Farbe" shows a spectrum.
QIcon colorSwatch(int32_t color)
{
    QPixmap swatch(24, 16);
    QPainter painter(&swatch);
    // A negative value selects the spectrum; any other value is a colour reference.
    if (color >= 0) {
        swatch.fill(ColorRefToQColor(uint32_t(color)));
    } else {
        QLinearGradient spectrum(0, 0, swatch.width(), 0);
        // Seven stops at hues 0, 60, … 300 and 360 % 360 = 0, so the spectrum begins and ends red.
        for (int i = 0; i <= 6; ++i)
            spectrum.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 200, 255));
        painter.fillRect(swatch.rect(), spectrum);
    }
    painter.setPen(Qt::gray);
    // Shrinking by one pixel keeps the right and bottom edges of the 1 px outline inside the 24×16
    // pixmap.
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    return QIcon(swatch);
}

// Writes the value's SaveToStream output into a byte array through a QBuffer. These bytes are the
// drag payload the item keeps under Qt::UserRole.
template <class T> QByteArray streamForm(const T &value)
{
    QByteArray bytes;
    QBuffer stream(&bytes);
    stream.open(QIODevice::WriteOnly);
    value.SaveToStream(stream);
    return bytes;
}

// A tool list whose items are dragged (copy only) as the stream form each keeps in its data.
class TStreamDragList : public QListWidget
{
public:
    TStreamDragList(const QString &format, QWidget *parent) : QListWidget(parent), m_format(format)
    {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
        setDefaultDropAction(Qt::CopyAction);
    }

protected:
    QStringList mimeTypes() const override { return {m_format}; }
    // Only the first dragged item's bytes go into the payload; an empty drag gives no data.
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        if (items.isEmpty())
            return nullptr;
        auto *data = new QMimeData;
        data->setData(m_format, items.first()->data(Qt::UserRole).toByteArray());
        return data;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

private:
    const QString m_format;
};

} // namespace

// The model lists drives and folders only, and the root path is empty. Every column but the name
// is hidden, so the tree shows bare folder names.
TFolderTree::TFolderTree(QWidget *parent) : QTreeView(parent), m_model(new QFileSystemModel(this))
{
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QString());
    setModel(m_model);
    for (int column = 1; column < m_model->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    m_rest.setSingleShot(true);
    m_rest.setInterval(kRestMs);
    // On timeout the folder current at that moment is reported, not the one that started the
    // timer.
    connect(&m_rest, &QTimer::timeout, this, [this] { emit folderSelected(selectedFolder()); });
    // Folders arrive and are sorted after the start folder was selected; each time, once the tree
    // has laid them out, it goes back to the start folder.
    const auto follow = [this] {
        if (!m_startFolder.isEmpty())
            QMetaObject::invokeMethod(this, &TFolderTree::showStartFolder, Qt::QueuedConnection);
    };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, follow);
}

// Falls back in order: the given folder, then the pictures location, then home. For example, a
// deleted folder or an empty string leads to the pictures folder when it exists.
void TFolderTree::setStartFolder(const QString &folder)
{
    QString start = folder;
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    const QModelIndex index = m_model->index(start);
    // This also runs currentChanged and starts the rest timer, so the start folder is reported
    // after the delay. m_startFolder is assigned only afterwards, so that call's compare does not
    // matter.
    setCurrentIndex(index);
    // Stored in the model's own path form so currentChanged can compare it. It is empty when the
    // model has no index, and then no scrolling back happens.
    m_startFolder = index.isValid() ? m_model->filePath(index) : QString();
    showStartFolder();
}

void TFolderTree::showStartFolder()
{
    if (!m_startFolder.isEmpty())
        scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
}

void TFolderTree::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    showStartFolder();
}

QString TFolderTree::selectedFolder() const
{
    return currentIndex().isValid() ? m_model->filePath(currentIndex()) : QString();
}

void TFolderTree::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    // Moving to any other folder ends the scrolling back to the start folder for good.
    if (m_model->filePath(current) != m_startFolder)
        m_startFolder.clear();
    m_rest.start();
}

TToolArea::TToolArea(QWidget *parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("pcTools"));
    tsBilder = addFolderTab("tsBilder", QStringLiteral("Bilder"), tvBilder, m_pictureListArea);
    m_pictureList = new TThumbnailListview(TThumbnailListview::TBrowsed::Photos, m_pictureListArea);
    m_pictureListArea->layout()->addWidget(m_pictureList);
    // The picture tree's rested folder goes straight to the list's LoadFolder.
    connect(tvBilder, &TFolderTree::folderSelected, m_pictureList, &TThumbnailListview::LoadFolder);

    tsLayouts = new QWidget(this);
    tsLayouts->setObjectName(QStringLiteral("tsLayouts"));
    m_layouts = new TStreamDragList(DragFormats::PageTemplate, tsLayouts);
    m_layouts->setIconSize(QSize(kPreviewSize, kPreviewSize));
    m_layouts->setSpacing(1);
    (new QVBoxLayout(tsLayouts))->addWidget(m_layouts);
    addTab(tsLayouts, QStringLiteral("Layouts"));

    tsFarben = new QWidget(this);
    tsFarben->setObjectName(QStringLiteral("tsFarben"));
    m_colors = new TStreamDragList(DragFormats::Color, tsFarben);
    (new QVBoxLayout(tsFarben))->addWidget(m_colors);
    addTab(tsFarben, QStringLiteral("Farben"));

    // addFolderTab sets this through its reference parameter.
    QWidget *clipartListArea = nullptr;
    tsClipart = addFolderTab("tsClipart", QStringLiteral("Clipart"), tvClipart, clipartListArea);
    m_clipartList = new TThumbnailListview(TThumbnailListview::TBrowsed::Clipart, clipartListArea);
    clipartListArea->layout()->addWidget(m_clipartList);
    // The clip-art tab is hidden: its list is filled only while the tab is on show.
    const auto showClipart = [this] {
        if (currentWidget() == tsClipart)
            m_clipartList->LoadFolder(tvClipart->selectedFolder());
    };
    connect(tvClipart, &TFolderTree::folderSelected, this, showClipart);
    connect(this, &QTabWidget::currentChanged, this, showClipart);
    setTabVisible(indexOf(tsClipart), false);
    setCurrentWidget(tsBilder);
}

// Hands back the new tree and list area through the reference parameters and returns the tab page.
QWidget *TToolArea::addFolderTab(const char *name, const QString &caption, TFolderTree *&tree, QWidget *&listArea)
{
    auto *tab = new QWidget(this);
    tab->setObjectName(QLatin1String(name));
    auto *splitter = new TGripSplitter(Qt::Vertical, tab);
    tree = new TFolderTree(splitter);
    auto *area = new QWidget(splitter);
    area->setLayout(new QVBoxLayout);
    area->layout()->setContentsMargins(0, 0, 0, 0);
    // Only the ratio of these sizes counts; stretch factor 1 on the list area gives it the extra
    // height when the tab grows.
    splitter->setSizes({kTreeHeight, 1000});
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter);
    addTab(tab, caption);
    listArea = area;
    return tab;
}

void TToolArea::setLayouts(const TOwningList<TFBPageTemplate> &layouts)
{
    m_layouts->clear();
    for (int i = 0; i < layouts.count(); ++i) {
        const TFBPageTemplate &layout = *layouts.at(i);
        auto *item = new QListWidgetItem(layoutPreview(layout, palette()), layout.Caption, m_layouts);
        item->setBackground(ColorRefToQColor(LayoutListItemColor(layout.LayoutStil)));
        // Black text, since the background comes from the layout style's colour, not the palette.
        item->setForeground(Qt::black);
        item->setData(Qt::UserRole, streamForm(layout));
    }
    // The tab is shown or hidden on each call, so an empty list hides the tab again.
    setTabVisible(indexOf(tsLayouts), layouts.count() > 0);
}

bool TToolArea::isLayoutsTabVisible() const
{
    return isTabVisible(indexOf(tsLayouts));
}

void TToolArea::refillColors()
{
    // Reads the colours into a fresh list first, then replaces every item of the colour list.
    TOwningList<TFBColor> colors;
    FillColorList(colors);
    m_colors->clear();
    for (int i = 0; i < colors.count(); ++i) {
        auto *item = new QListWidgetItem(colorSwatch(colors.at(i)->Color), colors.at(i)->Name, m_colors);
        item->setData(Qt::UserRole, streamForm(*colors.at(i)));
    }
}
