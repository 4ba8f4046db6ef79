// SPDX-License-Identifier: MIT
// Runs a piece of a test in a forked child: as root, or dropped to the user
// nobody so that permission checks apply (the tests run as root, which
// bypasses them). The child has an alarm, so that an action that blocks
// fails its test instead of hanging it.
#pragma once

#include "CorvaneError.h"
#include "TestFailure.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::test {

struct TUserIds {
    uid_t uid;
    gid_t gid;
};

// nobody, or 65534 where the user database has no such entry.
inline TUserIds UnprivilegedUser()
{
    if (const passwd* user = ::getpwnam("nobody")) {
        return {user->pw_uid, user->pw_gid};
    }
    return {65534, 65534};
}

enum class TRunAs { Root, Unprivileged };

struct TChildRun {
    // False when the child could not become the unprivileged user; failure
    // then says why, and the test should be skipped.
    bool ran = false;
    // The exception the action ended with, as DescribeFailure gives it;
    // empty when it returned normally. A child that died says so here too.
    std::string failure;
};

inline TChildRun RunInChild(TRunAs user, const std::function<void()>& action, unsigned alarmSeconds = 5)
{
    constexpr int CannotDrop = 3;
    const TUserIds ids = UnprivilegedUser();
    int channel[2];
    if (::pipe(channel) != 0) {
        return {true, std::string("pipe: ") + std::strerror(errno)};
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return {true, std::string("fork: ") + std::strerror(errno)};
    }
    if (pid == 0) {
        ::close(channel[0]);
        std::string text;
        int code = 0;
        if (user == TRunAs::Unprivileged &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(ids.gid, ids.gid, ids.gid) != 0 ||
             ::setresuid(ids.uid, ids.uid, ids.uid) != 0 || ::geteuid() == 0)) {
            text = std::string("cannot become user ") + std::to_string(ids.uid) + ": " + std::strerror(errno);
            code = CannotDrop;
        } else {
            ::signal(SIGALRM, SIG_DFL);
            ::alarm(alarmSeconds);
            try {
                action();
            } catch (const TCorvaneError& error) {
                text = DescribeFailure(error);
            } catch (const std::exception& error) {
                text = error.what();
            }
        }
        const char* bytes = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t written = ::write(channel[1], bytes, left);
            if (written <= 0) {
                break;
            }
            bytes += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(code);
    }

    ::close(channel[1]);
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == CannotDrop) {
        return {false, text};
    }
    if (WIFSIGNALED(status)) {
        return {true, "(the child died of signal " + std::to_string(WTERMSIG(status)) + ": " +
                          strsignal(WTERMSIG(status)) + ")"};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {true, "(the child ended with status " + std::to_string(status) + ")"};
    }
    return {true, text};
}

} // namespace corvane::test
