// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Work run in a child process, for what the test process itself must not suffer: a resource limit, another user, a
// read that may wait for ever or exhaust the memory. POSIX only, like the tests that need it.

#include <QByteArray>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace test_support {

// What a child process reported before it ended, and how it ended.
struct ChildRun
{
    bool exited = false; // by _exit, neither killed nor stopped by the alarm
    QByteArray report;
};

// Runs work in a child process that the alarm kills after seconds, so that a read that would wait for ever, or
// exhaust the memory, ends the child and not the test. before runs first, in the child only (limits, a user).
inline ChildRun run_in_child(const std::function<QByteArray()> &work, const std::function<bool()> &before = {},
                             unsigned seconds = 20)
{
    int channel[2];
    if (pipe(channel) != 0)
        qFatal("pipe: %s", std::strerror(errno));
    const pid_t child = fork();
    if (child < 0)
        qFatal("fork: %s", std::strerror(errno));
    if (child == 0) {
        close(channel[0]);
        alarm(seconds);
        if (before && !before())
            _exit(2);
        const QByteArray report = work();
        const bool sent = write(channel[1], report.constData(), size_t(report.size())) == report.size();
        _exit(sent ? 0 : 3);
    }
    close(channel[1]);
    ChildRun run;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0)
            run.report.append(buffer, n);
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.exited)
        run.report += QByteArray("<child ended with status ") + QByteArray::number(status) + '>';
    return run;
}

// Root may write anywhere, so a failure that permissions make is provoked as the unprivileged uid 65534, without
// root's supplementary groups. Whatever the process needs afterwards must already be in memory or lie where that user
// may read it: the checkout, and with it the build folder, may be in a folder only root may enter. Giving up root
// also leaves the process undumpable, which hands its own /proc files to root; the sanitizers read them to print a
// report's stack, so it is made dumpable again, as an ordinary user's process is.
inline bool become_ordinary_user()
{
    if (geteuid() != 0)
        return true;
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
        return false;
#if defined(__linux__)
    prctl(PR_SET_DUMPABLE, 1);
#endif
    return true;
}

} // namespace test_support
