/*
 * Starts a chain of programs with posix_spawnp, each one's standard output piped into the next
 * one's standard input. It collects the last program's standard output and every program's
 * standard error through two pipes, polling them until both close or the deadline passes. Ok and
 * Failure then judge the result by start error, then timeout, then exit statuses. Every descriptor
 * the parent opens is close-on-exec, so a child keeps only what dup2 places on its 0, 1 and 2.
 */
#include "process.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestivo::cwbench {

namespace {

// When pipe2 fails, both ends stay -1.
struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
};

// Resetting to -1 makes a second call a no-op, which the cleanup after the read loop relies on.
void CloseFd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

bool RunResult::Ok() const {
    if (!startError.empty() || timedOut)
        return false;
    for (int s : statuses)
        if (s != 0)
            return false;
    return true;
}

std::string RunResult::Failure() const {
    if (!startError.empty())
        return startError;
    if (timedOut)
        return "timed out";
    for (int s : statuses)
        if (s != 0) {
            // Only the first line of standard error is kept: a 150-character line becomes its
            // first 100 characters plus "...".
            std::string line = err.substr(0, err.find('\n'));
            if (line.size() > 100)
                line = line.substr(0, 100) + "...";
            return "exit " + std::to_string(s) + (line.empty() ? "" : ": " + line);
        }
    return "";
}

std::string FindProgram(const std::string& name) {
    // A name with a slash is checked as given, without searching PATH.
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t at = 0;
    // The `<=` lets the segment after the last colon be tried: "/usr/bin:/bin" (13 characters)
    // tries /usr/bin, then /bin, then `at` becomes 14 and the loop stops.
    while (at <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, end - at) + "/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return "";
}

RunResult RunPipeline(const std::vector<std::vector<std::string>>& commands,
                      const RunOptions& options) {
    RunResult result;
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    for (const std::string& extra : options.environment) {
        // The name keeps its '=', so "PATH=" cannot also match "PATHEXT=". Earlier entries are
        // removed before the addition, so the added value wins.
        const std::string name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(environment,
                      [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
        environment.push_back(extra);
    }
    // envp points into the strings of `environment`, which must not change until spawning is done.
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    Pipe out, err;
    int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::vector<pid_t> pids;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        Pipe next;
        const bool last = i + 1 == commands.size();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The first command reads /dev/null. Each later one reads the previous command's pipe.
        posix_spawn_file_actions_adddup2(&actions, input, 0);
        posix_spawn_file_actions_adddup2(&actions, last ? out.write : next.write, 1);
        posix_spawn_file_actions_adddup2(&actions, err.write, 2);
        if (!options.workDir.empty())
            posix_spawn_file_actions_addchdir_np(&actions, options.workDir.c_str());
        std::vector<std::string> args = commands[i];
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its copies at once. Otherwise a reader would never see end-of-file
        // after its writer exits.
        CloseFd(input);
        CloseFd(next.write);
        input = next.read;
        // Commands already started keep running and are still waited for below.
        if (error != 0) {
            result.startError = "cannot start " + commands[i][0] + ": " + std::strerror(error);
            break;
        }
        pids.push_back(pid);
    }
    // With the parent's write ends closed, the reads end once every child has exited.
    CloseFd(input);
    CloseFd(out.write);
    CloseFd(err.write);

    // Collect both outputs until they end or the time is up.
    const auto deadline = start + std::chrono::duration<double>(options.timeoutSeconds);
    char buffer[65536];
    while (out.read >= 0 || err.read >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            result.timedOut = true;
            for (pid_t pid : pids)
                kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        // Waiting at most one second keeps the deadline rechecked. An interrupted poll simply
        // loops again.
        if (poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000))) < 0 && errno != EINTR)
            break;
        for (int k = 0; k < 2; ++k) {
            int& fd = k == 0 ? out.read : err.read;
            // POLLHUP and POLLERR are read too, so a closed pipe yields 0 bytes and its end gets
            // closed.
            if (fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0)
                (k == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                CloseFd(fd);
        }
    }
    CloseFd(out.read);
    CloseFd(err.read);
    for (pid_t pid : pids) {
        int status = 0;
        // waitpid is retried when a signal interrupts it.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // For example, a command killed by SIGKILL (signal 9) is recorded as 137.
        result.statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

} // namespace kestivo::cwbench
