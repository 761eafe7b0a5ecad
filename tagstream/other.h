// NDcm::COther: the bytes of an OB, OW or UN value other than pixel data.
// They lie in memory or stay in the file the data set was read from until
// they are needed, with a flag that 16-bit words must be swapped (a
// big-endian source) before they are used as little endian.
#pragma once

#include "basecraft/filestore.h"

namespace NDcm {

class CDump;
class CStrm;

class COther {
public:
    // length bytes in a new memory file, copied from bytes when not null,
    // else zero.
    explicit COther(unsigned int length = 0, const BYTE* bytes = nullptr);

    unsigned int GetLength() const { return m_store.GetLength(); }
    // No bytes, no file.
    void Empty();
    // Reads length bytes from the stream into new memory; swap says that
    // its words are big endian. False, the value unchanged, when the stream
    // cannot deliver them (a length beyond its data takes no memory).
    bool Read(CStrm* strm, int length, bool swap);
    // Leaves the value in a file (or a memory store) as it was read; swap
    // says that its words are big endian.
    void SetFileStore(const CFileStore& store, bool swap);
    bool IsReadIntoMemory() const { return m_store.IsMemory(); }

    // The bytes in little-endian order. Bytes in memory are swapped once, in
    // place (a copy is made first when another value shares them); bytes in
    // a file are read into a new memory store, which the value keeps when
    // keep is set. A read that falls short is logged and gives an empty store.
    CFileStore GetLittleEndianFileStore(bool keep) const;
    CFileStore ReadIntoMemory() const { return GetLittleEndianFileStore(true); }

    // The first 16 bytes, and "..." when there are more.
    void Dump(CDump* dump) const;

private:
    // Changed by the const getters: the swap is done once, and kept reads replace the file.
    mutable CFileStore m_store;
    mutable bool m_swap = false;
};

} // namespace NDcm
