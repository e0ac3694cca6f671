#include "NativeProcess.h"

#include <QDeadlineTimer>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

int startNative(const QList<QByteArray>& argv, const QByteArray& workDir,
                const EnvironmentChanges& env) {
    if (argv.isEmpty())
        return -1;
    std::vector<char*> args;
    for (const QByteArray& a : argv)
        args.push_back(const_cast<char*>(a.constData()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!workDir.isEmpty() && ::chdir(workDir.constData()) != 0)
            ::_exit(126);
        for (const auto& [name, value] : env)
            ::setenv(name.constData(), value.constData(), 1);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

int waitNative(int pid, int limitMs) {
    if (pid <= 0)
        return -1;
    QDeadlineTimer deadline(limitMs);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return -1;
        if (deadline.hasExpired()) {
            stopNative(pid);
            return -1;
        }
        QThread::msleep(5);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stopNative(int pid) {
    if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

int runNative(const QList<QByteArray>& argv, const QByteArray& workDir,
              const EnvironmentChanges& env, int limitMs) {
    return waitNative(startNative(argv, workDir, env), limitMs);
}

void removeTree(const QByteArray& folder) {
    if (!folder.isEmpty())
        runNative({"rm", "-rf", "--", folder});
}
