#pragma once

#include <QStringList>

class TMaster;

// How long the start picture stays at least, in milliseconds.
constexpr int kStartPictureMs = 3000;

// Shows the start picture over the disabled window for at least startPictureMs, offers the
// recovery copies that runs which did not end cleanly left behind (a restored one is the album
// then), and otherwise opens the album named by the only argument (while the start picture is
// shown when there is no copy to offer), or runs "New" (the wizard) when there is no argument,
// more than one, or the file does not exist (which the user is told first).
void StartUp(TMaster &window, const QStringList &arguments, int startPictureMs = kStartPictureMs);
