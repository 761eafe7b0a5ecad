// Test support of the archive file tests: the script's fixtures, files
// opened for reading, and the bytes of file stores.
#pragma once

#include "basecraft/filestore.h"
#include "platform/file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace NArchiveTest {

inline const std::string kCases = std::string(LV_ARCHIVE_CASES) + "/";

inline std::shared_ptr<CFile> OpenRead(const std::string& path) {
    auto file = std::make_shared<CFile>();
    EXPECT_TRUE(file->Open(CString::FromUtf8(path), CFile::modeRead)) << path;
    return file;
}

// The bytes of a store in memory or on disk.
inline std::string RawBytes(const CFileStore& store) {
    std::string bytes(store.GetLength(), '\0');
    if (store.IsMemory())
        bytes.assign(reinterpret_cast<const char*>(store.GetData()), store.GetLength());
    else
        bytes.resize(store.Read(reinterpret_cast<BYTE*>(bytes.data())));
    return bytes;
}

} // namespace NArchiveTest
