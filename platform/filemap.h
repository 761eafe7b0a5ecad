// NPlat::CFileMapping: a byte range of an open file seen in memory, so that
// its bytes come from the system's cache without a copy. Writes stay in the
// process (copy on write); the file never changes through it. A page that
// another program cuts off the file while it is mapped reads as zeros.
#pragma once

#include <cstddef>
#include <memory>

namespace NPlat {

class CFileMapping {
public:
    // length bytes of fd from offset on, or null when the range cannot be
    // seen so: not a regular file, shorter than the range, a removable,
    // optical or network file system (whose pages may go away with the
    // medium), too many mappings at once, or the system refuses. The
    // descriptor may be closed afterwards.
    static std::unique_ptr<CFileMapping> Map(int fd, unsigned long long offset, std::size_t length);
    ~CFileMapping();
    CFileMapping(const CFileMapping&) = delete;
    CFileMapping& operator=(const CFileMapping&) = delete;

    unsigned char* Data() const { return m_data; }
    std::size_t Length() const { return m_length; }
    // The pages of the process's mappings that read as zeros since their
    // files were cut short.
    static unsigned long CutPages();

private:
    CFileMapping(void* base, std::size_t mapped, unsigned char* data, std::size_t length, void* slot)
        : m_base(base), m_mapped(mapped), m_data(data), m_length(length), m_slot(slot) {}
    void* m_base;
    std::size_t m_mapped;
    unsigned char* m_data;
    std::size_t m_length;
    void* m_slot; // where the bus-error handler finds the range
};

} // namespace NPlat
