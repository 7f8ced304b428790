#pragma once

#include <QString>
#include <Qt>
#include <QStringList>
#include <functional>

class QMimeData;
class TFBColor;
class TFBDocument;
class TFBPictureElement;
class TFBPageTemplate;

// The named formats the program's windows exchange by drag and drop, as MIME types, so that two
// running copies of the program understand each other. A file list is text, one full path per
// line, each line ended by CR LF.
namespace DragFormats {

inline const QString FileList = QStringLiteral("application/x-dazivevud-zqfilelist");
// The stream forms of a layout and of a named colour.
inline const QString PageTemplate = QStringLiteral("application/x-dazivevud-zqpagetemplate");
inline const QString Color = QStringLiteral("application/x-dazivevud-zqcolor");
// Clip-art files, a file list as above, for a page.
inline const QString Clipart = QStringLiteral("application/x-dazivevud-zqclipart");
// A picture frame dragged within the running program: its process, page and frame numbers.
inline const QString Pic = QStringLiteral("application/x-dazivevud-zqpic");
// A spread dragged in the pages panel: its process and spread numbers.
inline const QString View = QStringLiteral("application/x-dazivevud-zqview");

// The picture files a drag carries: its own file list, else the local files of a file manager's
// text/uri-list (in that order). Empty when it carries neither.
QStringList PictureFiles(const QMimeData &data);
// Whether the drag carries files that PictureFiles would return.
bool HasFiles(const QMimeData &data);

// The layout or the colour a drag carries; false when it carries none or one that does not read.
bool ReadLayout(const QMimeData &data, TFBPageTemplate &layout);
bool ReadColor(const QMimeData &data, TFBColor &color);
// The clip-art files a drag carries, empty when none.
QStringList ClipartFiles(const QMimeData &data);
// What a drag brings the album's views: a layout or clip-art (for a page), a colour or picture
// files (for a frame), or nothing they take, also when its payload does not read.
enum class TCarried { Nothing, Layout, Clipart, Color, Files };
TCarried Carried(const QMimeData &data);
// Whether the drag carries any of the formats above or a frame.
bool Offers(const QMimeData &data);
QByteArray FramePayload(const TFBPictureElement &frame);
// The numbers after this process's id in a payload of ours; empty for another process's.
QList<int> OwnNumbers(const QByteArray &payload, int count);
// The frame of the document a frame drag names; none when it comes from another running program
// or names a frame that is not there.
TFBPictureElement *DraggedFrame(const QMimeData &data, const TFBDocument &doc);
// The frame a frame drag may drop on: another frame than the dragged one of the same document.
bool FrameDropsOn(const QMimeData &data, const TFBPictureElement *target);

// A frame dragged moves its picture unless Ctrl asks for a copy; everything else is copied.
Qt::DropAction DropEffect(const QMimeData &data, Qt::DropAction proposed);

// Whether a drop of the data lands: a layout or clip-art needs a page under the point, a colour
// or files a frame.
bool Lands(const QMimeData &data, const std::function<bool()> &pageThere, const std::function<bool()> &frameThere);

} // namespace DragFormats
