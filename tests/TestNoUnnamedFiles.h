// SPDX-License-Identifier: MIT
// Makes this process, and every program it then runs, see what a file system
// without unnamed files shows: open with O_TMPFILE fails with EOPNOTSUPP. The
// named temporary file the programs fall back on is thus tested on any file
// system. Irrevocable: call it in a child.
#pragma once

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace corvane::test {

// False when the system takes no filter (errno says why).
inline bool RefuseUnnamedFiles() noexcept
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the flags are read from the argument's low half");
    // O_TMPFILE holds O_DIRECTORY too; only its own bit tells it apart.
    constexpr unsigned TmpfileBit = O_TMPFILE & ~O_DIRECTORY;
    // glibc opens every file through openat, whose flags are the third argument.
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 2 * sizeof(__u64)),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, TmpfileBit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

} // namespace corvane::test
