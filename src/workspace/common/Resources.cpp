/*
 * Registers the workspace and cursors resource files once, through the one-time initialisation of
 * a function-local static.
 */
#include "workspace/common/Resources.h"

#include <QtGlobal>

static void initResources()
{
    Q_INIT_RESOURCE(workspace);
    Q_INIT_RESOURCE(cursors);
}

void InitWorkspaceResources()
{
    static const bool initialised = (initResources(), true);
    Q_UNUSED(initialised);
}
