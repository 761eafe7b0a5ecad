// CSingleInstance: lets one instance of a program run per user. The first
// instance holds an exclusive lock on a file in the user's runtime folder
// and listens on a Unix-domain socket beside it; a later one, refused the
// lock, asks the first over the socket to come to the front.
#pragma once

#include "platform/cstring.h"

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>

namespace NPlat {

class CSingleInstance {
public:
    // Names the lock "<name>.lock" and the socket "<name>.sock" in the
    // runtime folder (the pipes' folder, made owner-only when missing).
    explicit CSingleInstance(const CString& name);
    // Stops listening and releases the lock.
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // Takes the lock without waiting; false while another process holds it
    // or when the lock file cannot be opened (HeldElsewhere tells the two
    // apart). Held until this object goes.
    bool TryTake();
    // After a refused TryTake: whether another process holds the lock, as
    // against a lock file that could not be made or opened (a read-only
    // data root, say), whose error TakeError gives.
    bool HeldElsewhere() const { return m_takeError == EWOULDBLOCK; }
    int TakeError() const { return m_takeError; }
    // With the lock held: answers every request to come to the front with
    // what raise returns (called on a thread of its own). False when the
    // socket cannot be made.
    bool Listen(std::function<bool()> raise);
    // Asks the instance that holds the lock to come to the front: true when
    // it answered that it did within timeoutMs.
    bool AskToFront(int timeoutMs) const;

    CString GetLockFile() const { return m_lockFile; }
    CString GetSocketFile() const { return m_socketFile; }

private:
    void Serve();

    CString m_lockFile;
    CString m_socketFile;
    int m_lockFd = -1;
    int m_takeError = 0;
    int m_folderError = 0;
    int m_listenFd = -1;
    int m_wakeFd[2] = {-1, -1};
    std::function<bool()> m_raise;
    std::thread m_thread;
};

} // namespace NPlat
