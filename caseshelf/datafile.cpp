/*
 * Works on a study folder as one unit, and what makes a folder a study is decided in one place:
 * FindDicomDir, on which the existence test, the listing and the time queries rest. Moving tries a
 * rename first and falls back to the tree copy that copying also uses, which puts the top DICOMDIR
 * in place last. Nothing is kept between calls. The cause of a failure travels in errno, from the
 * failing platform call to the code that branches on it or formats it for the log.
 */
#include "caseshelf/datafile.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/lockswait.h"
#include "basecraft/security.h"
#include "basecraft/sysutil.h"
#include "caseshelf/storepath.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/fileops.h"
#include "platform/oledatetime.h"
#include "platform/wintime.h"

#include <cerrno>
#include <string>
#include <vector>

namespace NCaseShelf {

namespace {

using NGEventLog::CMessage;

// Gives the normalized UTF-8 path that the platform calls take. A path found by FindDicomDir is
// converted directly instead.
std::string Os(const CString& path) { return NGFileUtils::GetNormalizedPath(path).ToUtf8(); }

// The data file's DICOMDIR as it lies on disk; empty when there is none.
CString FindDicomDir(const CString& folder) {
    const CString place = NStorePath::Find(folder, L"DICOMDIR");
    NPlat::SFileFacts facts;
    // A path from Find still has to answer GetFileFacts, so callers can take a non-empty result as
    // an entry that was there a moment ago.
    return !place.IsEmpty() && NPlat::GetFileFacts(place.ToUtf8(), &facts) ? place : CString();
}

// Clearing the read-only state of a folder is giving its owner write access.
bool ClearReadOnly(const CString& path) {
    NPlat::SFileFacts facts;
    // A missing path and a link both count as done: there is nothing to clear, and a link's mode
    // is left alone.
    if (!NPlat::GetFileFacts(Os(path), &facts, false) || facts.IsLink()) return true;
    if (facts.mode & NPlat::kOwnerWrite) return true;
    // Adds the one bit and keeps the rest, so r-xr-xr-x becomes rwxr-xr-x.
    if (NPlat::SetFileMode(Os(path), facts.mode | NPlat::kOwnerWrite)) return true;
    LogIf(NGEventLog::Error, 11333, [&] { return CMessage(L"%1: could not turn off the readonly flag") << path; });
    return false;
}

// Ignores case, so a folder holding "dicomdir" gets the same copy order as one holding "DICOMDIR".
bool IsDicomDirName(const std::string& name) { return CString::FromUtf8(name).CompareNoCase(L"DICOMDIR") == 0; }

bool CopyOneEntry(const std::string& source, const std::string& destination, const NPlat::SFileFacts& facts,
                  CGSecurity* security) {
    const bool copied =
        facts.IsLink() ? NPlat::CopyLink(source, destination, true) : NPlat::CopyRegularFile(source, destination, true);
    if (!copied) {
        LogIf(NGEventLog::Error, 10577,
              [&] { return CMessage(L"%1: Copy dir failed, could not copy file to %2") << source << destination; });
        return false;
    }
    // Rights are secondary to the data: if they cannot be set, this is logged and the copy still
    // counts as done. Links are skipped.
    if (security && !facts.IsLink() && !security->SetRightsToFile(CString::FromUtf8(destination)))
        LogIf(NGEventLog::Error, 10578, [&] { return CMessage(L"%1: could not set security") << destination; });
    return true;
}

// Copies the tree of the data file into the existing destination folder,
// every file but the top DICOMDIR first: until that arrives, what was
// copied is no study to anyone who looks.
bool CopyDataFileTree(const CString& destination, const CString& source, CGSecurity* security) {
    std::vector<NPlat::SFolderEntry> entries;
    if (!NPlat::ReadFolder(Os(source), &entries, false)) {
        LogIf(NGEventLog::Error, 10580,
              [&] { return CMessage(L"%1: Copy Dir failed, source dir does not exist") << source; });
        return false;
    }
    const std::string src = Os(source);
    const std::string dst = Os(destination);
    // Points into entries, which must not grow or be reordered after ReadFolder, or the pointer
    // would dangle by the final copy.
    const NPlat::SFolderEntry* dicomDir = nullptr;
    for (const NPlat::SFolderEntry& entry : entries) {
        const std::string from = src + "/" + entry.name;
        const std::string to = dst + "/" + entry.name;
        if (entry.facts.IsFolder()) {
            // Sub-folders are copied whole, so a DICOMDIR deeper in the tree is not held back;
            // only the one at the top marks a study.
            if (!NGFileUtils::CreateDirectoryW(CString::FromUtf8(to)) ||
                !NGFileUtils::CopyDirectory(CString::FromUtf8(to), CString::FromUtf8(from), security, true, true))
                return false;
        } else if (IsDicomDirName(entry.name) && !dicomDir) {
            // Only remembered here; the copy happens after the loop, once everything else has
            // succeeded.
            dicomDir = &entry;
        } else if (!CopyOneEntry(from, to, entry.facts, security)) {
            return false;
        }
    }
    // A source without a DICOMDIR is copied successfully too. On any failure, what was copied so
    // far stays in the destination for the caller to deal with.
    return !dicomDir || CopyOneEntry(src + "/" + dicomDir->name, dst + "/" + dicomDir->name, dicomDir->facts, security);
}

// The result is true even when the time cannot be converted; that case shows only in the invalid
// status of out, so a caller has to look at the status as well.
bool ToLocalOleDate(const FILETIME& utc, COleDateTime* out) {
    FILETIME local;
    SYSTEMTIME st;
    if (!NPlat::FileTimeToLocalFileTime(utc, &local) || !NPlat::FileTimeToSystemTime(local, &st)) {
        out->SetStatus(COleDateTime::invalid);
        return true;
    }
    *out = COleDateTime(st);
    return true;
}

enum EWhichTime { accessTime, creationTime, modificationTime };

bool GetDataFileTime(COleDateTime* out, const CString& path, EWhichTime which) {
    // Used for the log only, because found is empty in just the case where the message needs a
    // name.
    const CString dicomDir = NStorePath::Join(path, L"DICOMDIR");
    const CString found = FindDicomDir(path);
    NPlat::SFileTimes times;
    bool ok = !found.IsEmpty() && NPlat::GetFileTimes(found.ToUtf8(), &times);
    // No platform call has failed when the search comes back empty, so errno is set by hand to
    // give the log message below a cause.
    if (found.IsEmpty()) errno = ENOENT;
    if (ok && which == creationTime && !times.hasCreation) {
        // The file system keeps no creation time: say so rather than invent one.
        errno = ENODATA;
        ok = false;
    }
    if (!ok) {
        LogIf(NGEventLog::Error, 11345, [&] {
            return CMessage(L"%1: Could not determine data file date time: %2")
                   << dicomDir << NGUtil::FormatLastError();
        });
        return false;
    }
    return ToLocalOleDate(which == accessTime     ? times.access
                          : which == creationTime ? times.creation
                                                  : times.modification,
                          out);
}

bool Compress(const CString& path, bool compress) {
    // A path already in the wanted state is left untouched. This also makes uncompressing a path
    // that does not exist succeed, as IsCompressedNTFS answers false for it.
    if (IsCompressedNTFS(path) == compress) return true;
    NPlat::SFileFacts facts;
    if (!NPlat::GetFileFacts(Os(path), &facts, false) || facts.IsLink()) {
        LogIf(NGEventLog::Error, 11332, [&] { return CMessage(L"%1: cannot open for (de)compression") << path; });
        return false;
    }
    bool can = false;
    if (!NPlat::CanCompressFiles(Os(path), &can) || !can) return false;
    return NPlat::SetCompressedFlag(Os(path), compress);
}

} // namespace

bool IsNewFormat(CString path) { return NGFileUtils::IsDirectory(path); }

bool IsFileExistent(CString path) { return !FindDicomDir(path).IsEmpty(); }

bool DeleteDirectory(CString path) {
    // The result is ignored on purpose of order: removing entries needs write access to the
    // folder, but whether the deletion worked is decided by the deletion itself.
    ClearReadOnly(path);
    if (NGFileUtils::DeleteDirectory(path)) {
        LogIf(NGEventLog::Information, 11341, [&] { return CMessage(L"%1: directory was deleted") << path; });
        return true;
    }
    LogIf(NGEventLog::Error, 11340,
          [&] { return CMessage(L"%1: could not delete directory: %2") << path << NGUtil::FormatLastError(); });
    return false;
}

bool MoveFileW(CString destination, CString source, CGSecurity* security) {
    bool moved = NPlat::RenameNoReplace(Os(source), Os(destination));
    // Only another file system calls for a copy; a taken name or a missing
    // source stays the failure it is.
    if (!moved && errno == EXDEV) {
        // The order of these three protects the data: the source is deleted only after the whole
        // tree has arrived, so a failed copy leaves it complete.
        moved = NGFileUtils::CreateDirectoryW(destination) && CopyDataFileTree(destination, source, security) &&
                NGFileUtils::DeleteDirectory(source);
    }
    if (!moved) {
        LogIf(NGEventLog::Error, 11336, [&] {
            return CMessage(L"%1: could not move %2 to %3") << NGUtil::FormatLastError() << source << destination;
        });
        return false;
    }
    // By now the folder has moved, so missing rights are logged without turning the result into a
    // failure.
    if (security && !security->SetRightsToFile(destination))
        LogIf(NGEventLog::Error, 11337, [&] { return CMessage(L"%1: could not set security") << destination; });
    return true;
}

bool CopyFileW(CString destination, CString source, CGSecurity* security) {
    // Only a folder with a DICOMDIR blocks the copy; one left without it by an interrupted copy
    // passes this test.
    if (IsFileExistent(destination)) {
        LogIf(NGEventLog::Error, 11342,
              [&] { return CMessage(L"%1: copy datafile failed, datafile already exists") << destination; });
        return false;
    }
    if (!NGFileUtils::CreateDirectoryW(destination)) {
        LogIf(NGEventLog::Error, 11343,
              [&] { return CMessage(L"%1: copy datafile failed, could not create datafile root") << destination; });
        return false;
    }
    if (!CopyDataFileTree(destination, source, security)) {
        LogIf(NGEventLog::Error, 11344,
              [&] { return CMessage(L"%1: copy datafile failed, could not copy datafile contents") << destination; });
        return false;
    }
    return true;
}

void FindFiles(RG<CString>* out, CString folder) {
    // Earlier contents of out are dropped, even when no data file is found.
    out->RemoveAll();
    RG<CString> folders;
    NGFileUtils::GetDirectoryList(&folders, NStorePath::Join(folder, L"*.*"), true);
    for (const CString& candidate : folders)
        if (IsFileExistent(candidate)) out->Add(candidate);
}

bool TouchFile(CString path, HANDLE stop) {
    // Polls with a zero timeout, so reading never waits for the event. With a null stop the wait
    // is skipped altogether.
    const auto stopped = [stop] {
        return stop && VestralWaitForSingleObject(stop, COstrelTick(0), true) != WAIT_TIMEOUT;
    };
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
        if (stopped()) return false;
        const ULONGLONG length = file.GetLength();
        // One small read per 4096-byte block: a length of 10000 gives reads at 0, 4096 and 8192.
        // An empty file needs none and succeeds. The bytes themselves are discarded.
        for (ULONGLONG offset = 0; offset < length; offset += 4096) {
            char bytes[4];
            file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
            file.Read(bytes, sizeof bytes);
            if (stopped()) return false;
        }
        return true;
    } catch (CException* e) {
        // The exception arrives by pointer and has to be released here; callers see only false.
        e->Delete();
        return false;
    }
}

bool GetFileAccessDateTime(COleDateTime* out, CString path) { return GetDataFileTime(out, path, accessTime); }
bool GetFileCreationDateTime(COleDateTime* out, CString path) { return GetDataFileTime(out, path, creationTime); }
bool GetFileModificationDateTime(COleDateTime* out, CString path) {
    return GetDataFileTime(out, path, modificationTime);
}

bool CompressFileNTFS(CString path, bool compress) { return Compress(path, compress); }
bool CompressDirectoryNTFS(CString path, bool compress) { return Compress(path, compress); }

bool CanCompressDirectoryNTFS(CString path) {
    bool can = false;
    // A query that fails is logged, while a file system that simply cannot compress gives a quiet
    // false.
    if (!NPlat::CanCompressFiles(Os(path), &can)) {
        LogIf(NGEventLog::Error, 13246, [&] { return CMessage(L"%1") << NGUtil::FormatLastError(); });
        return false;
    }
    return can;
}

bool IsCompressedNTFS(CString path) {
    NPlat::SFileFacts facts;
    std::string place = Os(path);
    if (!NPlat::GetFileFacts(place, &facts, false)) {
        // The flag is read later from this same place, so the facts and the flag describe one
        // file: for "x/17" that is missing, both come from "x/17.MET".
        place += ".MET";
        if (!NPlat::GetFileFacts(place, &facts, false)) return false;
    }
    bool compressed = false;
    // A link, or a flag that cannot be read, counts as not compressed.
    return !facts.IsLink() && NPlat::GetCompressedFlag(place, &compressed) && compressed;
}

} // namespace NCaseShelf
