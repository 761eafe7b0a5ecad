#include "basecraft/fileutils.h"

#include "basecraft/eventlog.h"
#include "basecraft/security.h"
#include "basecraft/sysutil.h"
#include "basecraft/userinfo.h"
#include "platform/cruntime.h"
#include "platform/folderlist.h"
#include "platform/lasterror.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace NGFileUtils {
namespace {

using NGEventLog::EKind;

// Paths cross to the OS as UTF-8 with "/" for any "\" of a stored path.
// Names read from the file system stay raw bytes inside the tree walks, so
// that a name that is no valid UTF-8 can still be copied and deleted.
std::string Os(CString path) {
    path.Replace(L'\\', L'/');
    return path.ToUtf8();
}

CString Text(const std::string& utf8) { return CString::FromUtf8(utf8); }

// The log lines' error text for an errno value.
CString ErrorText(int err) {
    NPlat::SetLastError(static_cast<DWORD>(err));
    return NGUtil::FormatLastError();
}

template <class... A>
void Report(EKind kind, int id, const wchar_t* format, const A&... args) {
    if (!NGEventLog::IsBeingLogged(kind)) return;
    NGEventLog::CMessage message(format);
    (message << ... << args);
    NGEventLog::Log(kind, id, message);
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + '/' + name;
}

CString Join(const CString& dir, const CString& name) {
    if (dir.IsEmpty()) return name;
    return dir[dir.GetLength() - 1] == L'/' ? dir + name : dir + L'/' + name;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

struct Entry {
    std::string name;
    struct stat st;
};

// A symbolic link is never taken for the directory it points to, so no walk
// leaves its tree or runs in a circle.
bool IsDir(const Entry& e) { return S_ISDIR(e.st.st_mode); }

// The entries of an open directory other than "." and "..", sorted by name
// (the order readdir gives is arbitrary). An entry that vanishes while it
// is read is left out. False when the directory cannot be read.
bool ReadEntries(int dirFd, std::vector<Entry>* out) {
    const int fd = ::dup(dirFd);
    if (fd < 0) return false;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        Entry entry{name, {}};
        if (::fstatat(dirFd, name.c_str(), &entry.st, AT_SYMLINK_NOFOLLOW) == 0) out->push_back(std::move(entry));
    }
    ::closedir(d);
    std::sort(out->begin(), out->end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

// An empty directory name stands for the current directory. With follow
// false a directory that is a symbolic link is not read.
bool ReadEntries(const std::string& dir, std::vector<Entry>* out, bool follow = true) {
    const int fd =
        ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return false;
    const bool ok = ReadEntries(fd, out);
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

// True for the root of a mount, bind mounts on the same file system included.
bool IsMountRoot(int dirFd, const char* name) {
    struct statx sx {};
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &sx) != 0) return false;
    return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// The Windows wildcards are "*" and "?" only: "[" stands for itself.
std::string ToFnmatch(const std::string& wildcard) {
    std::string pattern;
    for (const char c : wildcard) {
        if (c == '[')
            pattern += "[[]";
        else
            pattern += c;
    }
    return pattern;
}

bool Matches(const std::string& pattern, const std::string& name) {
    return pattern == "*.*" || NPlat::MatchesWildcard(pattern, name, true, true);
}

// Appends the directories (or all other entries) of the pattern's folder
// whose names match the pattern's last component.
void ListPattern(RG<CString>* list, const CString& pattern, bool directories, bool fullPath) {
    const CString normal = GetNormalizedPath(pattern);
    const CString dir = GetParent(normal);
    const std::string wildcard = ToFnmatch(GetLeaf(normal).ToUtf8());
    std::vector<Entry> entries;
    if (!ReadEntries(Os(dir), &entries)) return;
    for (const Entry& e : entries) {
        if (IsDir(e) != directories || !Matches(wildcard, e.name)) continue;
        const CString name = Text(e.name);
        list->Add(fullPath ? Join(dir, name) : name);
    }
}

std::int64_t GetDirectorySize(const std::string& path) {
    std::vector<Entry> entries;
    if (!ReadEntries(path, &entries)) return 0;
    std::int64_t total = 0;
    for (const Entry& e : entries)
        total += IsDir(e) ? GetDirectorySize(Join(path, e.name)) : static_cast<std::int64_t>(e.st.st_size);
    return total;
}

// An empty template gives a plain new directory; otherwise it gets the
// template's mode, with full access for the owner so that it can be filled
// (a copy sets the exact mode when it is done).
bool CreateDirectoryTree(const std::string& path, const std::string& templ) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        Report(NGEventLog::Error, 12892, L"%1: failed to create directory, file with this name already exists",
               Text(path));
        return false;
    }
    const std::string::size_type cut = path.rfind('/');
    const std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut);
    if (!parent.empty() && !CreateDirectoryTree(parent, std::string())) return false;

    mode_t mode = 0777;
    if (!templ.empty()) {
        struct stat ts {};
        if (::stat(templ.c_str(), &ts) != 0) {
            Report(NGEventLog::Error, 10576, L"%1: failed to create directory: %2", Text(path), ErrorText(errno));
            return false;
        }
        mode = (ts.st_mode & 07777) | S_IRWXU;
    }
    if (::mkdir(path.c_str(), mode) != 0) {
        const int err = errno;
        // Made by someone else in the meantime: what was wanted exists.
        if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
        Report(NGEventLog::Error, 10576, L"%1: failed to create directory: %2", Text(path), ErrorText(err));
        return false;
    }
    // mkdir's mode passes through the umask; a template's mode is meant as it is.
    if (!templ.empty() && ::chmod(path.c_str(), mode) != 0) {
        Report(NGEventLog::Error, 10576, L"%1: failed to create directory: %2", Text(path), ErrorText(errno));
        return false;
    }
    return true;
}

bool DeleteEmptyDirectoryTree(const std::string& path);

bool DeleteEmptySubDirectoryTrees(const std::string& path) {
    std::vector<Entry> entries;
    ReadEntries(path, &entries, false);
    for (const Entry& e : entries)
        if (IsDir(e) && !DeleteEmptyDirectoryTree(Join(path, e.name))) return false;
    return true;
}

bool DeleteEmptyDirectoryTree(const std::string& path) {
    if (!DeleteEmptySubDirectoryTrees(path)) return false;
    errno = 0;
    if (::rmdir(path.c_str()) == 0) return true;
    const int err = errno;
    // A directory that still holds something is kept, and that is no failure.
    if (err == ENOTEMPTY || err == EEXIST) return true;
    Report(NGEventLog::Warning, 10586, L"%1: failed to remove directory (%2)", Text(path), ErrorText(err));
    return false;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CopyData(int in, int out) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(n))) return false;
    }
}

// A link is copied as the link it is, never as what it points to.
bool CopyLink(const std::string& src, const std::string& dst, const struct stat& st, bool failIfExists) {
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlink(src.c_str(), target.data(), target.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    if (::symlink(target.c_str(), dst.c_str()) == 0) return true;
    if (errno != EEXIST || failIfExists) return false;
    struct stat existing {};
    if (::lstat(dst.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (::unlink(dst.c_str()) != 0 && errno != ENOENT) return false;
    return ::symlink(target.c_str(), dst.c_str()) == 0;
}

// A regular file with its mode and times. Written in place only when it is
// new (O_EXCL); a file that may replace another is written beside it and
// renamed over it, so a failed copy never leaves a half-written file and a
// link in the destination is replaced, not written through.
bool CopyRegular(const std::string& src, const std::string& dst, bool failIfExists) {
    const int in = ::open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(in);
        errno = S_ISREG(st.st_mode) ? err : EINVAL;
        return false;
    }
    std::string written = dst;
    int out;
    if (failIfExists) {
        out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } else {
        const std::string::size_type cut = dst.rfind('/');
        written = cut == std::string::npos ? "." + dst + ".XXXXXX"
                                           : dst.substr(0, cut + 1) + "." + dst.substr(cut + 1) + ".XXXXXX";
        out = ::mkostemp(written.data(), O_CLOEXEC);
    }
    if (out < 0) {
        const int err = errno;
        ::close(in);
        errno = err;
        return false;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Set-id bits are not handed on: a copy must not carry its source's powers.
    bool ok = CopyData(in, out) && ::fchmod(out, st.st_mode & 01777) == 0 && ::futimens(out, times) == 0;
    int err = errno;
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    ::close(in);
    if (ok && written != dst && ::rename(written.c_str(), dst.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(written.c_str());
        errno = err;
    }
    return ok;
}

bool CopyEntry(const std::string& src, const std::string& dst, const struct stat& st, bool failIfExists) {
    if (S_ISLNK(st.st_mode)) return CopyLink(src, dst, st, failIfExists);
    if (S_ISREG(st.st_mode)) return CopyRegular(src, dst, failIfExists);
    // Pipes, sockets and devices have no copy that means anything.
    errno = EINVAL;
    return false;
}

bool CopyDirectoryTree(const std::string& destination, const std::string& source, CGSecurity* security, bool recursive,
                       bool failIfExists, const struct stat& destinationRoot) {
    std::vector<Entry> entries;
    if (!ReadEntries(source, &entries)) {
        // Nothing read is nothing copied: say so rather than report success.
        Report(NGEventLog::Error, 10577, L"%1: Copy dir failed, could not copy file to %2", Text(source),
               Text(destination));
        return false;
    }
    if (recursive) {
        for (const Entry& e : entries) {
            // A destination inside the source is not copied into itself.
            if (!IsDir(e) || SameFile(e.st, destinationRoot)) continue;
            const std::string src = Join(source, e.name);
            const std::string dst = Join(destination, e.name);
            if (!CreateDirectoryTree(dst, src)) return false;
            if (!CopyDirectoryTree(dst, src, security, true, failIfExists, destinationRoot)) return false;
            if ((e.st.st_mode & S_IRWXU) != S_IRWXU) ::chmod(dst.c_str(), e.st.st_mode & 07777);
        }
    }
    for (const Entry& e : entries) {
        if (IsDir(e)) continue;
        const std::string src = Join(source, e.name);
        const std::string dst = Join(destination, e.name);
        if (!CopyEntry(src, dst, e.st, failIfExists)) {
            Report(NGEventLog::Error, 10577, L"%1: Copy dir failed, could not copy file to %2", Text(src), Text(dst));
            return false;
        }
        if (security && !security->SetRightsToFile(Text(dst)))
            Report(NGEventLog::Error, 10578, L"%1: could not set security", Text(dst));
    }
    return true;
}

const wchar_t kRootDirectory[] = L"%1: judged not to be a safe directory, because it's a root directory";
const wchar_t kMountPoint[] = L"%1: judged not to be a safe directory, because it's a mount point";
const wchar_t kHomeDirectory[] = L"%1: judged not to be a safe directory, because it's the user's home directory";
const wchar_t kHoldsHome[] = L"%1: judged not to be a safe directory, because it holds the user's home directory";

std::vector<std::string> HomeDirectories() {
    std::vector<std::string> homes;
    if (const char* home = std::getenv("HOME"); home && *home) homes.emplace_back(home);
    if (std::string home = NPlat::EffectiveUserHome(); !home.empty()) homes.push_back(std::move(home));
    return homes;
}

// The directory itself or one that holds it: the text of the reason, or null.
const wchar_t* HomeReason(const struct stat& st) {
    for (const std::string& home : HomeDirectories()) {
        struct stat hs {};
        if (::stat(home.c_str(), &hs) == 0 && SameFile(st, hs)) return kHomeDirectory;
        char* real = ::realpath(home.c_str(), nullptr);
        if (!real) continue;
        std::string ancestor = real;
        std::free(real);
        for (std::string::size_type cut; ancestor != "/" && (cut = ancestor.rfind('/')) != std::string::npos;) {
            ancestor = cut == 0 ? "/" : ancestor.substr(0, cut);
            if (::stat(ancestor.c_str(), &hs) == 0 && SameFile(st, hs)) return kHoldsHome;
        }
    }
    return nullptr;
}

// Deleting the root, a whole mounted file system or the user's home (or a
// directory that holds it) is never what a caller meant.
bool IsSafeDirectory(const std::string& path, const struct stat& st) {
    const wchar_t* reason = nullptr;
    struct stat other {};
    if (::stat("/", &other) == 0 && SameFile(st, other)) {
        reason = kRootDirectory;
    } else if (IsMountRoot(AT_FDCWD, path.c_str()) ||
               (::stat((path + "/..").c_str(), &other) == 0 && other.st_dev != st.st_dev)) {
        reason = kMountPoint;
    } else {
        reason = HomeReason(st);
    }
    if (!reason) return true;
    Report(NGEventLog::Error, 10582, reason, Text(path));
    return false;
}

// Empties the open directory `fd` (named `path` in log lines) without ever
// following a link or leaving the file system `dev`: every step goes
// through the descriptor of the directory it is in, so a directory swapped
// for a link meanwhile cannot redirect the delete outside the tree.
bool EmptyDirectory(int fd, const std::string& path, dev_t dev) {
    std::vector<Entry> entries;
    if (!ReadEntries(fd, &entries)) {
        Report(NGEventLog::Warning, 10584, L"%1: cannot remove directory, %2", Text(path), ErrorText(errno));
        return false;
    }
    for (const Entry& e : entries) {
        if (IsDir(e)) continue;
        if (::unlinkat(fd, e.name.c_str(), 0) != 0 && errno != ENOENT) {
            Report(NGEventLog::Warning, 10583, L"%1: cannot delete file, %2", Text(Join(path, e.name)),
                   ErrorText(errno));
            return false;
        }
    }
    for (const Entry& e : entries) {
        if (!IsDir(e)) continue;
        const std::string child = Join(path, e.name);
        if (e.st.st_dev != dev || IsMountRoot(fd, e.name.c_str())) {
            Report(NGEventLog::Warning, 10584, L"%1: cannot remove directory, %2", Text(child), L"it is a mount point");
            return false;
        }
        const int childFd = ::openat(fd, e.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (childFd < 0) {
            Report(NGEventLog::Warning, 10584, L"%1: cannot remove directory, %2", Text(child), ErrorText(errno));
            return false;
        }
        struct stat st {};
        if (::fstat(childFd, &st) != 0 || !SameFile(st, e.st)) {
            ::close(childFd);
            Report(NGEventLog::Warning, 10584, L"%1: cannot remove directory, %2", Text(child),
                   L"it was replaced while being deleted");
            return false;
        }
        const bool emptied = EmptyDirectory(childFd, child, dev);
        ::close(childFd);
        if (!emptied) return false;
        if (::unlinkat(fd, e.name.c_str(), AT_REMOVEDIR) != 0) {
            Report(NGEventLog::Warning, 10584, L"%1: cannot remove directory, %2", Text(child), ErrorText(errno));
            return false;
        }
    }
    return true;
}

bool DeleteDirectoryTree(const std::string& path, const struct stat& checked) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        Report(NGEventLog::Warning, 10584, L"%1: cannot remove directory, %2", Text(path), ErrorText(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !SameFile(st, checked)) {
        ::close(fd);
        Report(NGEventLog::Warning, 10584, L"%1: cannot remove directory, %2", Text(path),
               L"it was replaced while being deleted");
        return false;
    }
    const bool emptied = EmptyDirectory(fd, path, st.st_dev);
    ::close(fd);
    if (!emptied) return false;
    if (::rmdir(path.c_str()) != 0) {
        Report(NGEventLog::Warning, 10584, L"%1: cannot remove directory, %2", Text(path), ErrorText(errno));
        return false;
    }
    return true;
}

} // namespace

CString GetNormalizedPath(CString path) {
    path.Replace(L'\\', L'/');
    path.TrimRight();
    const bool rooted = !path.IsEmpty() && path[0] == L'/';
    path.TrimRight(L'/');
    if (path.IsEmpty() && rooted) path = L"/";
    return path;
}

CString RemoveExtension(CString path) {
    const CString normal = GetNormalizedPath(path);
    const int dot = normal.ReverseFind(L'.');
    if (dot < 0 || dot < normal.ReverseFind(L'/')) return normal;
    return normal.Left(dot);
}

CString GetExtension(CString path) {
    const CString normal = GetNormalizedPath(path);
    const int dot = normal.ReverseFind(L'.');
    if (dot < 0 || dot < normal.ReverseFind(L'/')) return CString();
    return normal.Mid(dot + 1);
}

CString GetDrive(CString path) {
    const CString normal = GetNormalizedPath(path);
    if (normal.GetLength() < 2 || normal[1] != L':') return CString();
    const wchar_t letter = normal[0];
    if (!((letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z'))) return CString();
    return normal.Left(2);
}

CString GetParent(CString path) {
    const CString normal = GetNormalizedPath(path);
    const int slash = normal.ReverseFind(L'/');
    if (slash < 0) return CString();
    // The parent of "/name" is the root; the root has none.
    if (slash == 0) return normal.GetLength() > 1 ? CString(L"/") : CString();
    return normal.Left(slash);
}

CString GetLeaf(CString path) {
    const CString normal = GetNormalizedPath(path);
    return normal.Mid(normal.ReverseFind(L'/') + 1);
}

CString MakeFullUNCPath(CString path) {
    if (path.GetLength() < 3 || path.Left(3) != L"\\\\.") return path;
    return L"\\\\" + NGUserInfo::GetComputerNameW() + path.Mid(3);
}

CString GetLongPath(CString path) {
    if (path.IsEmpty() || path.Left(3) == L"\\\\?") return path;
    std::string full = Os(path);
    if (full[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) return path;
        full = Join(std::string(cwd), full);
        std::free(cwd);
    }
    // A separator at the end stays only where the caller wrote one, not where "." or ".." stood.
    const bool trailing = full.back() == '/';
    std::string normal = std::filesystem::path(full).lexically_normal().string();
    if (!trailing && normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return Text(normal);
}

bool IsDirectory(CString path) {
    struct stat st {};
    return ::stat(Os(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(CString path) {
    const std::string p = Os(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
    // A link whose target is gone still exists.
    return ::lstat(p.c_str(), &st) == 0;
}

void GetDirectoryList(RG<CString>* list, CString pattern, bool fullPath) {
    if (list) ListPattern(list, pattern, true, fullPath);
}

void GetFileList(RG<CString>* list, CString pattern, bool fullPath, bool recursive) {
    if (!list) return;
    pattern = GetNormalizedPath(pattern);
    ListPattern(list, pattern, false, fullPath);
    if (!recursive || IsDirectory(pattern)) return;

    const CString parent = GetParent(pattern);
    const CString leaf = GetLeaf(pattern);
    // Names come back relative to the pattern's folder.
    int strip = parent.GetLength();
    if (!parent.IsEmpty() && parent[parent.GetLength() - 1] != L'/') ++strip;
    RG<CString> subDirectories;
    GetDirectoryList(&subDirectories, Join(parent, CString(L"*.*")), true);
    for (const CString& sub : subDirectories) {
        RG<CString> found;
        GetFileList(&found, Join(sub, leaf), true, true);
        for (const CString& f : found) list->Add(fullPath ? f : f.Mid(strip));
    }
}

int GetDirectorySizeInMB(CString directory) {
    return static_cast<int>(GetDirectorySize(Os(GetNormalizedPath(directory))) / 1048576);
}

bool MakeFileWritable(CString file) {
    const std::string p = Os(file);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IWUSR)) return true;
    if (::chmod(p.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0) return true;
    Report(NGEventLog::Error, 10575, L"%1: failed to clear read-only flag: %2", file, ErrorText(errno));
    return false;
}

bool CreateDirectoryW(CString directory) {
    return CreateDirectoryTree(Os(GetNormalizedPath(directory)), std::string());
}

bool DeleteEmptyDirectories(CString directory) { return DeleteEmptyDirectoryTree(Os(GetNormalizedPath(directory))); }

bool DeleteEmptySubDirectories(CString directory) {
    return DeleteEmptySubDirectoryTrees(Os(GetNormalizedPath(directory)));
}

bool CopyDirectory(CString destination, CString source, CGSecurity* security, bool recursive, bool failIfExists) {
    if (!IsDirectory(source)) {
        Report(NGEventLog::Error, 10580, L"%1: Copy Dir failed, source dir does not exist", source);
        return false;
    }
    if (!IsDirectory(destination)) {
        Report(NGEventLog::Error, 10581, L"%1: Copy Dir failed, destination dir does not exist", destination);
        return false;
    }
    const std::string dst = Os(GetNormalizedPath(destination));
    struct stat root {};
    ::stat(dst.c_str(), &root);
    return CopyDirectoryTree(dst, Os(GetNormalizedPath(source)), security, recursive, failIfExists, root);
}

bool DeleteDirectory(CString directory) {
    const std::string path = Os(GetNormalizedPath(directory));
    // The directory itself is not followed either: a link to one is no directory here.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Report(NGEventLog::Warning, 10585, L"%1: not a directory", directory);
        return false;
    }
    if (!IsSafeDirectory(path, st)) return false;
    return DeleteDirectoryTree(path, st);
}

} // namespace NGFileUtils

bool CGTempFileName::Create(CString directory, CString prefix, CString extension) {
    const std::string suffix = extension.IsEmpty() ? std::string(".tmp") : "." + extension.ToUtf8();
    // The name is made and the file created in one step, so no other name
    // ever exists on the way.
    std::string name = NGFileUtils::Join(NGFileUtils::Os(NGFileUtils::GetNormalizedPath(directory)),
                                         prefix.ToUtf8() + "XXXXXX" + suffix);
    const int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) {
        NGFileUtils::Report(NGEventLog::Error, 10587, L"%1",
                            L"could not create temporary file in directory: " + directory);
        return false;
    }
    ::close(fd);
    m_name = CString::FromUtf8(name);
    return !m_name.IsEmpty();
}

void CGTempFileName::DeleteFileW() {
    if (m_name.IsEmpty()) return;
    if (::unlink(NGFileUtils::Os(m_name).c_str()) != 0)
        NGFileUtils::Report(NGEventLog::Error, 10588, L"%1: failed to delete file: %2", m_name,
                            NGFileUtils::ErrorText(errno));
}
