#pragma once

#include <QMenu>
#include <array>

class TFBMainView;
enum class TPictureEdit;

// The page view's context menu: picture, page and element commands for what lies under the
// mouse at the right click. Configure shows and enables the entries for the view's context
// element and page; the captions are translated again before every pop-up.
class TMainViewMenu
{
public:
    enum Entry {
        RotateLeft,
        RotateRight,
        ToneFilter,
        HueFilter,
        BlackWhiteFilter,
        RedEyeFilter,
        ChangeColor,
        ToggleOrientation,
        PageBackground,
        RemovePageBackground,
        PageFrame,
        InsertBefore,
        InsertAfter,
        DeletePage,
        PreviousPage,
        NextPage,
        Cut,
        Copy,
        Paste,
        Delete,
        EntryCount
    };

    explicit TMainViewMenu(TFBMainView &view);

    // The entry's caption in the current language.
    static QString Caption(Entry entry);
    // The entry that runs the picture edit.
    static Entry FilterEntry(TPictureEdit kind);

    QMenu &Menu() { return m_menu; }
    QAction *Action(Entry entry) const { return m_actions[entry]; }
    // ConfigureContextMenu: visibility and enabled state for the context element and page.
    void Configure();

private:
    void translate();
    void connectEntries();
    void changeColor();
    void editBorder();

    TFBMainView &m_view;
    QMenu m_menu;
    std::array<QAction *, EntryCount> m_actions{};
};
