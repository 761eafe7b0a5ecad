// How the store finds a file set's relative paths on disk: checked for
// components that could lead elsewhere, matched without regard to case
// where the exact name is missing (media mounted in lower case, folders
// made in mixed case), and kept inside the study folder once symbolic
// links are followed.
#pragma once

#include "platform/cstring.h"
#include "platform/fileops.h"

#include <map>
#include <set>
#include <string>
#include <unordered_map>

namespace NCaseShelf::NStorePath {

// The names of the folders one save (or load) has looked into, read once
// each: the search for a name without regard to case then costs a lookup,
// not a read of the whole folder per file. A name found this way is checked
// on disk before it is used, and its folder read again when it has gone;
// names added to a folder after it was read are found by their exact names,
// which every search tries on disk first.
class CFolderIndex {
public:
    // The first entry of the folder by name that matches name without
    // regard to case; empty when none does.
    CString FindNoCase(const CString& folder, const CString& name);

private:
    // By name in lower case, the first entry of that name.
    using CNames = std::map<CString, CString>;
    const CNames& Read(const CString& folder);

    std::map<CString, CNames> m_folders;
};

// The folders one load has found under their exact names, none of them or
// the folders above them a symbolic link: each is looked at on disk once,
// not once for every file in it. The file itself still is, through a
// descriptor of its folder: a name of one component costs the system less
// than the whole path walked again. One folder's descriptor is open at a
// time (a series' files come one after the other), until Release.
class CPlainFolders {
public:
    CPlainFolders() = default;
    CPlainFolders(CPlainFolders&& other) noexcept;
    CPlainFolders& operator=(CPlainFolders&& other) noexcept;
    CPlainFolders(const CPlainFolders&) = delete;
    CPlainFolders& operator=(const CPlainFolders&) = delete;
    ~CPlainFolders() { Release(); }

    bool Has(const CString& folder) const { return m_folders.count(folder) != 0; }
    void Add(const CString& folder) { m_folders.insert(folder); }
    // A descriptor of a folder added before, opened on first use; -1 for
    // any other folder or when it cannot be opened (a link is not).
    int Descriptor(const CString& folder);
    // Whether the open folder holds an entry of this name (*link: it is a
    // symbolic link). The kinds come from one listing of the folder taken
    // when it was opened; a name it lacks (made since) or whose kind the
    // file system does not list is looked at itself.
    bool Holds(const std::string& name, bool* link);
    // The descriptor closed; the folders stay known.
    void Release();

private:
    std::set<CString> m_folders;
    CString m_openFolder;
    int m_fd = -1;
    std::unordered_map<std::string, NPlat::EEntryKind> m_kinds; // of the open folder's entries
};

// Whether a relative path ("\" between components) may be used at all: not
// absolute, no empty, "." or ".." component, no "/" in a component.
bool IsSafeRelativePath(const CString& relative);
// The place on disk of the relative path below the folder, each component
// found by its exact name or else without regard to case (through the
// index when given); empty when the path is not safe or leads out of the
// folder. Folders among plain are not looked at again; those found plain
// are added to it. *absent, when asked for, tells that nothing is there by
// that name or on the way to it (false: something is, or it is not known).
CString Find(const CString& folder, const CString& relative, CFolderIndex* index = nullptr,
             CPlainFolders* plain = nullptr, bool* absent = nullptr);
// An OS path joined from a folder and a relative path of the file set.
CString Join(const CString& folder, const CString& relative);

} // namespace NCaseShelf::NStorePath
