// CMemBuffer: a block of bytes that a function fills for its caller and
// sizes to what it wrote.
#pragma once

#include "platform/types.h"

#include <vector>

class CMemBuffer {
public:
    BYTE* GetData() { return m_data.data(); }
    const BYTE* GetData() const { return m_data.data(); }
    unsigned int GetSize() const { return static_cast<unsigned int>(m_data.size()); }
    // New bytes are zero.
    void SetSize(unsigned int size) { m_data.resize(size); }
    void Empty() { m_data.clear(); }

private:
    std::vector<BYTE> m_data;
};
