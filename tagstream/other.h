// NDcm::COther: the bytes of an OB, OW or UN value (and of the other
// binary VRs), with a flag that 16-bit words must be swapped to become
// little endian. The bytes are held in memory; values that stay in their
// file come with the Part 10 reader.
#pragma once

#include "platform/types.h"

#include <vector>

namespace NDcm {

class CDump;

class COther {
public:
    // length bytes, copied from bytes when not null, else zero.
    explicit COther(unsigned int length = 0, const BYTE* bytes = nullptr, bool swap = false);

    unsigned int GetLength() const { return static_cast<unsigned int>(m_bytes.size()); }
    const BYTE* GetData() const { return m_bytes.data(); }
    BYTE* GetData() { return m_bytes.data(); }
    bool NeedsSwap() const { return m_swap; }
    // The bytes lie in memory, not in a file.
    bool IsReadIntoMemory() const { return true; }

    // The bytes in little-endian order; words are swapped in place the
    // first time they are asked for.
    const std::vector<BYTE>& GetLittleEndianBytes();

    void Dump(CDump* dump) const;

private:
    std::vector<BYTE> m_bytes;
    bool m_swap = false;
};

} // namespace NDcm
