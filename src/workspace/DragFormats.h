#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QMimeData;
class TFBColor;
class TFBPageTemplate;

// The named formats the program's windows exchange by drag and drop, as MIME types, so that two
// running copies of the program understand each other. A file list is text, one full path per
// line, each line ended by CR LF.
namespace DragFormats {

inline const QString FileList = QStringLiteral("application/x-dazivevud-zqfilelist");
// The stream forms of a layout and of a named colour.
inline const QString PageTemplate = QStringLiteral("application/x-dazivevud-zqpagetemplate");
inline const QString Color = QStringLiteral("application/x-dazivevud-zqcolor");

// The picture files a drag carries: its own file list, else the local files of a file manager's
// text/uri-list (in that order). Empty when it carries neither.
QStringList PictureFiles(const QMimeData &data);
// Whether the drag carries files that PictureFiles would return.
bool HasFiles(const QMimeData &data);

// The layout or the colour a drag carries; false when it carries none or one that does not read.
bool ReadLayout(const QMimeData &data, TFBPageTemplate &layout);
bool ReadColor(const QMimeData &data, TFBColor &color);
// What a drag brings the album's views: a layout (for a page), a colour or picture files (for a
// frame), or nothing they take, also when its payload does not read.
enum class TCarried { Nothing, Layout, Color, Files };
TCarried Carried(const QMimeData &data);
// Whether a drop of the data lands: a layout needs a page under the point, a colour or files a
// frame.
bool Lands(const QMimeData &data, const std::function<bool()> &pageThere, const std::function<bool()> &frameThere);

} // namespace DragFormats
