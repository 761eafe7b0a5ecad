// Byte ranges of memory files and disk files shared between copies.
#include "basecraft/filestore.h"

#include "basecraft/memfile.h"
#include "platform/file.h"
#include "platform/filemap.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::string Bytes(const CFileStore& store) {
    return std::string(reinterpret_cast<const char*>(store.GetData()), store.GetLength());
}

TEST(FileStore, EmptyStoreNamesNothing) {
    const CFileStore store;
    EXPECT_FALSE(store.HasFile());
    EXPECT_FALSE(store.IsMemory());
    EXPECT_FALSE(store.IsShared());
    EXPECT_EQ(store.GetData(), nullptr);
    EXPECT_EQ(store.GetLength(), 0u);
    EXPECT_TRUE(store.GetFilePath().IsEmpty());
    EXPECT_EQ(store.GetFile(), nullptr);
}

TEST(FileStore, NewMemoryStoreHasItsLengthAndAnAddressEvenWhenEmpty) {
    const CFileStore store = CFileStore::CreateMemory(10);
    ASSERT_TRUE(store.IsMemory());
    EXPECT_EQ(store.GetLength(), 10u);
    EXPECT_EQ(store.GetFile()->GetLength(), 10u);
    EXPECT_EQ(Bytes(store), std::string(10, '\0'));

    const CFileStore none = CFileStore::CreateMemory(0);
    EXPECT_EQ(none.GetLength(), 0u);
    EXPECT_NE(none.GetData(), nullptr);
    EXPECT_EQ(none.GetFile()->GetLength(), 4u);
}

TEST(FileStore, CopiesShareTheFileAndKeepTheirOwnRange) {
    CFileStore store = CFileStore::CreateMemory(8);
    std::memcpy(store.GetData(), "abcdefgh", 8);
    EXPECT_FALSE(store.IsShared());
    {
        const CFileStore copy = store;
        EXPECT_TRUE(store.IsShared());
        EXPECT_TRUE(copy.IsShared());
        copy.GetData()[0] = 'A';
        EXPECT_EQ(Bytes(store), "Abcdefgh");

        const CFileStore tail = store.Skip(5);
        EXPECT_EQ(tail.GetOffset(), 5u);
        EXPECT_EQ(Bytes(tail), "fgh");
        EXPECT_EQ(store.Skip(20).GetLength(), 0u);
        EXPECT_EQ(store.GetLength(), 8u);
    }
    EXPECT_FALSE(store.IsShared());

    // A longer range grows the memory file, so the bytes stay addressable.
    CFileStore tail = store.Skip(6);
    tail.SetLength(6);
    EXPECT_EQ(store.GetFile()->GetLength(), 12u);
    EXPECT_EQ(Bytes(tail), std::string("gh\0\0\0\0", 6));
}

TEST(FileStore, DiskFileRange) {
    NTest::CTempDir dir;
    const std::string path = dir / "pixels.raw";
    NTest::WriteFile(path, "0123456789");
    auto file = std::make_shared<CFile>();
    ASSERT_TRUE(file->Open(CString::FromUtf8(path), CFile::modeReadWrite));
    CFileStore store(file, 4, 3);
    store.SetContainerOffset(2);
    EXPECT_TRUE(store.HasFile());
    EXPECT_FALSE(store.IsMemory());
    EXPECT_FALSE(store.IsShared());
    EXPECT_EQ(store.GetData(), nullptr);
    EXPECT_EQ(store.GetFilePath().ToUtf8(), path);
    EXPECT_EQ(store.GetContainerOffset(), 2u);
    EXPECT_EQ(store.Skip(1).GetContainerOffset(), 2u);

    BYTE read[3] = {};
    ASSERT_EQ(store.Read(read), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read), 3), "456");
    // Reading a store leaves the file's position alone.
    EXPECT_EQ(file->GetPosition(), 0u);
    // A range that reaches past the end of the file holds what is there.
    CFileStore tail(file, 8, 5);
    EXPECT_EQ(tail.GetAvailableLength(), 2u);
}

TEST(FileStore, NewMemoryIsZeroedEvenWhereFreedMemoryComesBack) {
    for (UINT length : {16u, 4096u, 600000u}) {
        SCOPED_TRACE(length);
        for (int round = 0; round < 3; ++round) {
            CFileStore dirty = CFileStore::CreateMemoryForOverwrite(length);
            ASSERT_EQ(dirty.GetLength(), length);
            std::memset(dirty.GetData(), 0xAB, length);
        }
        const CFileStore store = CFileStore::CreateMemory(length);
        EXPECT_EQ(Bytes(store), std::string(length, '\0'));
    }
}

// Copies between disk and memory files, in each direction: the system's
// copy between disk files, the bytes through memory otherwise.
TEST(FileStore, RangesCopiedBetweenFiles) {
    NTest::CTempDir dir;
    std::string content(200000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 + i / 256);
    NTest::WriteFile(dir / "source.raw", content);
    auto openDisk = [&](const std::string& name, UINT flags) {
        auto file = std::make_shared<CFile>();
        EXPECT_TRUE(file->Open(CString::FromUtf8(dir / name), flags));
        return std::shared_ptr<CFile>(file);
    };
    auto memorySource = std::make_shared<CMemFile2>();
    memorySource->Write(content.data(), static_cast<UINT>(content.size()));
    memorySource->Seek(5, CFile::begin);

    for (bool fromDisk : {true, false}) {
        for (bool toDisk : {true, false}) {
            SCOPED_TRACE(std::string(fromDisk ? "disk" : "memory") + " to " + (toDisk ? "disk" : "memory"));
            const std::shared_ptr<CFile> source =
                fromDisk ? openDisk("source.raw", CFile::modeRead) : std::shared_ptr<CFile>(memorySource);
            const std::shared_ptr<CFile> target = toDisk
                                                      ? openDisk("target.raw", CFile::modeCreate | CFile::modeReadWrite)
                                                      : std::shared_ptr<CFile>(std::make_shared<CMemFile2>());
            target->Write("head", 4);
            const ULONGLONG sourceAt = source->GetPosition();
            EXPECT_EQ(CFile::CopyRange(*source, 1000, *target, 150000), 150000u);
            EXPECT_EQ(target->GetPosition(), 150004u);
            EXPECT_EQ(source->GetPosition(), sourceAt);
            // A source that ends first gives what it has.
            EXPECT_EQ(CFile::CopyRange(*source, content.size() - 10, *target, 100), 10u);
            std::string copied(static_cast<std::size_t>(target->GetLength()), '\0');
            ASSERT_EQ(target->ReadAt(0, copied.data(), static_cast<UINT>(copied.size())), copied.size());
            EXPECT_TRUE(copied == "head" + content.substr(1000, 150000) + content.substr(content.size() - 10));
        }
    }
}

// A disk store seen in memory: the bytes of its range at any offset; writes
// that stay out of the file; a file that another program cuts short reads
// as zeros past its new end instead of ending the process; and none for
// what is not a plain file.
TEST(FileStore, MappedDiskStoreShowsTheFileAndKeepsItAsItIs) {
    NTest::CTempDir dir;
    std::string content(5 * 4096 + 123, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 + 1);
    const std::string path = dir / "mapped.raw";
    NTest::WriteFile(path, content);
    auto file = std::make_shared<CFile>();
    ASSERT_TRUE(file->Open(CString::FromUtf8(path), CFile::modeRead));

    CFileStore mapped = CFileStore::MapDisk(CFileStore(file, 4097, 16000));
    ASSERT_TRUE(mapped.IsMemory());
    ASSERT_EQ(mapped.GetLength(), 16000u);
    EXPECT_TRUE(Bytes(mapped) == content.substr(4097, 16000));
    mapped.GetData()[0] = '\xFF';
    std::string reread(content.size(), '\0');
    ASSERT_EQ(file->ReadAt(0, reread.data(), static_cast<UINT>(reread.size())), reread.size());
    EXPECT_TRUE(reread == content);

    // Cut to two pages: the range's later pages read as zeros.
    const unsigned long cutBefore = NPlat::CFileMapping::CutPages();
    std::filesystem::resize_file(path, 2 * 4096);
    EXPECT_EQ(mapped.GetData()[15999], 0);
    EXPECT_EQ(mapped.GetData()[2 * 4096 - 4097 - 1], static_cast<unsigned char>(content[2 * 4096 - 1]));
    EXPECT_GT(NPlat::CFileMapping::CutPages(), cutBefore);

    // A range past the end, a memory file, an empty range: nothing mapped.
    EXPECT_FALSE(CFileStore::MapDisk(CFileStore(file, 4096, 8192)).HasFile());
    auto memory = std::make_shared<CMemFile2>();
    memory->Write(content.data(), 100);
    EXPECT_FALSE(CFileStore::MapDisk(CFileStore(memory, 0, 100)).HasFile());
    EXPECT_FALSE(CFileStore::MapDisk(CFileStore(file, 0, 0)).HasFile());
    EXPECT_FALSE(CFileStore::MapDisk(CFileStore()).HasFile());
}

} // namespace
