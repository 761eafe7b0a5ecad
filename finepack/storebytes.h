// The bytes of a store in memory, aligned for the engines: the store's own
// memory when it is aligned, else a copy (pixel data that stays in its file
// is read for the call).
#pragma once

#include "basecraft/filestore.h"

#include <cstdint>
#include <vector>

class CStoreBytes {
public:
    explicit CStoreBytes(const CFileStore& store);
    CStoreBytes(const CStoreBytes&) = delete;
    CStoreBytes& operator=(const CStoreBytes&) = delete;

    const BYTE* Data() const { return m_data; }
    UINT Size() const { return m_size; }

private:
    std::vector<std::uint32_t> m_copy;
    const BYTE* m_data = nullptr;
    UINT m_size = 0;
};
