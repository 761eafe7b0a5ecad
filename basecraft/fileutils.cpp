#include "basecraft/fileutils.h"

#include "basecraft/eventlog.h"
#include "basecraft/security.h"
#include "basecraft/sysutil.h"
#include "basecraft/userinfo.h"
#include "platform/cruntime.h"
#include "platform/fileops.h"
#include "platform/fileread.h"
#include "platform/folderlist.h"
#include "platform/lasterror.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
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

using NPlat::SFileFacts;
using Entry = NPlat::SFolderEntry;

// A symbolic link is never taken for the directory it points to, so no walk
// leaves its tree or runs in a circle.
bool IsDir(const Entry& e) { return e.facts.IsFolder(); }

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
    // Only the names that match are looked at: a program's folder holds
    // hundreds of files, and a search there asks for a few of one kind.
    const auto matches = [](const std::string& name, const void* w) {
        return Matches(*static_cast<const std::string*>(w), name);
    };
    if (!NPlat::ReadFolder(Os(dir), &entries, true, matches, &wildcard)) return;
    for (const Entry& e : entries) {
        if (IsDir(e) != directories) continue;
        const CString name = Text(e.name);
        list->Add(fullPath ? Join(dir, name) : name);
    }
}

std::int64_t GetDirectorySize(const std::string& path) {
    std::vector<Entry> entries;
    if (!NPlat::ReadFolder(path, &entries)) return 0;
    std::int64_t total = 0;
    for (const Entry& e : entries)
        total += IsDir(e) ? GetDirectorySize(Join(path, e.name)) : static_cast<std::int64_t>(e.facts.size);
    return total;
}

// An empty template gives a plain new directory; otherwise it gets the
// template's mode, with full access for the owner so that it can be filled
// (a copy sets the exact mode when it is done).
bool CreateDirectoryTree(const std::string& path, const std::string& templ) {
    SFileFacts st;
    if (NPlat::GetFileFacts(path, &st)) {
        if (st.IsFolder()) return true;
        Report(NGEventLog::Error, 12892, L"%1: failed to create directory, file with this name already exists",
               Text(path));
        return false;
    }
    const std::string::size_type cut = path.rfind('/');
    const std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut);
    if (!parent.empty() && !CreateDirectoryTree(parent, std::string())) return false;

    unsigned mode = 0777;
    if (!templ.empty()) {
        SFileFacts ts;
        if (!NPlat::GetFileFacts(templ, &ts)) {
            Report(NGEventLog::Error, 10576, L"%1: failed to create directory: %2", Text(path), ErrorText(errno));
            return false;
        }
        mode = ts.mode | NPlat::kOwnerAll;
    }
    if (!NPlat::MakeFolderWithMode(path, mode)) {
        const int err = errno;
        // Made by someone else in the meantime: what was wanted exists.
        if (err == EEXIST && NPlat::GetFileFacts(path, &st) && st.IsFolder()) return true;
        Report(NGEventLog::Error, 10576, L"%1: failed to create directory: %2", Text(path), ErrorText(err));
        return false;
    }
    // mkdir's mode passes through the umask; a template's mode is meant as it is.
    if (!templ.empty() && !NPlat::SetFileMode(path, mode)) {
        Report(NGEventLog::Error, 10576, L"%1: failed to create directory: %2", Text(path), ErrorText(errno));
        return false;
    }
    return true;
}

bool DeleteEmptyDirectoryTree(const std::string& path);

bool DeleteEmptySubDirectoryTrees(const std::string& path) {
    std::vector<Entry> entries;
    NPlat::ReadFolder(path, &entries, false);
    for (const Entry& e : entries)
        if (IsDir(e) && !DeleteEmptyDirectoryTree(Join(path, e.name))) return false;
    return true;
}

bool DeleteEmptyDirectoryTree(const std::string& path) {
    if (!DeleteEmptySubDirectoryTrees(path)) return false;
    errno = 0;
    if (NPlat::RemoveFolder(path)) return true;
    const int err = errno;
    // A directory that still holds something is kept, and that is no failure.
    if (err == ENOTEMPTY || err == EEXIST) return true;
    Report(NGEventLog::Warning, 10586, L"%1: failed to remove directory (%2)", Text(path), ErrorText(err));
    return false;
}

bool CopyEntry(const std::string& src, const std::string& dst, const SFileFacts& st, bool failIfExists) {
    if (st.IsLink()) return NPlat::CopyLink(src, dst, failIfExists);
    if (st.IsRegular()) return NPlat::CopyRegularFile(src, dst, failIfExists);
    // Pipes, sockets and devices have no copy that means anything.
    errno = EINVAL;
    return false;
}

bool CopyDirectoryTree(const std::string& destination, const std::string& source, CGSecurity* security, bool recursive,
                       bool failIfExists, const SFileFacts& destinationRoot) {
    std::vector<Entry> entries;
    if (!NPlat::ReadFolder(source, &entries)) {
        // Nothing read is nothing copied: say so rather than report success.
        Report(NGEventLog::Error, 10577, L"%1: Copy dir failed, could not copy file to %2", Text(source),
               Text(destination));
        return false;
    }
    if (recursive) {
        for (const Entry& e : entries) {
            // A destination inside the source is not copied into itself.
            if (!IsDir(e) || e.facts.SameAs(destinationRoot)) continue;
            const std::string src = Join(source, e.name);
            const std::string dst = Join(destination, e.name);
            if (!CreateDirectoryTree(dst, src)) return false;
            if (!CopyDirectoryTree(dst, src, security, true, failIfExists, destinationRoot)) return false;
            if ((e.facts.mode & NPlat::kOwnerAll) != NPlat::kOwnerAll) NPlat::SetFileMode(dst, e.facts.mode);
        }
    }
    for (const Entry& e : entries) {
        if (IsDir(e)) continue;
        const std::string src = Join(source, e.name);
        const std::string dst = Join(destination, e.name);
        if (!CopyEntry(src, dst, e.facts, failIfExists)) {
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
const wchar_t* HomeReason(const SFileFacts& st) {
    for (const std::string& home : HomeDirectories()) {
        SFileFacts hs;
        if (NPlat::GetFileFacts(home, &hs) && st.SameAs(hs)) return kHomeDirectory;
        std::string ancestor = NPlat::ResolvedPath(home);
        if (ancestor.empty()) continue;
        for (std::string::size_type cut; ancestor != "/" && (cut = ancestor.rfind('/')) != std::string::npos;) {
            ancestor = cut == 0 ? "/" : ancestor.substr(0, cut);
            if (NPlat::GetFileFacts(ancestor, &hs) && st.SameAs(hs)) return kHoldsHome;
        }
    }
    return nullptr;
}

// Deleting the root, a whole mounted file system or the user's home (or a
// directory that holds it) is never what a caller meant.
bool IsSafeDirectory(const std::string& path, const SFileFacts& st) {
    const wchar_t* reason = nullptr;
    SFileFacts other;
    if (NPlat::GetFileFacts("/", &other) && st.SameAs(other)) {
        reason = kRootDirectory;
    } else if (NPlat::IsMountRoot(path) || (NPlat::GetFileFacts(path + "/..", &other) && other.device != st.device)) {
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
bool EmptyDirectory(int fd, const std::string& path, unsigned long long dev) {
    std::vector<Entry> entries;
    if (!NPlat::ReadFolder(fd, &entries)) {
        Report(NGEventLog::Warning, 10584, L"%1: cannot remove directory, %2", Text(path), ErrorText(errno));
        return false;
    }
    for (const Entry& e : entries) {
        if (IsDir(e)) continue;
        if (!NPlat::RemoveAt(fd, e.name, false) && errno != ENOENT) {
            Report(NGEventLog::Warning, 10583, L"%1: cannot delete file, %2", Text(Join(path, e.name)),
                   ErrorText(errno));
            return false;
        }
    }
    for (const Entry& e : entries) {
        if (!IsDir(e)) continue;
        const std::string child = Join(path, e.name);
        if (e.facts.device != dev || NPlat::IsMountRoot(fd, e.name)) {
            Report(NGEventLog::Warning, 10584, L"%1: cannot remove directory, %2", Text(child), L"it is a mount point");
            return false;
        }
        const int childFd = NPlat::OpenFolderAt(fd, e.name);
        if (childFd < 0) {
            Report(NGEventLog::Warning, 10584, L"%1: cannot remove directory, %2", Text(child), ErrorText(errno));
            return false;
        }
        SFileFacts st;
        if (!NPlat::GetOpenFileFacts(childFd, &st) || !st.SameAs(e.facts)) {
            NPlat::CloseDescriptor(childFd);
            Report(NGEventLog::Warning, 10584, L"%1: cannot remove directory, %2", Text(child),
                   L"it was replaced while being deleted");
            return false;
        }
        const bool emptied = EmptyDirectory(childFd, child, dev);
        NPlat::CloseDescriptor(childFd);
        if (!emptied) return false;
        if (!NPlat::RemoveAt(fd, e.name, true)) {
            Report(NGEventLog::Warning, 10584, L"%1: cannot remove directory, %2", Text(child), ErrorText(errno));
            return false;
        }
    }
    return true;
}

bool DeleteDirectoryTree(const std::string& path, const SFileFacts& checked) {
    const int fd = NPlat::OpenFolder(path, false);
    if (fd < 0) {
        Report(NGEventLog::Warning, 10584, L"%1: cannot remove directory, %2", Text(path), ErrorText(errno));
        return false;
    }
    SFileFacts st;
    if (!NPlat::GetOpenFileFacts(fd, &st) || !st.SameAs(checked)) {
        NPlat::CloseDescriptor(fd);
        Report(NGEventLog::Warning, 10584, L"%1: cannot remove directory, %2", Text(path),
               L"it was replaced while being deleted");
        return false;
    }
    const bool emptied = EmptyDirectory(fd, path, st.device);
    NPlat::CloseDescriptor(fd);
    if (!emptied) return false;
    if (!NPlat::RemoveFolder(path)) {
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
        const std::string cwd = NPlat::CurrentFolder();
        if (cwd.empty()) return path;
        full = Join(cwd, full);
    }
    // A separator at the end stays only where the caller wrote one, not where "." or ".." stood.
    const bool trailing = full.back() == '/';
    std::string normal = std::filesystem::path(full).lexically_normal().string();
    if (!trailing && normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return Text(normal);
}

bool IsDirectory(CString path) {
    SFileFacts st;
    return NPlat::GetFileFacts(Os(path), &st) && st.IsFolder();
}

bool IsFile(CString path) {
    const std::string p = Os(path);
    SFileFacts st;
    if (NPlat::GetFileFacts(p, &st)) return !st.IsFolder();
    // A link whose target is gone still exists.
    return NPlat::GetFileFacts(p, &st, false);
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
    SFileFacts st;
    if (!NPlat::GetFileFacts(p, &st) || (st.mode & NPlat::kOwnerWrite)) return true;
    if (NPlat::SetFileMode(p, st.mode | NPlat::kOwnerWrite)) return true;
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
    SFileFacts root;
    NPlat::GetFileFacts(dst, &root);
    return CopyDirectoryTree(dst, Os(GetNormalizedPath(source)), security, recursive, failIfExists, root);
}

bool DeleteDirectory(CString directory) {
    const std::string path = Os(GetNormalizedPath(directory));
    // The directory itself is not followed either: a link to one is no directory here.
    SFileFacts st;
    if (!NPlat::GetFileFacts(path, &st, false) || !st.IsFolder()) {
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
    if (!NPlat::CreateUniqueFile(&name, suffix.size())) {
        NGFileUtils::Report(NGEventLog::Error, 10587, L"%1",
                            L"could not create temporary file in directory: " + directory);
        return false;
    }
    m_name = CString::FromUtf8(name);
    return !m_name.IsEmpty();
}

void CGTempFileName::DeleteFileW() {
    if (m_name.IsEmpty()) return;
    if (!NPlat::RemoveFile(NGFileUtils::Os(m_name)))
        NGFileUtils::Report(NGEventLog::Error, 10588, L"%1: failed to delete file: %2", m_name,
                            NGFileUtils::ErrorText(errno));
}
