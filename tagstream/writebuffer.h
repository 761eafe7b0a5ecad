// NDcm::CWriteBuffer: a file that gathers what is written to another file
// in memory and hands it on in large blocks. Writes may seek back and
// overwrite what was written before: a write next to the gathered bytes
// extends them, any other hands them on first. Used where many small
// writes go to a disk file.
#pragma once

#include "platform/file.h"

#include <memory>
#include <vector>

namespace NDcm {

class CWriteBuffer : public CFile {
public:
    CWriteBuffer(std::shared_ptr<CFile> target, std::size_t capacity);
    // What is still gathered is lost unless Flush or Close ran.
    ~CWriteBuffer() override;

    void Write(const void* data, UINT count) override;
    // Reads are not supported: throws CFileException*.
    UINT Read(void* data, UINT count) override;
    UINT ReadAt(ULONGLONG offset, void* data, UINT count) override;
    // Hands the gathered bytes on and flushes the target.
    void Flush() override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG GetLength() const override;
    // Flushes, then closes the target.
    void Close() override;

private:
    void HandOn();

    std::shared_ptr<CFile> m_target;
    std::size_t m_capacity;
    std::vector<BYTE> m_data;
    // Where the gathered bytes belong in the target.
    ULONGLONG m_start = 0;
    ULONGLONG m_position = 0;
};

} // namespace NDcm
