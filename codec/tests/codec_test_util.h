// Helpers of the codec tests: descriptions, and memory stores from and to
// byte strings.
#pragma once

#include "basecraft/filestore.h"
#include "codec/codecmetadata.h"

#include <cstring>
#include <string>

namespace NCodecTest {

inline CCodecMetaData Describe(EPhotoInterp photo, int spp, int allocated, int stored, int high, int width,
                               int height) {
    CCodecMetaData meta;
    meta.m_ePhotoInterp = photo;
    meta.m_nSamplesPerPixel = spp;
    meta.m_nBitsAllocated = allocated;
    meta.m_nBitsStored = stored;
    meta.m_nHighBit = high;
    meta.m_size = CSize(width, height);
    return meta;
}

inline CFileStore Store(const std::string& bytes) {
    CFileStore store = CFileStore::CreateMemory(static_cast<UINT>(bytes.size()));
    std::memcpy(store.GetData(), bytes.data(), bytes.size());
    return store;
}

inline std::string Bytes(const CFileStore& store) {
    return std::string(reinterpret_cast<const char*>(store.GetData()), store.GetLength());
}

} // namespace NCodecTest
