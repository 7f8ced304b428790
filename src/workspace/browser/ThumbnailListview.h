#pragma once

#include "workspace/browser/ThumbLoadThread.h"

#include <QListWidget>

// The picture browser below the folder tree: the pictures of one folder as a grid of thumbnails
// with their names, made in the background, those in sight first. Photos may be selected
// together and are dragged onto the album as a file list (and as file URIs for other programs);
// clip-art is selected one at a time and dragged as clip-art. The hint of an item shows its name,
// size, date and pixel size.
class TThumbnailListview : public QListWidget
{
    Q_OBJECT

public:
    static constexpr int ThumbnailSize = 92;
    enum class TBrowsed { Photos, Clipart };

    explicit TThumbnailListview(TBrowsed browsed = TBrowsed::Photos, QWidget *parent = nullptr);
    ~TThumbnailListview() override;

    // Lists the pictures of the folder and starts making their thumbnails.
    void LoadFolder(const QString &folder);
    const TPicData &Picture(int index) const { return *m_pictures[size_t(index)]; }
    // The hint of the item: name, size in bytes, date, pixel size.
    QString InfoText(int index) const;
    // The drag payload of the selected pictures, in list order.
    QMimeData *SelectedFilesData() const;
    // What a drag shows: the item at the viewport point as the list paints it, white left out;
    // hotSpot becomes the point's place in it. A null picture where no item is.
    QPixmap MakeDragImage(QPoint at, QPoint &hotSpot) const;
    // How many items a row of the grid holds.
    int ColumnCount() const;
    // The device pixels per logical pixel the thumbnails were made for (the screen's, at filling).
    qreal ThumbnailRatio() const { return m_thumbnailRatio; }
    // The selected pictures' files in list order; all of the folder's when none is selected.
    QStringList PicturesToFill() const;

signals:
    // A thumbnail was made (after the list was filled, for this filling only).
    void ThumbnailReady(int index);
    // The context menu's "Album füllen...": the pictures to fill the album with.
    void FillAlbumRequested(const QStringList &files);

protected:
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Left at the start of a row goes to the end of the one above, Right at the end of a row to
    // the start of the next; Right on the last item stays.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    friend class TThumbnailDelegate;
    void stopLoader();
    void nameForScreenReaders();
    void thumbnailFinished(int generation, int index);
    void requeue(int index) const;

    const TBrowsed m_browsed;
    QPoint m_pressPoint; // where a drag's item was pressed, in the viewport
    TPicList m_pictures;
    std::unique_ptr<TThumbLoadThread> m_loader;
    int m_generation = 0;
    qreal m_thumbnailRatio = 1;
};
