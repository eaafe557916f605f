#pragma once
// SIGTERM, SIGHUP and SIGINT (a session ending, a terminal closed, Ctrl+C) end Harnix as its
// close box does; a SIGINT after any of them ends it at once.
// The handler only writes the signal's number into a pipe, the one thing safe to do there;
// the program reads it between events (Qt: a socket notifier on the pipe) or actions.

#include <string>

namespace kolvex {

// Installs the handlers; answers the pipe's read end (-1 when none could be made: the
// signals then keep their default, which ends the program at once).
int InstallEndSignals();
// The first end signal that came, 0 while none came.
int EndSignal();
// "SIGTERM", "SIGHUP", "SIGINT".
std::string EndSignalName(int p_nSignal);

} // namespace kolvex
