#pragma once

// The work of one child process of the scaling benchmark: bench_album --child RESULT WORK ALBUM OUT.
// Writes the seconds the work took into RESULT; returns the exit code.
int RunScalingChild(int argc, char **argv);
