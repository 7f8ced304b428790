#pragma once

#include "document/ZereroduPageTemplate.h"

#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

class QFileSystemModel;
class QListWidget;
class TThumbnailListview;

// A tree of the file system's folders (no files) that starts at a given folder, falling back to
// the user's documents folder. It reports the selected folder once the selection has rested for
// half a second, so running through the tree with the arrow keys loads nothing on the way.
class TFolderTree : public QTreeView
{
    Q_OBJECT

public:
    explicit TFolderTree(QWidget *parent = nullptr);

    // Selects the folder and shows it; the user's pictures folder (else home) when it is empty or
    // no folder.
    void setStartFolder(const QString &folder);
    // The selected folder's path; empty when none is selected.
    QString selectedFolder() const;

signals:
    void folderSelected(const QString &path);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showStartFolder();

    QFileSystemModel *m_model;
    QTimer m_rest;
    // The start folder until the user selects another: the folders around it are read in the
    // background, and every one that arrives or a new size moves it, so it is scrolled to again.
    QString m_startFolder;
};

// The tool area at the left of the main window: the tabs "Bilder" (picture folders), "Layouts"
// (the page layouts of the album's type), "Farben" (the fill colours) and "Clipart" (kept hidden).
class TToolArea : public QTabWidget
{
    Q_OBJECT

public:
    explicit TToolArea(QWidget *parent = nullptr);

    // Shows the layouts with their previews; the tab is shown only when there is at least one.
    void setLayouts(const TOwningList<TFBPageTemplate> &layouts);
    void refillColors();
    bool isLayoutsTabVisible() const;

    TFolderTree *pictureTree() const { return tvBilder; }
    TFolderTree *clipartTree() const { return tvClipart; }
    QListWidget *layoutList() const { return m_layouts; }
    QListWidget *colorList() const { return m_colors; }
    // Where the picture browser's thumbnail list goes, below the picture tree.
    QWidget *pictureListArea() const { return m_pictureListArea; }
    // The pictures of the folder selected in the picture tree.
    TThumbnailListview *pictureList() const { return m_pictureList; }
    // The clip-art of the folder selected in the clip-art tree (its tab stays hidden).
    TThumbnailListview *clipartList() const { return m_clipartList; }

private:
    QWidget *addFolderTab(const char *name, const QString &caption, TFolderTree *&tree, QWidget *&listArea);

    QWidget *tsBilder, *tsLayouts, *tsFarben, *tsClipart;
    TFolderTree *tvBilder, *tvClipart;
    QWidget *m_pictureListArea;
    TThumbnailListview *m_pictureList;
    TThumbnailListview *m_clipartList;
    QListWidget *m_layouts;
    QListWidget *m_colors;
};
