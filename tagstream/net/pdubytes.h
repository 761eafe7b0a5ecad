// Reading and writing the big-endian fields of PDUs. A reader never goes
// past the bytes it was given: a field or item that would is a
// CFileException (end of file), so that a peer's lengths cannot make the
// parser read outside its PDU or allocate by them.
#pragma once

#include "basecraft/memfile.h"
#include "platform/cstring.h"
#include "platform/exception.h"
#include "platform/types.h"

#include <cstddef>

namespace NNet {

class CByteReader {
public:
    CByteReader(const BYTE* data, std::size_t length) : m_data(data), m_end(length) {}

    std::size_t Remaining() const { return m_end - m_pos; }
    bool AtEnd() const { return m_pos >= m_end; }

    BYTE U8() { return *Take(1); }
    WORD U16() {
        const BYTE* p = Take(2);
        return WORD(p[0] << 8 | p[1]);
    }
    DWORD U32() {
        const BYTE* p = Take(4);
        return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | DWORD(p[3]);
    }
    void Skip(std::size_t count) { Take(count); }
    // Bytes as characters of the same value, whatever the locale.
    CString Text(std::size_t count) {
        const BYTE* p = Take(count);
        return CString::FromLatin1(std::string_view(reinterpret_cast<const char*>(p), count));
    }
    // The next count bytes as a reader of their own; this one moves past them.
    CByteReader Sub(std::size_t count) { return CByteReader(Take(count), count); }

private:
    const BYTE* Take(std::size_t count) {
        if (count > Remaining()) throw new CFileException(CFileException::endOfFile, -1, L"PDU");
        const BYTE* p = m_data + m_pos;
        m_pos += count;
        return p;
    }

    const BYTE* m_data;
    std::size_t m_end;
    std::size_t m_pos = 0;
};

inline void WriteU8(CMemFile2* file, BYTE value) { file->Write(&value, 1); }
inline void WriteU16(CMemFile2* file, WORD value) {
    const BYTE b[2] = {BYTE(value >> 8), BYTE(value)};
    file->Write(b, 2);
}
inline void WriteU32(CMemFile2* file, DWORD value) {
    const BYTE b[4] = {BYTE(value >> 24), BYTE(value >> 16), BYTE(value >> 8), BYTE(value)};
    file->Write(b, 4);
}

} // namespace NNet
