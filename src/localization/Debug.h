#pragma once

#include "localization/Format.h"

#include <QString>

// The sink for diagnostic texts. They are dropped unless the logging category "dazivevud.debug"
// is switched on (QT_LOGGING_RULES="dazivevud.debug=true"), which prints them on stderr.
class TDebug
{
public:
    void Log(const QString &text);
    template <typename... Args> void LogFmt(const QString &format, const Args &...arguments)
    {
        if (enabled())
            Log(FormatText(format, arguments...));
    }
    bool enabled() const;
};

// The single debug output of the program.
TDebug &Debug();
