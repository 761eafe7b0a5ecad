// Test support: file stores made from, and read back as, byte strings.
#pragma once

#include "basecraft/filestore.h"

#include <cstring>
#include <string>

namespace NTest {

// The bytes of a store held in memory; empty for a store on disk.
inline std::string Bytes(const CFileStore& store) {
    if (!store.IsMemory()) return std::string();
    return std::string(reinterpret_cast<const char*>(store.GetData()), store.GetLength());
}

// A store in memory holding the bytes.
inline CFileStore Store(const std::string& bytes) {
    CFileStore store = CFileStore::CreateMemory(static_cast<UINT>(bytes.size()));
    if (!bytes.empty()) std::memcpy(store.GetData(), bytes.data(), bytes.size());
    return store;
}

} // namespace NTest
