#pragma once

// Makes the workspace's resources (":/jpeg", ":/desktop", ":/icons") available. The library is
// static, so the linker would drop them unless they are asked for; calling again does nothing.
void InitWorkspaceResources();
