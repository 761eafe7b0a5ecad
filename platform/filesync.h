// Making written data durable: a file's bytes, and a folder's entries after
// a file was created or renamed in it, reach the device before the call
// returns (fsync). A file that replaces another is written beside it,
// synced, renamed over it (CFile::Rename) and its folder synced. A save of
// many new files that one last file names (an index) syncs them in a batch;
// files that arrive one by one are synced behind on a thread of their own.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class CFile;
class CString;

namespace NPlat {

// False, the OS error kept as the last error, when the device refuses.
bool SyncFile(const CFile& file);
bool SyncFolder(const CString& folder);

// A batch of the syncs of a save that writes many new files before the
// file that names them: while one is open on a thread, the syncs of that
// thread's new files (SyncNewFile) and of the folders they are named in
// (SyncFolderLater) are started at once and waited for together at Flush,
// which the save calls before it writes the naming file; ending the batch
// flushes what is left. Waiting once for all of them costs about what the
// data take to reach the device, where a wait per file costs a round trip
// of the device's journal each. Batches nest; the syncs wait for a flush
// of any of them.
class CSyncBatch {
public:
    CSyncBatch();
    ~CSyncBatch();
    CSyncBatch(const CSyncBatch&) = delete;
    CSyncBatch& operator=(const CSyncBatch&) = delete;

    // Waits until every file and folder of the thread's batch is on the
    // device; false (the first error kept as the last error) when one
    // could not be synced. A file removed meanwhile needs no sync.
    bool Flush();
};

// The syncs of new files that arrive one after the other and are named
// together at the end (a receive's objects): each file's writing out starts
// when it is added and a thread of the object's own waits for it at once,
// while the next ones arrive, so that Flush at the end waits only for the
// last few instead of for all of them. A file is added once it has its
// name; nothing may name the set before Flush returned true.
class CSyncBehind {
public:
    CSyncBehind() = default;
    // Stops the thread; what was not flushed is not waited for.
    ~CSyncBehind();
    CSyncBehind(const CSyncBehind&) = delete;
    CSyncBehind& operator=(const CSyncBehind&) = delete;

    // Starts writing out the data of an open file that is about to take its
    // name; false (the OS error kept as the last error) when the device
    // refuses, where it cannot start, the file is synced at once.
    static bool StartWriting(const CFile& file);
    // The file at path, named in folder, synced behind: its sync begins on
    // the thread now, the folder's at Flush (once per folder). Where no
    // thread can be started the file is synced at once; false when that
    // failed.
    bool Add(const CString& path, const CString& folder);
    // The files added and not yet synced.
    std::size_t Waiting();
    // Waits until every file added is on the device, then syncs their
    // folders; false (the first error kept as the last error) when one
    // could not be synced. A file removed meanwhile needs no sync.
    bool Flush();

private:
    void Run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<std::string> m_files;
    std::set<std::string> m_folders;
    // A file taken off the queue and being synced.
    bool m_busy = false;
    bool m_ending = false;
    int m_error = 0;
    std::thread m_thread;
};

// The sync of a new file that is to take the name path, where no file has
// it yet, so that nothing can name the new one before the save's naming
// file: inside a batch its writing out starts and the wait joins the
// batch's flush; outside one, SyncFile.
bool SyncNewFile(const CFile& file, const CString& path);
bool SyncNewFile(int fd, const std::string& path);
// A folder's entries after a new file was named in it: inside a batch at
// its flush (once per folder), outside one at once.
bool SyncFolderLater(const CString& folder);
bool SyncFolderLater(const std::string& folder);

} // namespace NPlat
