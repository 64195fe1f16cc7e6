// The window program as a user starts it, from a shell or a desktop that gives it less than
// it needs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProgramRun {
    int exitCode = -1; ///< -1: ended by a signal
    std::string err;
};

// `program` run with exactly the environment `environment`, nothing inherited.
ProgramRun runWith(const char *program, std::vector<std::string> environment)
{
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0)
        return {};
    std::vector<char *> envp;
    for (std::string &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(err[1], 2);
        char *argv[] = {const_cast<char *>(program), nullptr};
        ::execve(program, argv, envp.data());
        ::_exit(127);
    }
    ::close(err[1]);
    ProgramRun run;
    char piece[4096];
    for (ssize_t n; (n = ::read(err[0], piece, sizeof piece)) > 0;)
        run.err.append(piece, std::size_t(n));
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(WindowProgram, WithoutADisplaySaysWhatTheVelquorProgramSays)
{
    // Started from a desktop entry or a service with nothing set, and with a display that
    // cannot be opened: the window program and the program that becomes it say the same.
    struct Case {
        std::vector<std::string> environment;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{}, "velquor: cannot open the display: set DISPLAY (or WAYLAND_DISPLAY) to the display to use; "
             "--export needs none\n"},
        {{"DISPLAY=:999"}, "velquor: cannot open the display :999\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.environment.empty() ? "nothing set" : c.environment.front());
        for (const char *program : {VELQUOR_WINDOW_PROGRAM, VELQUOR_PROGRAM}) {
            SCOPED_TRACE(program);
            const ProgramRun run = runWith(program, c.environment);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.err, c.err);
        }
    }
}

} // namespace
