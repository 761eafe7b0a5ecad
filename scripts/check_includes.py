#!/usr/bin/env python3
"""Checks that only the platform layer talks to the operating system and the
third-party libraries: a source file outside platform/ includes the C++
standard library and the project's own headers, nothing else, and calls no
function of the system's C library that the C++ standard does not have
(unlink, sigaction, localtime_r...), which a standard header may happen to
declare through the system's own headers (GCC's <atomic> pulls in
<unistd.h>, glibc's <ctime> declares POSIX's <time.h>).

    scripts/check_includes.py [source root]

The headers of platform/ that code outside it includes (and those they
include) include standard and platform headers only: nothing passes the
system's headers on.

Test code (tests/, fuzz/, testsupport/, bench/) drives peers and may also
include the system's headers and those of its test tools and peers; it may
call a system function only when it includes a header that declares it.
Library files that still call the system directly are listed in
scripts/include_debt.txt with the headers each may include; the list only
shrinks, and a header not listed for its file fails like any other.
Exits 1 and names every offending line when the rule is broken.
"""

import os
import re
import sys

STANDARD = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal cstdarg
cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected
filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric optional
ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span
sstream stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
""".split())

# Headers test code may include besides the standard ones: the system's
# (POSIX and Linux) and those of the test tools and peers.
TEST_SYSTEM = re.compile(
    r"^(sys|netinet|arpa|linux|sanitizer)/.*|^(unistd|fcntl|dirent|dlfcn|elf|grp|pwd|poll|pty|sched|signal|"
    r"spawn|netdb|termios|errno|time|locale|langinfo|iconv|fnmatch|ucontext|pthread|syslog)\.h$")
TEST_PEERS = re.compile(r"^(gtest|gmock|benchmark|dcmtk|unicode)/|^Q[A-Za-z]+$|^gdcm[A-Z][A-Za-z0-9]*\.h$|^duktape\.h$")

TEST_DIRS = ("tests", "fuzz")
TEST_ROOTS = ("testsupport", "bench")
SOURCE = re.compile(r"\.(c|cc|cpp|cxx|h|hh|hpp|inc)$")
INCLUDE = re.compile(r'^\s*#\s*include(?:_next)?\s*([<"])([^>"]+)[>"]')
SKIP_DIRS = {".git", ".cache"}


# The system's functions that code outside platform/ may not call, by the
# headers that declare them (test code that includes one of those may).
# Names as common as read, write, open, close, sleep or bind are left out:
# our own functions and lambdas take them too.
SYSTEM_CALLS = {}
for headers, names in [
    ("unistd.h", "unlink unlinkat rmdir access faccessat getuid geteuid getgid getegid getgroups setuid setgid "
     "seteuid setegid setresuid setresgid getpid getppid getpgid setsid fork vfork execv execve execvp execl "
     "execlp pipe2 dup dup2 dup3 lseek pread pwrite fsync fdatasync ftruncate chown fchown lchown chdir fchdir "
     "getcwd readlink readlinkat symlink symlinkat linkat isatty ttyname sysconf pathconf usleep alarm "
     "gethostname getlogin _exit"),
    ("signal.h", "sigaction sigprocmask pthread_sigmask sigemptyset sigfillset sigaddset sigdelset sigismember "
     "sigwait sigwaitinfo sigtimedwait sigqueue sigaltstack kill killpg pthread_kill"),
    ("time.h", "clock_gettime clock_getres clock_nanosleep nanosleep localtime_r gmtime_r timegm tzset strptime "
     "timer_create timer_settime timer_delete asctime_r ctime_r"),
    ("sys/stat.h", "stat lstat fstat fstatat chmod fchmod fchmodat mkdir mkdirat mkfifo umask mknod"),
    ("fcntl.h", "fcntl openat creat posix_fadvise posix_fallocate"),
    ("dirent.h", "opendir fdopendir readdir closedir"),
    ("sys/wait.h", "waitpid waitid wait4"),
    ("spawn.h", "posix_spawn posix_spawnp"),
    ("pthread.h", "pthread_create pthread_join pthread_detach pthread_self pthread_cancel pthread_setname_np "
     "pthread_getname_np pthread_atfork pthread_mutex_lock pthread_mutex_unlock"),
    ("pwd.h", "getpwuid getpwuid_r getpwnam getpwnam_r"),
    ("grp.h", "getgrgid getgrgid_r getgrnam getgrnam_r getgrouplist setgroups initgroups"),
    ("stdlib.h", "setenv unsetenv putenv mkstemp mkdtemp realpath"),
    ("dlfcn.h", "dlopen dlsym dlclose dlerror dladdr"),
    ("sys/mman.h", "mmap munmap mprotect madvise mlock munlock"),
    ("sys/socket.h", "socketpair setsockopt getsockopt getsockname getpeername"),
    ("poll.h", "poll ppoll"),
    ("sys/ioctl.h", "ioctl"),
    ("sys/prctl.h", "prctl"),
    ("sys/resource.h", "getrlimit setrlimit getrusage"),
    ("sys/utsname.h", "uname"),
    ("sched.h", "sched_yield sched_setaffinity sched_getaffinity unshare setns"),
    ("sys/mount.h", "mount umount umount2"),
    ("syslog.h", "openlog syslog closelog"),
    ("locale.h", "newlocale uselocale freelocale duplocale"),
]:
    for name in names.split():
        SYSTEM_CALLS.setdefault(name, set()).add(headers)
# glibc declares these in more than one header.
SYSTEM_CALLS["syscall"] = {"unistd.h", "sys/syscall.h"}
SYSTEM_CALLS["pthread_sigmask"].add("pthread.h")
SYSTEM_CALLS["pthread_kill"].add("pthread.h")
# The C++ forms of POSIX's C headers include them, which is all POSIX asks.
for _declared_by in SYSTEM_CALLS.values():
    _declared_by.update({"c" + h[:-2] for h in list(_declared_by) if h in ("stdlib.h", "signal.h", "time.h", "locale.h")})

# A call: the name, then "(", not a member (".", "->"), not qualified by a
# class or namespace of ours ("Foo::name"; "::name" is the global one), and
# not a declaration (a type's name before it; "return name(" is a call).
WORD = re.compile(r"\w+")
NAME_THEN_BRACKET = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
KEYWORDS_BEFORE_CALL = {"return", "throw", "else", "do", "case", "co_return", "co_await", "and", "or", "not",
                        "sizeof", "decltype", "noexcept"}
# A type's name before the name ("int name(", "bool* name(", the pointer
# written at the type, as our style has it; "a * name(" is a product).
BEFORE = re.compile(r"([A-Za-z_]\w*)(?:\s*|[*&]+\s+)$")


# Comments, raw strings, strings and character literals ("1'000" is a number).
NOT_CODE = re.compile(r"//[^\n]*|/\*.*?\*/|(?<!\w)(?:u8|[uUL])?R\"([^()\\\s]{0,16})\(.*?\)\1\"|"
                      r"\"(?:\\.|[^\"\\\n])*\"|(?<!\w)'(?:\\.|[^'\\\n])*'", re.S)


def code_only(text):
    """The text with comments, string and character literals blanked out,
    lines kept where they were."""
    return NOT_CODE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def system_calls(text):
    """(line, name) of each call of a system function in a source's text."""
    if SYSTEM_CALLS.keys().isdisjoint(WORD.findall(text)):
        return []
    code = code_only(text)
    found = []
    for m in NAME_THEN_BRACKET.finditer(code):
        name = m.group(1)
        if name not in SYSTEM_CALLS:
            continue
        head = code[code.rfind("\n", 0, m.start()) + 1:m.start()]
        if head.endswith((".", "->")) or re.search(r"[\w>]\s*::$", head):
            continue  # a member, or a function of one of our classes or namespaces
        before = BEFORE.search(head)
        if before and before.group(1) not in KEYWORDS_BEFORE_CALL and not head.endswith("::"):
            continue  # a declaration or definition of a function of that name
        if re.search(r"[^-]>\s+$", head):
            continue  # a variable of a template type, "ref_ptr<T> poll(...)"
        found.append((code.count("\n", 0, m.start()) + 1, name))
    return found


def is_test(rel):
    parts = rel.split("/")
    return parts[0] in TEST_ROOTS or any(p in TEST_DIRS for p in parts[:-1])


def read_debt(root):
    debt = {}
    path = os.path.join(root, "scripts", "include_debt.txt")
    if not os.path.exists(path):
        return debt
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, _, headers = line.partition(":")
            debt[name.strip()] = set(headers.split())
    return debt


def sources(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames
                             if d not in SKIP_DIRS and not (rel_dir == "." and d.startswith("build")))
        for name in sorted(filenames):
            if SOURCE.search(name):
                rel = os.path.normpath(os.path.join(rel_dir, name)).replace(os.sep, "/")
                yield rel


def check(root):
    debt = read_debt(root)
    problems = []
    ours = list(sources(root))
    platform_headers = set()  # those that code outside platform/ includes
    for rel in ours:
        if rel.startswith("platform/"):
            continue
        test = is_test(rel)
        allowed_debt = debt.get(rel, set())
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        included = set()
        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, header = m.groups()
            included.add(header)
            if header.startswith("platform/"):
                platform_headers.add(header)
            if kind == '"':
                # A quoted name must be one of ours: beside the file, from
                # the source root, or a header of the tree that a target's
                # include folders reach.
                here = os.path.join(root, os.path.dirname(rel), header)
                if os.path.exists(here) or os.path.exists(os.path.join(root, header)):
                    continue
                if any(o.endswith("/" + header) for o in ours):
                    continue
                if header.endswith((".inc", ".h")) and "/" in header and not header.startswith((".", "/")):
                    # Headers generated into the build tree, named from the source root.
                    if os.path.isdir(os.path.join(root, header.split("/")[0])):
                        continue
            if header in STANDARD or header in allowed_debt:
                continue
            if test and (TEST_SYSTEM.match(header) or TEST_PEERS.match(header)):
                continue
            problems.append(f"{rel}:{number}: includes {kind}{header}{'>' if kind == '<' else kind} "
                            "outside the platform layer")
        for number, name in system_calls(text):
            declared_by = SYSTEM_CALLS[name]
            if declared_by & allowed_debt or (test and declared_by & included):
                continue
            problems.append(f"{rel}:{number}: calls the system's {name}() outside the platform layer" +
                            (f" without including <{'> or <'.join(sorted(declared_by))}>" if test else ""))
    return problems + passed_on(root, platform_headers)


def passed_on(root, todo):
    """The system and third-party headers that the platform's headers pass
    on to code outside platform/: a header of platform/ that such code
    includes, or that one of those includes, includes standard and platform
    headers only."""
    def includes(rel):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if m:
                    yield number, m.group(1), m.group(2)

    seen, problems = set(), []
    while todo:
        header = todo.pop()
        if header in seen or not os.path.exists(os.path.join(root, header)):
            continue
        seen.add(header)
        for number, kind, name in includes(header):
            if name.startswith("platform/"):
                todo.add(name)
            elif name not in STANDARD:
                problems.append(f"{header}:{number}: passes {kind}{name}{'>' if kind == '<' else kind} on to "
                                "code outside the platform layer")
    return sorted(problems)


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) of system or third-party headers or call(s) of system functions "
              "outside platform/: give the call a small interface in platform/ and call that instead")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
