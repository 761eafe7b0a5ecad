// File IDs of a file set and the places on disk they lead to. A record's
// Referenced File ID comes from the medium, so it is checked before any
// file is opened or any path reported: only the PS3.10 form is accepted,
// which rules out "..", absolute paths and any separator of the OS, and
// the place it leads to must lie inside the file-set folder once symbolic
// links are followed.
#include "basecraft/fileutils.h"
#include "basecraft/strutil.h"
#include "tagstream/dicomdirimpl.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <system_error>

namespace NDcm::NDicomDir {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxComponents = 8;
constexpr int kMaxComponentLength = 8;

bool IsFileIDCharacter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_'; }

fs::path OsPath(const CString& path) { return fs::path(NGFileUtils::GetNormalizedPath(path).ToUtf8()); }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::towupper(static_cast<unsigned char>(x)) == std::towupper(static_cast<unsigned char>(y));
           });
}

// The entry of folder named name, else the first whose name matches it
// without regard to case (media are often mounted with lower-case names),
// else name as it is.
fs::path FindEntry(const fs::path& folder, const std::string& name) {
    std::error_code error;
    const fs::path exact = folder / name;
    if (fs::symlink_status(exact, error).type() != fs::file_type::not_found && !error) return exact;
    std::string found;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (SameIgnoringCase(entry, name) && (found.empty() || entry < found)) found = entry;
    }
    return found.empty() ? exact : folder / found;
}

// Whether path lies in or is the folder base, both without links.
bool IsInside(const fs::path& base, const fs::path& path) {
    return std::mismatch(base.begin(), base.end(), path.begin(), path.end()).first == base.end();
}

void SplitFileID(const CString& fileId, RG<CString>* components) { NGStrUtil::Split(components, fileId, L"\\"); }

} // namespace

bool IsValidFileID(const CString& fileId) {
    RG<CString> components;
    SplitFileID(fileId, &components);
    if (components.IsEmpty() || components.GetSize() > kMaxComponents) return false;
    for (const CString& component : components) {
        if (component.IsEmpty() || component.GetLength() > kMaxComponentLength) return false;
        for (int i = 0; i < component.GetLength(); ++i)
            if (!IsFileIDCharacter(component[i])) return false;
    }
    return true;
}

CString GetFileIDFolder(const CString& fileId) {
    const int last = fileId.ReverseFind(L'\\');
    return last < 0 ? CString() : fileId.Left(last);
}

CString FindInFolder(const CString& folder, const CString& name) {
    return CString::FromUtf8(FindEntry(OsPath(folder), name.ToUtf8()).string());
}

bool ResolveFileID(const CString& root, const CString& fileId, CString* path, CString* realPath) {
    path->Empty();
    if (!IsValidFileID(fileId)) {
        LogIf(NGEventLog::Warning, 10434,
              [&] { return NGEventLog::CMessage(L"%1: not a valid File ID: %2: no file is used") << root << fileId; });
        return false;
    }
    const fs::path base = OsPath(root);
    std::error_code error;
    const fs::path realBase = fs::canonical(base, error);
    if (error) {
        LogIf(NGEventLog::Error, 10417, [&] { return NGEventLog::CMessage(L"%1: not a directory") << root; });
        return false;
    }
    RG<CString> components;
    SplitFileID(fileId, &components);
    fs::path place = base;
    for (const CString& component : components) place = FindEntry(place, component.ToUtf8());
    // Links are followed as the OS would follow them when the file is
    // opened; the place they lead to must stay in the file set.
    const fs::path real = fs::weakly_canonical(place, error);
    if (error || !IsInside(realBase, real)) {
        LogIf(NGEventLog::Error, 10437, [&] {
            return NGEventLog::CMessage(L"%1: File ID %2 leads out of the file set: no file is used") << root << fileId;
        });
        return false;
    }
    *path = CString::FromUtf8(place.string());
    if (realPath) *realPath = CString::FromUtf8(real.string());
    return true;
}

} // namespace NDcm::NDicomDir
