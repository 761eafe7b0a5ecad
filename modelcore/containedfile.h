// CContainedFile: one DICOM object stored inside a larger archive file, seen
// as a read-only file of its own. Its path is the container's path with
// "?offset=<n>&size=<n>"; positions, length and reads stay inside that byte
// range, so the DICOM stream reads the object as if it were a whole file.
#pragma once

#include "platform/file.h"

#include <memory>

class CContainedFile : public CFile {
public:
    ~CContainedFile() override;

    // The container path, and the query when offset or size is not 0.
    static CString CreateContainedFilepath(const CString& container, ULONGLONG offset, ULONGLONG size);
    // Outputs may be null. Without both numbers after the last "?", the
    // container is the whole path and offset and size are 0.
    static void ParseContainedFilepath(const CString& path, CString* container, ULONGLONG* offset, ULONGLONG* size);
    static bool IsContained(const CString& path);

    // A contained file for a contained path, else a plain file; with open,
    // opened for sequential reading (a failure throws its CFileException*).
    static std::unique_ptr<CFile> CreateInstance(const CString& path, bool open);
    // Unopened. For a contained path the offset is written; otherwise the
    // path becomes the container's (a query of zeros goes).
    static std::unique_ptr<CFile> CreateInstance(CString* path, ULONGLONG* offset);

    // Copies a plain or contained file to destination, replacing it. The
    // copy appears under its name only when complete; a failure is logged
    // (3994), leaves destination as it was and no other file.
    static bool Copy(const CString& source, const CString& destination);

    // Writing or creating throws access denied. Opens the container and
    // stands at the start of the object.
    bool Open(const CString& fileName, UINT openFlags, CFileException* error = nullptr) override;
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG GetLength() const override { return m_size; }
    // Inside the object, both ends included, or bad seek is thrown; from
    // the end the distance is not looked at.
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    UINT Read(void* data, UINT count) override;
    // Positions are the object's; nothing past its end is read.
    UINT ReadAt(ULONGLONG offset, void* data, UINT count) override;
    // The file is read-only: writes are ignored.
    void Write(const void*, UINT) override {}

private:
    CContainedFile() = default;

    ULONGLONG m_offset = 0;
    ULONGLONG m_size = 0;
    // Kept here, not in the container's handle, so that reads are positional.
    ULONGLONG m_position = 0;
};
