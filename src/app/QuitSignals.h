#pragma once

// SIGINT and SIGTERM as a request for the normal quit: the handler only notes the signal, and
// the frame loop, which polls takeQuitSignal, asks the Game to quit, so the shutdown runs and
// the settings are saved. A second signal while quitting ends the process at once.

// Puts the handlers in place and forgets any earlier signal; the previous handlers are kept
// until restoreQuitSignalHandlers.
void installQuitSignalHandlers();
void restoreQuitSignalHandlers();

// The signal number that asked for a quit since the handlers were installed, answered once;
// 0 when none came.
int takeQuitSignal();

// Installs the handlers for one scope.
class QuitSignalScope
{
public:
    QuitSignalScope() { installQuitSignalHandlers(); }
    ~QuitSignalScope() { restoreQuitSignalHandlers(); }
    QuitSignalScope(const QuitSignalScope&) = delete;
    QuitSignalScope& operator=(const QuitSignalScope&) = delete;
};
