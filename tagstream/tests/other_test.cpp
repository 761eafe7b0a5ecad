// OB/OW values: bytes in memory or left in their file, swapped once from a
// big-endian source; pydicom's big-endian samples read through a file store
// give the bytes of their little-endian originals.
#include "platform/file.h"
#include "tagstream/dump.h"
#include "tagstream/other.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace NDcm;

namespace {

// The length is passed on, so zero bytes inside the value survive. A store without data gives an
// empty string.
std::string Bytes(const CFileStore& store) {
    return store.GetData() ? std::string(reinterpret_cast<const char*>(store.GetData()), store.GetLength())
                           : std::string();
}

// Null if the file can't be opened. Sharing is left open because a test opens the same path again
// while an earlier store may still hold it.
std::shared_ptr<CFile> OpenForReading(const std::string& path) {
    auto file = std::make_shared<CFile>();
    if (!file->Open(CString::FromUtf8(path), CFile::modeRead | CFile::shareDenyNone)) return nullptr;
    return file;
}

class OtherData : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(OtherData, SwapsOnceInMemory) {
    // An odd number of bytes: the pairs 1 2 and 3 4 are swapped and the fifth byte, which has no
    // partner, stays in place.
    const BYTE words[] = {1, 2, 3, 4, 5};
    COther other(5, words);
    // Puts the same bytes back marked as big-endian, so the swap is still due when the copy is
    // taken below.
    other.SetFileStore(other.GetLittleEndianFileStore(false), true);
    COther copy(other); // shares the bytes
    EXPECT_EQ(Bytes(other.GetLittleEndianFileStore(false)), std::string("\2\1\4\3\5", 5));
    EXPECT_EQ(Bytes(other.GetLittleEndianFileStore(false)), std::string("\2\1\4\3\5", 5));
    // The copy swaps its own bytes, not the ones its original swapped already.
    EXPECT_EQ(Bytes(copy.GetLittleEndianFileStore(false)), std::string("\2\1\4\3\5", 5));
    EXPECT_TRUE(other.IsReadIntoMemory());

    // A value of length zero still has a store; only Empty takes it away. So "empty" and "not
    // there" can be told apart.
    COther none(0, nullptr);
    EXPECT_EQ(none.GetLength(), 0u);
    EXPECT_TRUE(none.GetLittleEndianFileStore(false).HasFile());
    none.Empty();
    EXPECT_FALSE(none.GetLittleEndianFileStore(false).HasFile());
}

TEST_F(OtherData, BytesLeftInTheirFile) {
    const std::string path = m_dir / "values.bin";
    // The value lies at offset 4, between two words that must not show up in it. The stream is a
    // temporary and closes the file at the end of this statement, before it is opened for reading.
    std::ofstream(path, std::ios::binary) << "head" << std::string("\x12\x34\x56\x78", 4) << "tail";
    COther other;
    other.SetFileStore(CFileStore(OpenForReading(path), 4, 4), true);
    EXPECT_EQ(other.GetLength(), 4u);
    EXPECT_EQ(Bytes(other.GetLittleEndianFileStore(false)), "\x34\x12\x78\x56");
    // The swapped bytes above were handed out without being kept; only ReadIntoMemory changes
    // that.
    EXPECT_FALSE(other.IsReadIntoMemory());
    EXPECT_EQ(Bytes(other.ReadIntoMemory()), "\x34\x12\x78\x56");
    EXPECT_TRUE(other.IsReadIntoMemory());
    EXPECT_EQ(Bytes(other.GetLittleEndianFileStore(false)), "\x34\x12\x78\x56"); // not swapped again

    // A file that ends before the value does: an empty store and one error line.
    COther cut;
    // From offset 8 only the four bytes of "tail" are left, which is the count that the message
    // gives.
    cut.SetFileStore(CFileStore(OpenForReading(path), 8, 0x7FFFFFFF), false);
    EXPECT_FALSE(cut.GetLittleEndianFileStore(true).HasFile());
    EXPECT_EQ(m_log.Logged(13617),
              std::vector<std::string>{
                  path + ": failed to read 2147483647 bytes from OB/OW data from file, stopped at 4 bytes"});
    // The failed read leaves the value as it was, not half loaded.
    EXPECT_FALSE(cut.IsReadIntoMemory());
}

TEST_F(OtherData, DumpShowsSixteenBytes) {
    const std::string path = m_dir / "dump.txt";
    const BYTE bytes[] = "ABCDEFGHIJKLMNOPQRST";
    {
        auto* file = new CFile;
        ASSERT_TRUE(file->Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeWrite));
        CDump dump(file);
        // More than 16 bytes are cut and marked with three dots. The two bytes below are shown in
        // full, the zero as its hex code.
        COther(20, bytes).Dump(&dump);
        dump << L"|";
        const BYTE small[] = {'A', 0};
        COther(2, small).Dump(&dump);
    }
    EXPECT_EQ(NTest::ReadFile(path), "ABCDEFGHIJKLMNOP...|A<00>");
}

TEST_F(OtherData, BigEndianSamplesOfPydicom) {
    // Each entry has four fields parted by white space: path, offset, length and the expected
    // bytes in hex. A path with a blank in it would shift the fields.
    std::ifstream in(LV_OTHER_CASES);
    ASSERT_TRUE(in) << LV_OTHER_CASES;
    std::string path, hex;
    unsigned long long offset = 0;
    unsigned int length = 0;
    int checked = 0;
    while (in >> path >> offset >> length >> hex) {
        std::string expected;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            expected += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        // Checks the list itself first, so that a wrong entry isn't taken for a reading error.
        ASSERT_EQ(expected.size(), length);
        COther other;
        other.SetFileStore(CFileStore(OpenForReading(path), offset, length), true);
        // Read three times: from the file, into memory, and again from memory. A swap done twice
        // would bring back the big-endian bytes in one of the later reads.
        EXPECT_EQ(Bytes(other.GetLittleEndianFileStore(false)), expected) << path;
        EXPECT_EQ(Bytes(other.ReadIntoMemory()), expected) << path;
        EXPECT_EQ(Bytes(other.GetLittleEndianFileStore(false)), expected) << path;
        ++checked;
    }
    // The loop ends quietly at the first entry it can't parse, so without this count an empty or
    // damaged list would pass.
    EXPECT_EQ(checked, 2);
}

} // namespace
