// CReplacingFile: a new file written beside its target under a name of its
// own, never writable by others, that takes the target's name only when
// Commit finds all of it on the device. Let go without Commit it is
// removed, and the target stays as it was.
#pragma once

#include "platform/cstring.h"

#include <memory>

class CFile;

class CReplacingFile {
public:
    // Throws the CFileException* of the creation.
    explicit CReplacingFile(const CString& target);
    ~CReplacingFile();
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    const std::shared_ptr<CFile>& GetFile() const { return m_file; }
    // Syncs and closes the file, renames it over the target and syncs the
    // folder (a new target's syncs join the thread's batch of syncs, if
    // one is open); throws CFileException* (the file is then removed on
    // release).
    void Commit();

private:
    CString m_target;
    CString m_temporary;
    std::shared_ptr<CFile> m_file;
    bool m_committed = false;
};
