#pragma once

#include <QLocale>

// The locale of the language on show, for dates and numbers inside its texts (the system's
// locale may be another one).
QLocale ScreenLocale();
