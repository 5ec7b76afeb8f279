// own_display PROGRAM [ARGS...]: runs the program on an X display of its own, so that tests
// that draw with OpenGL (and the benchmarks that do) run side by side, each with its own
// pointer and focus. Xvfb picks a free display number and reports it (-displayfd); the program
// finds it in DISPLAY. Mesa's software renderer takes as many threads as it sees cores: unless
// the caller sets LP_NUM_THREADS, each program gets the number of threads ctest reserves for it
// (GAME_GL_THREADS at configure time, passed here as OWN_DISPLAY_THREADS).
//
// Xvfb is started as a child of this process, which then becomes the program (exec), so the
// server is the program's child and is told to end when the program ends, however it ends
// (a crash, a ctest time-out). Listing a test binary's tests needs no display.
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef OWN_DISPLAY_THREADS
#define OWN_DISPLAY_THREADS "2"
#endif

namespace {

constexpr int kStartSeconds = 60;

bool listsTests(int argc, char** argv)
{
    for (int i = 2; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            return true;
    return false;
}

[[noreturn]] void runProgram(char** argv)
{
    execvp(argv[0], argv);
    std::fprintf(stderr, "own_display: cannot run %s: %s\n", argv[0], std::strerror(errno));
    std::_Exit(127);
}

// Starts Xvfb reporting its display number on a pipe; answers the number ("" on failure, said
// on standard error).
std::string startServer()
{
    int report[2];
    if (pipe(report) != 0) {
        std::fprintf(stderr, "own_display: no pipe: %s\n", std::strerror(errno));
        return "";
    }
    const pid_t parent = getpid();
    const pid_t server = fork();
    if (server < 0) {
        std::fprintf(stderr, "own_display: cannot fork: %s\n", std::strerror(errno));
        return "";
    }
    if (server == 0) {
        // The server ends with the program that is about to replace the parent.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            std::_Exit(1);
        close(report[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            close(quiet);
        }
        // The server lives in its own process group, so that a terminal's Ctrl+C reaches the
        // program first; it still ends with it.
        setpgid(0, 0);
        const std::string fd = std::to_string(report[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    close(report[1]);
    std::string number;
    pollfd waiting{report[0], POLLIN, 0};
    for (;;) {
        const int ready = poll(&waiting, 1, kStartSeconds * 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        char c = 0;
        if (ready <= 0 || read(report[0], &c, 1) != 1) {
            number.clear();
            break;
        }
        if (c == '\n')
            break;
        number += c;
    }
    close(report[0]);
    if (number.empty()) {
        std::fprintf(stderr, "own_display: Xvfb did not report a display within %d s (is the xvfb package installed?)\n",
                     kStartSeconds);
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    return number;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: own_display PROGRAM [ARGS...]\n");
        return 2;
    }
    if (listsTests(argc, argv))
        runProgram(argv + 1);
    const std::string number = startServer();
    if (number.empty())
        return 1;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("LP_NUM_THREADS", OWN_DISPLAY_THREADS, 0);
    runProgram(argv + 1);
}
