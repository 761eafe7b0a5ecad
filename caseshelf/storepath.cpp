#include "caseshelf/storepath.h"

#include "basecraft/fileutils.h"
#include "basecraft/logperfcounter.h"
#include "basecraft/strutil.h"
#include "platform/fileops.h"
#include "platform/fileread.h"

#include <string>
#include <vector>

namespace NCaseShelf::NStorePath {

namespace {

bool SameIgnoringCase(const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }

bool Exists(const CString& path) {
    NPlat::SFileFacts facts;
    return NPlat::GetFileFacts(path.ToUtf8(), &facts, false);
}

// The entry of the folder named name, else the first by name that matches
// it without regard to case, else name itself (nothing there: *absent);
// *plain tells that the name itself is there and is no symbolic link.
CString FindEntry(const CString& folder, const CString& name, bool* plain, bool* absent, CFolderIndex* index) {
    const CString exact = folder + L"/" + name;
    NPlat::SFileFacts facts;
    *plain = false;
    *absent = false;
    if (NPlat::GetFileFacts(exact.ToUtf8(), &facts, false)) {
        *plain = !facts.IsLink();
        return exact;
    }
    if (index) {
        const CString found = index->FindNoCase(folder, name);
        *absent = found.IsEmpty();
        return found.IsEmpty() ? exact : folder + L"/" + found;
    }
    std::vector<NPlat::SFolderEntry> entries;
    *absent = true;
    if (!NPlat::ReadFolder(folder.ToUtf8(), &entries)) return exact;
    for (const NPlat::SFolderEntry& entry : entries) {
        const CString candidate = CString::FromUtf8(entry.name);
        if (SameIgnoringCase(candidate, name)) {
            *absent = false;
            return folder + L"/" + candidate;
        }
    }
    return exact;
}

bool IsInside(const std::string& base, const std::string& path) {
    if (path == base) return true;
    const std::string prefix = base == "/" ? base : base + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

// The deepest part of the path that exists, with links resolved, and what
// follows it unchanged.
std::string ResolvedAsFarAsItExists(const std::string& path) {
    std::string head = path;
    std::string tail;
    while (!head.empty()) {
        const std::string resolved = NPlat::ResolvedPath(head);
        if (!resolved.empty()) return tail.empty() ? resolved : resolved + "/" + tail;
        // Something there that does not resolve is a dangling or looping
        // link: where it would lead cannot be checked.
        NPlat::SFileFacts facts;
        if (NPlat::GetFileFacts(head, &facts, false)) return std::string();
        const auto slash = head.find_last_of('/');
        if (slash == std::string::npos) return std::string();
        const std::string leaf = head.substr(slash + 1);
        if (leaf == ".." || leaf == ".") return std::string();
        tail = tail.empty() ? leaf : leaf + "/" + tail;
        head = head.substr(0, slash);
    }
    return std::string();
}

} // namespace

const CFolderIndex::CNames& CFolderIndex::Read(const CString& folder) {
    CNames& names = m_folders[folder];
    names.clear();
    std::vector<NPlat::SFolderEntry> entries;
    if (NPlat::ReadFolder(folder.ToUtf8(), &entries))
        // Sorted by name: the first of several that match is kept.
        for (const NPlat::SFolderEntry& entry : entries) {
            const CString name = CString::FromUtf8(entry.name);
            names.emplace(CString(name).MakeLower(), name);
        }
    return names;
}

CString CFolderIndex::FindNoCase(const CString& folder, const CString& name) {
    const CString key = CString(name).MakeLower();
    const auto known = m_folders.find(folder);
    const CNames& names = known != m_folders.end() ? known->second : Read(folder);
    auto found = names.find(key);
    if (found == names.end()) return CString();
    if (Exists(folder + L"/" + found->second)) return found->second;
    // Gone since the folder was read: what is there now.
    const CNames& now = Read(folder);
    found = now.find(key);
    return found == now.end() ? CString() : found->second;
}

CPlainFolders::CPlainFolders(CPlainFolders&& other) noexcept
    : m_folders(std::move(other.m_folders)), m_openFolder(other.m_openFolder), m_fd(other.m_fd),
      m_kinds(std::move(other.m_kinds)) {
    other.m_folders.clear();
    other.m_fd = -1;
    other.m_kinds.clear();
}

CPlainFolders& CPlainFolders::operator=(CPlainFolders&& other) noexcept {
    if (&other != this) {
        Release();
        m_folders = std::move(other.m_folders);
        m_openFolder = other.m_openFolder;
        m_fd = other.m_fd;
        m_kinds = std::move(other.m_kinds);
        other.m_folders.clear();
        other.m_fd = -1;
        other.m_kinds.clear();
    }
    return *this;
}

int CPlainFolders::Descriptor(const CString& folder) {
    if (m_fd >= 0 && m_openFolder == folder) return m_fd;
    if (!Has(folder)) return -1;
    Release();
    m_fd = NPlat::OpenFolder(folder.ToUtf8(), false);
    m_openFolder = folder;
    // A series' files are asked for one after the other: one pass over the
    // listing answers for all of them instead of a look at each.
    std::vector<std::pair<std::string, NPlat::EEntryKind>> entries;
    if (m_fd >= 0 && NPlat::ListFolderKinds(m_fd, &entries)) {
        m_kinds.reserve(entries.size());
        for (auto& [name, kind] : entries) m_kinds.emplace(std::move(name), kind);
    }
    return m_fd;
}

bool CPlainFolders::Holds(const std::string& name, bool* link) {
    if (m_fd < 0) return false;
    const auto known = m_kinds.find(name);
    if (known != m_kinds.end() && known->second != NPlat::EEntryKind::unknown) {
        *link = known->second == NPlat::EEntryKind::link;
        return true;
    }
    NPlat::SFileFacts facts;
    if (!NPlat::GetFileFactsAt(m_fd, name, &facts)) return false;
    *link = facts.IsLink();
    return true;
}

void CPlainFolders::Release() {
    if (m_fd >= 0) NPlat::CloseDescriptor(m_fd);
    m_fd = -1;
    m_kinds.clear();
}

bool IsSafeRelativePath(const CString& relative) {
    if (relative.IsEmpty()) return false;
    // "C:" and "\\server" forms are absolute too.
    if (relative[0] == L'/' || relative[0] == L'\\' || (relative.GetLength() >= 2 && relative[1] == L':')) return false;
    RG<CString> components;
    NGStrUtil::Split(&components, relative, L"\\");
    for (const CString& component : components) {
        if (component.IsEmpty() || component == L"." || component == L"..") return false;
        if (component.Find(L'/') >= 0 || component.Find(L'\0') >= 0) return false;
    }
    return true;
}

CString Join(const CString& folder, const CString& relative) {
    CString tail = relative;
    tail.Replace(L"\\", L"/");
    if (folder.IsEmpty() || tail.IsEmpty()) return folder + tail;
    return NGFileUtils::GetNormalizedPath(folder) + L"/" + tail;
}

CString Find(const CString& folder, const CString& relative, CFolderIndex* index, CPlainFolders* plainFolders,
             bool* nothingThere) {
    static CLogReleaseCumuPerfCounter total(L"FindStorePath");
    CLogReleasePerfCounter counter(L"FindStorePath", &total);
    if (nothingThere) *nothingThere = false;
    if (!IsSafeRelativePath(relative)) return CString();
    const CString base = NGFileUtils::GetNormalizedPath(folder);
    RG<CString> components;
    NGStrUtil::Split(&components, relative, L"\\");
    CString place = base;
    bool plain = true;
    for (int i = 0; i < components.GetSize(); ++i) {
        const bool isFolder = i + 1 < components.GetSize();
        // Only a folder reached through plain folders is remembered, so a
        // known one stands for the whole way to it.
        if (isFolder && plain && plainFolders && plainFolders->Has(place + L"/" + components[i])) {
            place += L"/" + components[i];
            continue;
        }
        // A file in a known plain folder: looked at through the folder.
        if (!isFolder && plain && plainFolders) {
            bool link = false;
            if (plainFolders->Descriptor(place) >= 0 && plainFolders->Holds(components[i].ToUtf8(), &link)) {
                place += L"/" + components[i];
                plain = !link;
                continue;
            }
        }
        bool here = false;
        bool absent = false;
        place = FindEntry(place, components[i], &here, &absent, index);
        // Nothing of that name below folders that are there as they are:
        // what a save makes there stays inside (a save asks for a new name
        // per object, and resolving costs a system call per component).
        if (absent && plain && !base.IsEmpty()) {
            for (int j = i + 1; j < components.GetSize(); ++j) place += L"/" + components[j];
            if (nothingThere) *nothingThere = true;
            return place;
        }
        plain = plain && here;
        if (isFolder && plain && plainFolders) plainFolders->Add(place);
    }
    // Names that are there as they are, none of them a link, cannot lead
    // out of the folder: no path need be resolved (a load asks for one per
    // object).
    if (plain && !base.IsEmpty()) return place;
    // The file is opened later through whatever links lie on the way: where
    // they lead must stay in the folder.
    const std::string realBase = NPlat::ResolvedPath(base.ToUtf8());
    const std::string real = ResolvedAsFarAsItExists(place.ToUtf8());
    if (realBase.empty() || real.empty() || !IsInside(realBase, real)) return CString();
    return place;
}

} // namespace NCaseShelf::NStorePath
