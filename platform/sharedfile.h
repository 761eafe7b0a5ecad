// Files that several processes write and move at once (a shared log): a
// lock held across processes while one of them moves files, a move that
// never replaces what is already there, and whether a path still names an
// open file after another process may have moved it away.
#pragma once

class CFile;
class CString;

namespace NPlat {

// An exclusive lock on an existing file or folder, held until the object
// is destroyed; every process taking the same one waits for it. Not held
// when the path cannot be opened.
class CInterProcessLock {
public:
    explicit CInterProcessLock(const CString& path);
    ~CInterProcessLock();
    CInterProcessLock(const CInterProcessLock&) = delete;
    CInterProcessLock& operator=(const CInterProcessLock&) = delete;
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// A file that every process of the computer using one resource holds
// shared: a process learns that it is the sole user by taking it
// exclusively, which fails while any other holds it in either way.
class CSharedUseLock {
public:
    // Opens the file, created when missing; holds nothing yet.
    explicit CSharedUseLock(const CString& path);
    ~CSharedUseLock();
    CSharedUseLock(const CSharedUseLock&) = delete;
    CSharedUseLock& operator=(const CSharedUseLock&) = delete;
    bool IsOpen() const { return m_fd >= 0; }
    // True, the file held exclusively, when no other process holds it.
    bool TryTakeSole();
    // Holds the file shared (an exclusive hold becomes shared), waiting
    // while another process holds it exclusively.
    bool Share();

private:
    int m_fd = -1;
};

// Moves a file to a name that must not exist yet: false with errno EEXIST
// when it does, and nothing replaced.
bool MoveFileNoReplace(const CString& from, const CString& to);

enum class EPathState { same, other, missing };
// Whether the path names the file that is open, another file, or nothing.
EPathState PathNamesFile(const CString& path, const CFile& file);

} // namespace NPlat
