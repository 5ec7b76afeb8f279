#include "app/QuitSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

// Handlers may touch only lock-free atomics (and async-signal-safe calls).
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need lock-free atomics");

std::atomic<int> firstSignal{0};   // the signal that started the quit
std::atomic<int> pendingSignal{0}; // not yet seen by the frame loop

const int kQuitSignals[] = {SIGINT, SIGTERM};
struct sigaction previousActions[2];
bool installed = false;

void onQuitSignal(int signalNumber)
{
    int none = 0;
    if (firstSignal.compare_exchange_strong(none, signalNumber)) {
        pendingSignal.store(signalNumber);
        return;
    }
    // The user will not wait for the shutdown. With the default action back in place the
    // signal, still blocked inside this handler, ends the process as soon as the handler returns.
    static const char text[] = "Second signal while quitting: ending at once.\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, sizeof(text) - 1);
    struct sigaction defaultAction
    {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    raise(signalNumber);
}

} // namespace

void installQuitSignalHandlers()
{
    firstSignal = 0;
    pendingSignal = 0;
    struct sigaction action
    {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Both signals wait while either handler runs, so the two never interleave.
    for (int signalNumber : kQuitSignals)
        sigaddset(&action.sa_mask, signalNumber);
    // Interrupted system calls restart: the engine's and the mixer's waits do not expect EINTR.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        sigaction(kQuitSignals[i], &action, installed ? nullptr : &previousActions[i]);
    installed = true;
}

void restoreQuitSignalHandlers()
{
    if (!installed)
        return;
    for (int i = 0; i < 2; ++i)
        sigaction(kQuitSignals[i], &previousActions[i], nullptr);
    installed = false;
}

int takeQuitSignal() { return pendingSignal.exchange(0); }
