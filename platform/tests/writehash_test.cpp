// A file's writes hashed as they pass: the hash a file keeps is that of its
// bytes read back, and a file written out of order keeps none; its mark is
// exact either way (the temporary folder's file system keeps marks).
#include "platform/cstring.h"
#include "platform/file.h"
#include "platform/filemark.h"
#include "testsupport/tempdir.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <xxhash.h>

namespace {

// One step of a write pattern: a seek to at (from the start; -1: none), then
// count bytes of fill written.
struct SStep {
    long long at;
    unsigned count;
    char fill;
};

struct SCase {
    const char* name;
    std::vector<SStep> steps;
    bool hashKept;
};

std::uint64_t ReadBackHash(const CString& path) {
    CFile file;
    EXPECT_TRUE(file.Open(path, CFile::modeRead));
    std::vector<char> bytes(static_cast<std::size_t>(file.GetLength()));
    EXPECT_EQ(file.ReadAt(0, bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
    return XXH3_64bits(bytes.data(), bytes.size());
}

TEST(WriteHash, IsTheReadBackHashOrNoneAndTheMarkHoldsEitherWay) {
    const std::vector<SCase> cases = {
        {"sequential", {{-1, 132, 'h'}, {-1, 300000, 'd'}, {-1, 1, 'e'}}, true},
        {"sought to where it stands", {{-1, 1000, 'a'}, {1000, 500, 'b'}}, true},
        {"sought back and patched", {{-1, 132, 'h'}, {-1, 70000, 'd'}, {128, 4, 'p'}}, false},
        {"sought back, patched, and on at the end", {{-1, 5000, 'd'}, {10, 4, 'p'}, {5000, 100, 'e'}}, false},
        {"sought forward past a hole", {{-1, 100, 'a'}, {4196, 100, 'b'}}, false},
        // As many bytes written as the file holds, but not in their order.
        {"a hole filled in after", {{-1, 100, 'a'}, {200, 50, 'c'}, {100, 100, 'b'}}, false},
        {"nothing written", {}, true},
    };
    NTest::CTempDir dir;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CString path = CString::FromUtf8(dir.Path() + "/f.dcm");
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeReadWrite));
        file.HashWrites();
        for (const SStep& step : c.steps) {
            if (step.at >= 0) file.Seek(step.at, CFile::begin);
            const std::string bytes(step.count, step.fill);
            file.Write(bytes.data(), step.count);
        }
        const std::optional<std::uint64_t> hash = file.WrittenHash(file.GetLength());
        EXPECT_EQ(hash.has_value(), c.hashKept);
        if (hash) {
            EXPECT_EQ(*hash, ReadBackHash(path));
        }
        ASSERT_EQ(NPlat::MarkWhole(file, "1.2.3"), NPlat::EFileMark::marked);
        file.Close();
        EXPECT_EQ(NPlat::WholeNote(path), std::optional<std::string>("1.2.3"));
    }
}

TEST(WriteHash, AFileWithBytesBeforeOrCopiedIntoItKeepsNone) {
    NTest::CTempDir dir;
    const CString path = CString::FromUtf8(dir.Path() + "/f.dcm");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        file.Write("before", 6);
    }
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeWrite | CFile::modeAppend));
    file.HashWrites();
    file.Write("after", 5);
    EXPECT_FALSE(file.WrittenHash(file.GetLength()));
    EXPECT_FALSE(file.WrittenHash(5));

    const CString copy = CString::FromUtf8(dir.Path() + "/copy.dcm");
    CFile source;
    ASSERT_TRUE(source.Open(path, CFile::modeRead));
    CFile target;
    ASSERT_TRUE(target.Open(copy, CFile::modeCreate | CFile::modeReadWrite));
    target.HashWrites();
    ASSERT_EQ(CFile::CopyRange(source, 0, target, 11), 11U);
    const std::optional<std::uint64_t> hash = target.WrittenHash(11);
    // Kept only where the bytes passed through the process.
    if (hash) {
        EXPECT_EQ(*hash, ReadBackHash(copy));
    }
}

} // namespace
