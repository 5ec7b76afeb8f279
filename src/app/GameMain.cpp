#include "app/Game.h"

#include "app/QuitSignals.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"

#include <cstdio>
#include <cstring>

irr::core::stringc joinCommandLine(int argc, const char* const* argv)
{
    irr::core::stringc text;
    for (int i = 0; i < argc; ++i) {
        if (argv && argv[i])
            text += argv[i];
        text += " ";
    }
    return text;
}

int runGame()
{
    // Desktop Linux has no process-wide DPI awareness switch: windows get real pixels.
    exitCode = 0;
    if (game.init() < 0)
        return -1;
    for (;;) {
        if (const int signalNumber = takeQuitSignal()) {
            logFormat("Signal %d (%s) received: quitting.", signalNumber, strsignal(signalNumber));
            game.requestQuit();
            // Straight to the shutdown, which saves the settings before its first call to the
            // display: a Ctrl-C in a terminal reaches an X server started from it (xvfb-run) too,
            // and once that is gone the next display call ends the process.
            if (game.isQuitRequested())
                break;
        }
        if (!game.run())
            break;
        exitCode = game.step();
        if (exitCode == -1)
            break;
    }
    game.shutdown();
    return 0;
}

void lineBufferStandardOutput()
{
    // Standard output carries the engine's log. Sent to a file or a pipe it would be fully
    // buffered, and the last lines before a kill or a crash, the ones that matter, would be lost.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

int gameMain(int argc, const char* const* argv)
{
    lineBufferStandardOutput();
    const QuitSignalScope quitSignals;
    game.setCommandLine(joinCommandLine(argc, argv).c_str());
    if (argc >= 2 && argv[1] && argv[1][0]) {
        if (std::strstr(argv[1], "novr")) {
            noVrFlag = true;
        } else if (std::strstr(argv[1], "console-")) {
            noVrFlag = true;
            consoleArgument = argv[1];
        }
    }
    exitCode = -1;
    for (;;) {
        // A start-up that could not go on (no settings folder, no Content) has said why.
        if (runGame() < 0)
            return 1;
        // A tool mode that failed on a file tells its caller (a script, CI) through the status.
        if (exitCode != -1)
            return WorkerPool::anyToolFailed() ? 1 : 0;
    }
}
