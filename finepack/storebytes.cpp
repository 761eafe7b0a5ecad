/*
 * Borrows the store's memory when it is 4-byte aligned, so the store must then outlive this
 * object.
 */
#include "finepack/storebytes.h"

#include <cstring>

CStoreBytes::CStoreBytes(const CFileStore& store) {
    // Gives Data() a non-null, aligned address even when Size() is 0.
    static const std::uint32_t s_none = 0;
    m_data = reinterpret_cast<const BYTE*>(&s_none);
    const BYTE* memory = store.GetData();
    const UINT length = store.GetLength();
    if (memory != nullptr && reinterpret_cast<std::uintptr_t>(memory) % 4 == 0) {
        m_data = memory;
        m_size = length;
        return;
    }
    if (length == 0 || (memory == nullptr && !store.HasFile())) return;
    // Rounds up to whole words: 5 bytes take 2.
    m_copy.resize((static_cast<std::size_t>(length) + 3) / 4);
    auto* copy = reinterpret_cast<BYTE*>(m_copy.data());
    if (memory != nullptr) {
        std::memcpy(copy, memory, length);
        m_size = length;
    } else {
        m_size = store.Read(copy);
    }
    m_data = copy;
}
