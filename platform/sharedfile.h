// Files that several processes write and move at once (a shared log): a
// lock held across processes while one of them moves files, a move that
// never replaces what is already there, and whether a path still names an
// open file after another process may have moved it away.
#pragma once

#include <string>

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

// A lock that the processes of every user of the machine share, named like
// a named mutex: an exclusive lock on a file of that name beside the
// machine layer of the configuration store. The file is created readable by
// all when missing and never opened through a link. Released on Unlock or
// destruction.
class CMachineWideLock {
public:
    explicit CMachineWideLock(const CString& name);
    ~CMachineWideLock();
    CMachineWideLock(const CMachineWideLock&) = delete;
    CMachineWideLock& operator=(const CMachineWideLock&) = delete;
    // True when the lock was taken within timeoutMs; false too when its
    // file cannot be opened.
    bool Lock(unsigned long timeoutMs);
    void Unlock();
    // The lock file of a name (for tools and tests).
    static CString FileOfName(const CString& name);

private:
    std::string m_path;
    int m_fd = -1;
    bool m_held = false;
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
