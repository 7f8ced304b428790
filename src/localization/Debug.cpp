/*
 * Routes diagnostic texts to one Qt logging category. LogFmt checks enabled() first, so disabled
 * output skips the formatting.
 */
#include "localization/Debug.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(debugOutput, "dazivevud.debug", QtInfoMsg)
}

bool TDebug::enabled() const
{
    return debugOutput().isDebugEnabled();
}

void TDebug::Log(const QString &text)
{
    qCDebug(debugOutput).noquote() << text;
}

TDebug &Debug()
{
    static TDebug debug;
    return debug;
}
