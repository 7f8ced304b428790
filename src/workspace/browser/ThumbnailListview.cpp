/*
 * An icon-mode list of a folder's picture files in natural name order, with thumbnails made by a
 * background loader. LoadFolder stops the old loader and rebuilds both the items and the parallel
 * m_pictures list, where each item stores its own index. It then starts a loader whose finished
 * callback is queued back to this thread together with a generation number, so late results from
 * an earlier folder are dropped. The delegate paints ready thumbnails and requeues the others, so
 * the items in view are made first. Selected files leave the list by drag or through the
 * fill-album menu, and tooltips show file details.
 */
#include "workspace/browser/ThumbnailListview.h"

#include "localization/Localize.h"
#include "platform/NaturalOrder.h"
#include "workspace/transfer/DragFormats.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QDrag>
#include <QFileIconProvider>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <cmath>
#include <QUrl>
#include <algorithm>

namespace {

const QString kNoPicture = QStringLiteral("Kein Bild im ausgewählten Verzeichnis");
// The item data role that holds the item's index into m_pictures, which may differ from its row in
// the folder listing because non-pictures are skipped.
constexpr int kIndexRole = Qt::UserRole;

} // namespace

// Paints an item: its thumbnail (or the file icon until that is made, asking the loader for it)
// centred in a white square above the name.
class TThumbnailDelegate : public QStyledItemDelegate
{
public:
    explicit TThumbnailDelegate(TThumbnailListview &list) : QStyledItemDelegate(&list), m_list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int i = index.data(kIndexRole).toInt();
        const TPicData &picture = m_list.Picture(i);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QPalette &palette = option.palette;
        // The 92-pixel square is centred across the item, 2 pixels below its top.
        const QRect square(option.rect.left() + (option.rect.width() - 92) / 2, option.rect.top() + 2, 92, 92);
        painter->fillRect(option.rect, Qt::white);
        painter->setPen(palette.color(QPalette::Mid));
        painter->setBrush(selected ? palette.color(QPalette::Highlight) : QColor(Qt::white));
        painter->drawRect(square.adjusted(-2, -2, 1, 1));
        // ready is the loader's signal that thumbnail and pictureSize are written; neither is read
        // before it is set.
        if (picture.ready) {
            // Made at the screen's device pixels, drawn at its logical size.
            const QImage &thumbnail = picture.thumbnail;
            // The thumbnail is made in device pixels and is divided by the ratio to get logical
            // pixels, e.g. 184 by 138 at ratio 2 draws as 92 by 69, centred in the square.
            const QSize size = (QSizeF(thumbnail.size()) / m_list.ThumbnailRatio()).toSize();
            const QPoint at(square.left() + (92 - size.width()) / 2, square.top() + (92 - size.height()) / 2);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRect(at, size).adjusted(-1, -1, 0, 0));
            painter->drawImage(QRect(at, size), thumbnail);
        } else {
            // Every paint of a pending item pushes it onto the loader's stack again, so the items
            // on screen are made next.
            m_list.requeue(i);
            m_icon.paint(painter, square.adjusted(30, 30, -30, -30));
        }
        // The label runs from 3 pixels below the square to the bottom of the item.
        const QRect label(option.rect.left(), square.bottom() + 3, option.rect.width(), option.rect.bottom() - square.bottom() - 3);
        painter->fillRect(label, selected ? palette.color(QPalette::Highlight) : QColor(Qt::white));
        painter->setPen(selected ? palette.color(QPalette::HighlightedText) : QColor(Qt::black));
        // A name wider than the square is cut at the right with an ellipsis.
        const QString caption = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, 92);
        painter->drawText(label, Qt::AlignCenter | Qt::TextSingleLine, caption);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every item gets a width of 100; its height is the square, the gaps and one line of text.
        return {100, 92 + 8 + option.fontMetrics.height() + 4};
    }

private:
    TThumbnailListview &m_list;
    QIcon m_icon = QFileIconProvider().icon(QFileIconProvider::File);
};

TThumbnailListview::TThumbnailListview(TBrowsed browsed, QWidget *parent) : QListWidget(parent), m_browsed(browsed)
{
    RegisterString(kNoPicture);
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSpacing(5);
    // Only the photo list allows several pictures to be selected at once.
    setSelectionMode(browsed == TBrowsed::Photos ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setItemDelegate(new TThumbnailDelegate(*this));
    setStyleSheet(QStringLiteral("QListWidget { background: white; }"));
    RegisterString(QStringLiteral("Bilder"));
    RegisterString(QStringLiteral("Clipart"));
    nameForScreenReaders();
}

// The items are named by their files; the list by what it holds.
void TThumbnailListview::nameForScreenReaders()
{
    setAccessibleName(Translate(m_browsed == TBrowsed::Photos ? QStringLiteral("Bilder") : QStringLiteral("Clipart")));
}

void TThumbnailListview::changeEvent(QEvent *event)
{
    // The accessible name is translated again when the language changes at run time.
    if (event->type() == QEvent::LanguageChange)
        nameForScreenReaders();
    QListWidget::changeEvent(event);
}

TThumbnailListview::~TThumbnailListview()
{
    stopLoader();
}

void TThumbnailListview::stopLoader()
{
    // Stop waits for the loader, so afterwards m_pictures can be cleared without a thread still
    // writing into it.
    if (m_loader)
        m_loader->Stop();
    m_loader.reset();
    // The new generation turns every callback the old loader has already queued into a no-op in
    // thumbnailFinished.
    ++m_generation;
}

void TThumbnailListview::LoadFolder(const QString &folder)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    stopLoader();
    clear();
    m_pictures.clear();
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Unsorted);
    std::stable_sort(files.begin(), files.end(),
                     [](const QFileInfo &a, const QFileInfo &b) { return NaturalLess(a.fileName(), b.fileName()); });
    for (const QFileInfo &file : files) {
        if (!IsPictureFile(file))
            continue;
        auto *item = new QListWidgetItem(file.fileName(), this);
        // The stored index is the slot that the next line gives the picture in m_pictures.
        item->setData(kIndexRole, int(m_pictures.size()));
        m_pictures.push_back(std::make_unique<TPicData>());
        m_pictures.back()->file = file;
    }
    // Captured by the callback so that results of this load can be told apart from those of any
    // later load.
    const int generation = m_generation;
    m_thumbnailRatio = devicePixelRatioF();
    // The box is in device pixels, rounded up, e.g. a size of 100 at ratio 1.25 gives 125.
    const int box = int(std::ceil(ThumbnailSize * m_thumbnailRatio));
    m_loader = std::make_unique<TThumbLoadThread>(m_pictures, QSize(box, box), [this, generation](int index) {
        // finished runs on a loader thread; the queued call moves the repaint onto this list's
        // thread.
        QMetaObject::invokeMethod(this, [this, generation, index] { thumbnailFinished(generation, index); }, Qt::QueuedConnection);
    });
    m_loader->start(QThread::LowPriority);
    if (count() > 0)
        scrollToItem(item(0));
    QGuiApplication::restoreOverrideCursor();
}

void TThumbnailListview::thumbnailFinished(int generation, int index)
{
    // A stale generation, or an index that is no longer in the list, is ignored.
    if (generation != m_generation || index < 0 || index >= count())
        return;
    viewport()->update(visualItemRect(item(index)));
    emit ThumbnailReady(index);
}

void TThumbnailListview::requeue(int index) const
{
    if (m_loader)
        m_loader->Requeue(index);
}

QString TThumbnailListview::InfoText(int index) const
{
    const TPicData &picture = Picture(index);
    const QLocale locale;
    // Until the thumbnail is ready, or when the size is unknown, the size reads as 0x0.
    const QSize size = picture.ready && picture.pictureSize.isValid() ? picture.pictureSize : QSize(0, 0);
    return QStringList{picture.file.fileName(), locale.toString(picture.file.size()) + QStringLiteral(" Bytes"),
                       locale.toString(picture.file.lastModified(), QLocale::ShortFormat),
                       QStringLiteral("%1x%2").arg(size.width()).arg(size.height())}
        .join(QLatin1Char('\n'));
}

QStringList TThumbnailListview::PicturesToFill() const
{
    QStringList selected, all;
    for (int i = 0; i < count(); ++i) {
        const QString path = Picture(i).file.absoluteFilePath();
        all.append(path);
        if (item(i)->isSelected())
            selected.append(path);
    }
    // With nothing selected, every picture in the folder fills the album.
    return selected.isEmpty() ? all : selected;
}

void TThumbnailListview::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_browsed != TBrowsed::Photos || count() == 0)
        return;
    // Registered only once per run, on the first context menu.
    static const bool registered = [] {
        RegisterString(QStringLiteral("Album füllen..."));
        return true;
    }();
    Q_UNUSED(registered);
    QMenu menu(this);
    menu.addAction(Translate(QStringLiteral("Album füllen...")), this,
                   [this] { emit FillAlbumRequested(PicturesToFill()); });
    menu.exec(event->globalPos());
}

QMimeData *TThumbnailListview::SelectedFilesData() const
{
    QByteArray list;
    QList<QUrl> urls;
    for (int i = 0; i < count(); ++i) {
        if (!item(i)->isSelected())
            continue;
        const QString path = Picture(i).file.absoluteFilePath();
        list += path.toUtf8() + "\r\n";
        urls.append(QUrl::fromLocalFile(path));
    }
    auto *data = new QMimeData;
    // Clipart is offered only in its own format; photos also carry URLs next to the file list.
    if (m_browsed == TBrowsed::Clipart) {
        data->setData(DragFormats::Clipart, list);
        return data;
    }
    data->setData(DragFormats::FileList, list);
    data->setUrls(urls);
    return data;
}

QPixmap TThumbnailListview::MakeDragImage(QPoint at, QPoint &hotSpot) const
{
    const QModelIndex index = indexAt(at);
    if (!index.isValid())
        return {};
    const QRect rect = visualRect(index);
    QImage picture(rect.size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = QRect(QPoint(0, 0), rect.size());
        // Painted unselected so that the drag image shows the item's normal look.
        option.state &= ~QStyle::State_Selected;
        itemDelegate()->paint(&painter, option, index);
    }
    for (int y = 0; y < picture.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = row[x] == qRgb(255, 255, 255) ? 0 : row[x];
    }
    // The hot spot keeps the pointer at the same place within the item as at the press.
    hotSpot = at - rect.topLeft();
    return QPixmap::fromImage(picture);
}

void TThumbnailListview::mousePressEvent(QMouseEvent *event)
{
    m_pressPoint = event->position().toPoint();
    QListWidget::mousePressEvent(event);
}

void TThumbnailListview::startDrag(Qt::DropActions)
{
    QListWidgetItem *pressed = currentItem();
    if (selectedItems().isEmpty() || !pressed)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(SelectedFilesData());
    QPoint hotSpot;
    const QRect pressedRect = visualItemRect(pressed);
    const QPixmap picture =
        MakeDragImage(pressedRect.contains(m_pressPoint) ? m_pressPoint : pressedRect.center(), hotSpot);
    drag->setPixmap(picture);
    drag->setHotSpot(hotSpot);
    // The selection is reduced only after a completed copy from the photo list.
    if (drag->exec(Qt::CopyAction) != Qt::CopyAction || m_browsed == TBrowsed::Clipart)
        return;
    // After a drop only the first of the dragged pictures stays selected.
    QListWidgetItem *first = nullptr;
    // The loop ends at the first selected item in list order.
    for (int i = 0; i < count() && !first; ++i)
        first = item(i)->isSelected() ? item(i) : nullptr;
    clearSelection();
    if (first)
        first->setSelected(true);
}

int TThumbnailListview::ColumnCount() const
{
    if (count() == 0)
        return 1;
    // Counts the items that share the first item's top edge, e.g. items 0 to 4 on one row and item
    // 5 lower gives 5 columns.
    const int top = visualItemRect(item(0)).top();
    int columns = 1;
    while (columns < count() && visualItemRect(item(columns)).top() == top)
        ++columns;
    return columns;
}

QModelIndex TThumbnailListview::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int i = currentRow();
    const int columns = ColumnCount();
    // With 4 columns, Left from index 4 goes to 3 at the end of the row above. Right from a last
    // column or from the last item goes to the next index, clamped to the end of the list.
    if (i >= 0 && action == MoveLeft && i % columns == 0 && i > 0)
        return model()->index(i - 1, 0);
    if (i >= 0 && action == MoveRight && (i % columns == columns - 1 || i == count() - 1))
        return model()->index(std::min(i + 1, count() - 1), 0);
    return QListWidget::moveCursor(action, modifiers);
}

bool TThumbnailListview::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (QListWidgetItem *hovered = itemAt(help->pos()))
            QToolTip::showText(help->globalPos(), InfoText(hovered->data(kIndexRole).toInt()), viewport(),
                               visualItemRect(hovered));
        else
            QToolTip::hideText();
        // Tooltip events end here: file details for the item under the pointer, or any shown tip
        // is hidden.
        return true;
    }
    return QListWidget::viewportEvent(event);
}

void TThumbnailListview::paintEvent(QPaintEvent *event)
{
    QListWidget::paintEvent(event);
    // The hint text is drawn only over an empty list.
    if (count() > 0)
        return;
    QPainter painter(viewport());
    painter.drawText(QRect(10, 10, viewport()->width() - 20, viewport()->height() - 20), Qt::AlignLeft | Qt::TextWordWrap,
                     Translate(kNoPicture));
}
