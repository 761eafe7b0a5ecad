// Files and folders as the file utilities walk, copy and delete them: the
// facts of an entry, folder descriptors that every step of a walk can go
// through (so that a folder swapped for a link meanwhile cannot redirect
// it), and single files copied whole or not at all. Paths are OS paths;
// a call that fails keeps the system's error in errno.
#pragma once

#include "platform/wintime.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace NPlat {

struct SFileFacts {
    enum EType { Other, Regular, Folder, Link };

    EType type = Other;
    unsigned mode = 0; // the permission bits, set-id and sticky bits included (07777)
    long long size = 0;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long modified = 0; // the time of the last change of its content, in nanoseconds since 1970

    bool IsFolder() const { return type == Folder; }
    bool IsLink() const { return type == Link; }
    bool IsRegular() const { return type == Regular; }
    // The same file, whatever the names it was reached by.
    bool SameAs(const SFileFacts& other) const { return device == other.device && inode == other.inode; }
    // The same file with the same content, as far as its facts tell.
    bool Unchanged(const SFileFacts& other) const {
        return SameAs(other) && size == other.size && modified == other.modified;
    }
};

// Permission bits the file utilities set themselves.
constexpr unsigned kOwnerWrite = 0200;
constexpr unsigned kOwnerAll = 0700;

// The facts of the path; with follow false a symbolic link is described
// itself, not what it points to.
bool GetFileFacts(const std::string& path, SFileFacts* facts, bool follow = true);
bool GetOpenFileFacts(int fd, SFileFacts* facts);
// The facts of the entry name of the open folder, a link described itself.
bool GetFileFactsAt(int folder, const std::string& name, SFileFacts* facts);

// A descriptor of the folder (an empty path is the current folder); with
// follow false a folder that is a symbolic link is not opened. -1 on
// failure. Closed with CloseDescriptor (platform/fileread.h).
int OpenFolder(const std::string& path, bool follow = true);
// The entry name of the open folder, never followed when it is a link.
int OpenFolderAt(int folder, const std::string& name);

struct SFolderEntry {
    std::string name; // raw bytes as the file system has them
    SFileFacts facts; // of the entry itself, a link not followed
};
// An entry's kind as a folder's listing tells it, without a look at the entry
// (unknown where the file system does not say).
enum class EEntryKind : unsigned char { unknown, file, folder, link, other };
// The names of the open folder's entries other than "." and "..", unsorted,
// with their kinds; one pass over the listing. False when it cannot be read.
bool ListFolderKinds(int folder, std::vector<std::pair<std::string, EEntryKind>>* entries);

// Whether a folder read takes the entry of this name (context is the reader's).
using FolderNameFilter = bool (*)(const std::string& name, const void* context);
// The entries of the open folder other than "." and "..", sorted by name;
// an entry that vanishes while it is read is left out. With keep, only the
// names it takes are looked at. False when the folder cannot be read.
bool ReadFolder(int folder, std::vector<SFolderEntry>* entries, FolderNameFilter keep = nullptr,
                const void* context = nullptr);
bool ReadFolder(const std::string& path, std::vector<SFolderEntry>* entries, bool follow = true,
                FolderNameFilter keep = nullptr, const void* context = nullptr);

// True for the root of a mount, bind mounts on the same file system
// included; a link is never followed.
bool IsMountRoot(int folder, const std::string& name);
bool IsMountRoot(const std::string& path);

// Removes the entry name of the open folder: a file or link, or (folder
// true) an empty folder.
bool RemoveAt(int folder, const std::string& name, bool isFolder);
bool RemoveFile(const std::string& path);
bool RemoveFolder(const std::string& path);
// Writes all the bytes to the descriptor, again after an interruption;
// false with errno on a failure.
bool WriteAll(int fd, const void* data, std::size_t size);
// Makes one folder with the mode as the umask lets it through.
bool MakeFolderWithMode(const std::string& path, unsigned mode);
bool SetFileMode(const std::string& path, unsigned mode);

// Copies a symbolic link as the link it is, never what it points to. A
// link or file in its place is replaced unless failIfExists; a folder
// there is never replaced (EISDIR).
bool CopyLink(const std::string& source, const std::string& destination, bool failIfExists);
// Copies a regular file with its mode (set-id bits left out) and times. A
// new file is written in place; one that may replace another is written
// beside it and renamed over it, so that a failed copy never leaves a
// half-written file and a link in the destination is replaced, not
// written through. A source that is no regular file fails with EINVAL.
bool CopyRegularFile(const std::string& source, const std::string& destination, bool failIfExists);

// Moves (move true) or copies a regular file to a name that must not exist
// yet; an existing target is never replaced (EEXIST) and stays untouched.
// Across file systems the data go to a temporary name beside the target,
// are synced and take the target's name; a move then removes the source.
// A failure leaves no temporary file and the source in place.
bool MoveOrCopyNoReplace(const std::string& source, const std::string& target, bool move);
// Gives a regular file a second name that must not exist yet (EEXIST), a
// copy made as MoveOrCopyNoReplace makes one where the file system cannot
// link it there (another file system, no links). The caller syncs the
// target's folder once it has made all the names it makes there.
bool LinkOrCopyNoReplace(const std::string& source, const std::string& target);
// Read and write access for the owner and the file's group, none for
// others; with a group name the file passes to that group first. False
// (errno kept) when the group is unknown or a step fails.
bool SetOwnerAndGroupAccess(const std::string& path, const std::string& group);

// Renames a file or folder to a name that must not exist yet (EEXIST);
// never copies, so another file system fails with EXDEV.
bool RenameNoReplace(const std::string& source, const std::string& destination);

// The times of an entry (a link followed) as UTC FILETIMEs. A file system
// that keeps no creation time leaves hasCreation false.
struct SFileTimes {
    FILETIME access;
    FILETIME modification;
    FILETIME creation;
    bool hasCreation = false;
};
bool GetFileTimes(const std::string& path, SFileTimes* times);

// The file system's transparent compression of a file or folder (the
// inode's compression flag; a folder passes it to new entries). Setting
// fails with EOPNOTSUPP where the file system ignores the flag.
bool GetCompressedFlag(const std::string& path, bool* compressed);
bool SetCompressedFlag(const std::string& path, bool compress);
// Whether the file system that holds the path keeps that flag; false
// when the file system cannot be asked.
bool CanCompressFiles(const std::string& path, bool* can);

// Creates a new empty file whose name is the path with the six "XXXXXX"
// before its last suffixLength characters made unique, and puts that
// name in the path. Name and file come in one step, so no other file of
// that name ever exists on the way.
bool CreateUniqueFile(std::string* path, std::size_t suffixLength);

// The process's current folder; empty when it cannot be said.
std::string CurrentFolder();
// The path with links, "." and ".." resolved; empty when it does not exist.
std::string ResolvedPath(const std::string& path);

} // namespace NPlat
