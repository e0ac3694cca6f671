/*
 * Helpers that run a tool as a child process. runTool spawns it with standard input taken from a
 * temporary file or from a pipe it writes itself, sends standard output and error output to files
 * in a temporary folder, waits for the tool to exit and reads those files back. readFile and lines
 * read and split the captured output.
 */
#include "ToolProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quarvex::test {
namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Splits on newlines. A last line without a newline is kept, a final newline adds no empty entry,
// and carriage returns stay in the lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

ProcessResult runTool(const std::string& program, const std::vector<std::string>& args,
                      const ToolRun& run) {
    TempDir io;
    writeFile(io / "in", run.stdinText);
    int pipeFds[2] = {-1, -1};
    // The write end is close-on-exec so the tool does not inherit it; if it did, the tool's
    // standard input would never reach end of file.
    if (run.stdinPipe && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (run.stdinPipe)
        posix_spawn_file_actions_adddup2(&fa, pipeFds[0], 0);
    else
        posix_spawn_file_actions_addopen(&fa, 0, (io / "in").c_str(), O_RDONLY, 0);
    const std::string outPath = run.stdoutPath.empty() ? (io / "out").string() : run.stdoutPath;
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, (io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (!run.workDir.empty())
        posix_spawn_file_actions_addchdir_np(&fa, run.workDir.c_str());
    // The wrapper command comes first, and posix_spawn does not search PATH, so its first word, or
    // the program when there is no wrapper, must be a usable path.
    std::vector<std::string> all = run.wrap;
    all.push_back(program);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        std::string_view entry = *e;
        bool replaced = false;
        // An inherited variable is dropped when its name up to and including '=' matches one in
        // run.env, and run.env is then appended, so PATH=/x replaces the test's own PATH.
        for (const auto& mine : run.env)
            replaced |= entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
        if (!replaced)
            envStrings.emplace_back(entry);
    }
    envStrings.insert(envStrings.end(), run.env.begin(), run.env.end());
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, all.front().c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        throw std::runtime_error("cannot start " + all.front());
    if (run.stdinPipe) {
        ::close(pipeFds[0]);
        // The tool may stop reading early; a closed pipe must not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        std::size_t done = 0;
        while (done < run.stdinText.size()) {
            ssize_t n =
                ::write(pipeFds[1], run.stdinText.data() + done, run.stdinText.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // Any other failure, such as the tool having already exited, stops the writing;
            // closing the write end then gives the tool end of file.
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(pipeFds[1]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProcessResult r;
    // A tool killed by a signal reports 128 plus the signal number, as shells do, so SIGKILL gives
    // 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (run.stdoutPath.empty())
        r.out = readFile(io / "out");
    r.err = readFile(io / "err");
    return r;
}

} // namespace quarvex::test
