// Memory files, shared buffers and the clipboard.
#include "basecraft/memfile.h"
#include "basecraft/memfile_clipboard.h"
#include "basecraft/memfile_sharedbuf.h"

#include "platform/exception.h"
#include "platform/lasterror.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace {

std::string Content(CMemFile2& file) { return std::string(reinterpret_cast<char*>(file.GetData()), file.GetLength()); }

TEST(MemFile, GrowsInStepsAndKeepsGapsZeroed) {
    CMemFile2 file(4);
    file.Write("abcdef", 6);
    EXPECT_EQ(Content(file), "abcdef");
    file.Seek(2, CMemFile::end);
    file.Write("z", 1);
    EXPECT_EQ(Content(file), std::string("abcdef\0\0z", 9));
    file.SeekToBegin();
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 9u);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
    file.SetLength(12);
    EXPECT_EQ(Content(file), std::string("abcdef\0\0z\0\0\0", 12));
    file.SetLength(3);
    EXPECT_EQ(file.GetPosition(), 3u);
    EXPECT_EQ(Content(file), "abc");
    try {
        file.Seek(-4, CMemFile::current);
        ADD_FAILURE() << "seek before the start";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
        e->Delete();
    }
}

TEST(MemFile, DetachedMemoryIsTheCallersOnTheSharedHeap) {
    CMemFile2 file;
    file.SetLength(5);
    EXPECT_EQ(Content(file), std::string(5, '\0'));
    file.Write("xy", 2);
    BYTE* memory = file.Detach();
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(std::memcmp(memory, "xy", 2), 0);
    NGMemFile::HeapRelease(memory);
}

TEST(MemFile, FixedBufferIsReadInPlaceAndDoesNotGrow) {
    BYTE bytes[4] = {'a', 'b', 'c', 'd'};
    CMemFile2 file(bytes, sizeof bytes);
    EXPECT_EQ(file.GetData(), bytes);
    EXPECT_EQ(file.GetLength(), 4u);
    file.Write("XY", 2);
    EXPECT_EQ(bytes[1], 'Y');
    EXPECT_THROW(file.Write("12345", 5), std::bad_alloc);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "XYcd") << "a refused write changes nothing";
    file.Close();
    EXPECT_EQ(bytes[0], 'X') << "the caller's buffer is not freed";
}

TEST(SharedBuf, SizesKindsAndEquality) {
    ref_ptr<CSharedBufNew> words(new CSharedBufNew(false, nullptr, 10));
    EXPECT_EQ(words->GetLength(), 20u);
    auto* data = static_cast<BYTE*>(words->GetWritableData());
    for (int i = 0; i < 20; ++i) data[i] = static_cast<BYTE>(i + 1);
    words->SetSize(true, 5);
    EXPECT_TRUE(words->IsBytes());
    EXPECT_EQ(words->GetLength(), 5u);
    EXPECT_EQ(std::memcmp(words->GetData(), "\1\2\3\4\5", 5), 0);

    ref_ptr<CSharedBufMalloc> four(new CSharedBufMalloc(true, nullptr, 4));
    ref_ptr<CSharedBufHeap> two(new CSharedBufHeap(false, nullptr, 2));
    EXPECT_EQ(std::memcmp(two->GetData(), "\0\0\0\0", 4), 0) << "heap buffers start zeroed";
    std::memset(four->GetWritableData(), 0, 4);
    EXPECT_FALSE(*four == *two) << "same bytes, different element kinds";
    two->SetSize(true, 4);
    EXPECT_TRUE(*four == *two);
    static_cast<BYTE*>(two->GetWritableData())[3] = 9;
    EXPECT_FALSE(*four == *two);

    four->SetSize(false, 3);
    EXPECT_EQ(four->GetLength(), 6u);
    ref_ptr<CSharedBufMalloc> none(new CSharedBufMalloc(true, nullptr, 0));
    EXPECT_EQ(none->GetLength(), 0u);
    BYTE* adopted = new BYTE[3]{7, 8, 9};
    ref_ptr<CSharedBufNew> owner(new CSharedBufNew(true, adopted, 3));
    EXPECT_EQ(owner->GetData(), adopted);
}

// A clipboard that refuses what it is told to refuse.
class CRefusingClipboard : public NGClipboard::IBackend {
public:
    bool open = true, empty = true, set = true, close = true;
    bool Open(CWnd*) override { return Answer(open); }
    bool Close() override { return Answer(close); }
    bool Empty() override { return Answer(empty); }
    bool SetData(UINT, HGLOBAL memory) override {
        if (set) NGClipboard::GlobalFree(memory);
        return Answer(set);
    }

private:
    static bool Answer(bool ok) {
        if (!ok) NPlat::SetLastError(EACCES);
        return ok;
    }
};

TEST(Clipboard, CopiesAndHandsTheMemoryOver) {
    CGClipboard clipboard;
    ASSERT_TRUE(clipboard.Open(nullptr));
    auto* memory = static_cast<char*>(clipboard.AllocMemory(5));
    ASSERT_NE(memory, nullptr);
    std::memcpy(memory, "hello", 5);
    EXPECT_TRUE(clipboard.CopyTo(1));
    EXPECT_TRUE(clipboard.Close());
    std::string data;
    EXPECT_TRUE(NGClipboard::GetProcessClipboardData(1, &data)) << "the clipboard still owns it after Close";
    EXPECT_EQ(data, "hello");
    EXPECT_FALSE(clipboard.PasteFrom(1));

    CGClipboard second;
    ASSERT_TRUE(second.Open(nullptr));
    CGClipboard third;
    EXPECT_FALSE(third.Open(nullptr)) << "one owner at a time";
}

TEST(Clipboard, FailuresAreLoggedAndKeepTheMemory) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CRefusingClipboard refusing;
    NGClipboard::SetBackend(&refusing);
    {
        CGClipboard clipboard;
        ASSERT_TRUE(clipboard.Open(nullptr));
        void* memory = clipboard.AllocMemory(3);
        refusing.set = false;
        EXPECT_FALSE(clipboard.CopyTo(7));
        std::memcpy(memory, "abc", 3); // still held, still ours
        refusing.empty = false;
        EXPECT_FALSE(clipboard.CopyTo(7));
        refusing.close = false;
        EXPECT_TRUE(clipboard.Close());
        refusing.open = false;
        EXPECT_FALSE(clipboard.Open(nullptr));
    }
    NGClipboard::SetBackend(nullptr);
    EXPECT_EQ(log.Count({"<E>", ":10531]", "Setting clipboard data failed: Last Error = 13"}), 1);
    EXPECT_EQ(log.Count({"<E>", ":10530]", "Emptying clipboard failed: Last Error = 13"}), 1);
    EXPECT_EQ(log.Count({"<E>", ":10529]", "Closing clipboard failed:Last Error = 13"}), 1);
    EXPECT_EQ(log.Count({"<E>", ":10528]", "Opening clipboard failed: Last Error = 13"}), 1);
}

} // namespace
