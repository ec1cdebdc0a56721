// OutputShows: the full-screen show on every output of a Wayland desktop, one process per
// output, as screen-saver daemons run one show per monitor.
//
// Each output gets a show of its own at its own size: a VorlaMain started with "--output NAME
// --companion" (and the user's other options), tied to this process so that none outlives it.
// The shows are as independent as a daemon's: each reads the pack, picks its pictures and
// takes the input that reaches its surface. When one that played ends (the user's key, button or
// move on it, its output gone, the compositor gone), or this process is asked to end, the others
// are stopped with SIGTERM (one that could not start leaves the others be); this process ends
// when the last one has.
//
//   int status = 0;
//   if (!ShowOnEveryOutput(program, args, status)) ...one output: show it here...;
#pragma once

#include <string>
#include <vector>

// False, having started nothing, when the compositor cannot be reached or has fewer than two
// outputs it names; else true once every show has ended, with the process status in `status`
// (0 when any show played).
bool ShowOnEveryOutput(const std::vector<std::string>& args, int& status);
