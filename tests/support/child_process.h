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
#include <sys/wait.h>
#include <unistd.h>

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

// Root may write anywhere, so a failure that permissions make is provoked as the unprivileged uid 65534.
inline bool become_ordinary_user()
{
    return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0);
}

} // namespace test_support
