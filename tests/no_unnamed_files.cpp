// Runs a program as on a file system that has no unnamed files, as vfat has none: every open
// that asks for O_TMPFILE fails with EOPNOTSUPP, as it fails there. The program itself is
// the one built, unchanged; only the system beneath it refuses. It starts with SIGINT as a
// terminal's foreground program has it, which a shell's background job has ignored.
//
//     no_unnamed_files PROGRAM [ARGUMENT...]

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

#if defined(__x86_64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture known for this processor"
#endif

// Where the low 32 bits of a call's argument lie, which hold the flags of an open.
constexpr unsigned lowWordOf(int argument)
{
    return unsigned(offsetof(struct seccomp_data, args) + 8 * argument) +
           (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0);
}

#ifdef __NR_open
constexpr unsigned kOpen = __NR_open;
#else
constexpr unsigned kOpen = 0xFFFFFFFFu; // no such call here: never matches
#endif

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fputs("usage: no_unnamed_files PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    // openat's flags are its third argument, open's its second; everything else passes.
    struct sock_filter filter[] = {
        /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 0, 9),
        /* 2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        /* 3 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        /* 4 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, lowWordOf(2)),
        /* 5 */ BPF_STMT(BPF_ALU | BPF_AND | BPF_K, __O_TMPFILE),
        /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __O_TMPFILE, 5, 4),
        /* 7 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kOpen, 0, 3),
        /* 8 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, lowWordOf(1)),
        /* 9 */ BPF_STMT(BPF_ALU | BPF_AND | BPF_K, __O_TMPFILE),
        /* 10 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __O_TMPFILE, 1, 0),
        /* 11 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /* 12 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
    };
    struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::fprintf(stderr, "no_unnamed_files: cannot filter the system's calls: %s\n", std::strerror(errno));
        return 77; // the test is skipped where the system allows no filter
    }
    ::signal(SIGINT, SIG_DFL);
    ::execv(argv[1], argv + 1);
    std::fprintf(stderr, "no_unnamed_files: %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
