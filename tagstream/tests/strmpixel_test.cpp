// Pixel data through the stream: native data cut into frames, encapsulated
// fragments grouped by the basic offset table or repaired, the offset table
// written; and frames and fragments that fetch their bytes from the file,
// swap big-endian words, read ahead on worker threads and let the file go.
#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "platform/file.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace strmpixel_test {

using namespace NDcm;

// Low byte first, with bits above the sixteenth dropped: U16(0x7FE0) gives E0 7F.
std::string U16(unsigned v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; }
// The low word goes first, so U32(1010), which is 0x3F2, gives F2 03 00 00.
std::string U32(unsigned v) { return U16(v & 0xFFFF) + U16(v >> 16); }
// Group and element are each put in little endian on their own, not as one 32-bit number:
// (FFFE,E000) becomes FE FF 00 E0.
std::string Tag(unsigned group, unsigned elem) { return U16(group) + U16(elem); }
// The length field counts the content alone, so an item takes up its content plus 8 bytes. The
// offsets used in the tests below include those 8 bytes.
std::string Item(const std::string& bytes) {
    return Tag(0xFFFE, 0xE000) + U32(static_cast<unsigned>(bytes.size())) + bytes;
}

// A store without data gives an empty string, so a fetch that brought nothing shows up as a
// mismatch in the caller's comparison. The length is passed along because pixel bytes may be zero.
std::string Bytes(const CFileStore& store) {
    return store.GetData() ? std::string(reinterpret_cast<const char*>(store.GetData()), store.GetLength())
                           : std::string();
}

class PixelStream : public ::testing::Test {
protected:
    // Reads native pixel data of the length with the frame count (0: none)
    // from a disk file, in explicit little endian.
    bool ReadNative(unsigned length, int frames, CPixelData* pixels, int bitsAllocated = 16, bool nested = false) {
        std::string bytes(length, '\0');
        // Each byte follows from its offset, so a frame's first byte tells where it was read from.
        // With three frames in 1048576 bytes the last one starts at 2 * 349525 = 699050, and
        // 699050 * 7 modulo 256 is 166.
        for (unsigned i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7);
        const std::string path = m_dir / "native.raw";
        NTest::WriteFile(path, bytes);
        CSet set;
        // A zero argument leaves the element out of the set, which is not the same as an element
        // that holds 0. The frame count below is treated alike.
        if (bitsAllocated) set.InsertValue(tagBitsAllocated, static_cast<unsigned>(bitsAllocated));
        if (frames) set.InsertValue(CTag(0x0028, 0x0008), frames);
        CSequence parent;
        // With a parent sequence the set counts as a nested one, like the item of an icon image.
        if (nested) set.SetEncap(&parent);
        // The stream lives only until the helper returns, while the pixels go back to the caller.
        // Bytes fetched later must therefore come without this stream.
        CStrm strm(CStrm::modeRead);
        if (!strm.Open(CString::FromUtf8(path))) return false;
        strm.SetTransferSyntax(uidTSExplicitLittleEndian);
        const bool read = strm.ReadPixelData(pixels, length, EVR_OW, set);
        // Taken whether or not the read succeeded, so that a test can check how much of the
        // element was consumed.
        m_end = strm.GetPosition();
        return read;
    }
    // Reads encapsulated pixel data (table, fragments) with the frame count,
    // in a set that holds the extended offset table when one is given.
    bool ReadEncapsulated(const std::string& items, int frames, CPixelData* pixels, bool delimited = true,
                          const std::vector<unsigned long long>& extended = {},
                          const CGUID& syntax = uidTSJPEG8BitDefault) {
        // Each call overwrites the same file, so the bytes of earlier pixels have to be fetched
        // before the next call.
        const std::string path = m_dir / "encapsulated.raw";
        // The sequence delimiter closes the fragments. Without it the file simply ends after the
        // last one, which is the case of a truncated object.
        NTest::WriteFile(path, items + (delimited ? Tag(0xFFFE, 0xE0DD) + U32(0) : std::string()));
        CSet set;
        set.InsertValue(tagBitsAllocated, 8u);
        set.InsertValue(CTag(0x0028, 0x0008), frames);
        if (!extended.empty()) InsertExtendedOffsetTable(&set, extended);
        CStrm strm(CStrm::modeRead);
        if (!strm.Open(CString::FromUtf8(path))) return false;
        strm.SetTransferSyntax(syntax);
        // The undefined length 0xFFFFFFFF is what marks the pixel data as encapsulated; the reader
        // has to find the end from the items themselves.
        return strm.ReadPixelData(pixels, 0xFFFFFFFF, EVR_OB, set);
    }
    // The extended table sits in an element of its own, as 64-bit OV values, and not in the first
    // item of the pixel data. The tests for reading and for writing both use it.
    static void InsertExtendedOffsetTable(CSet* set, const std::vector<unsigned long long>& offsets) {
        RG<unsigned long long> entries;
        for (unsigned long long o : offsets) entries.Add(o);
        CValue table(EVR_OV);
        table.Set(entries);
        set->InsertValueImpl(CTag(0x7FE0, 0x0001), &table);
    }

    // The directory must be declared before the log: the log's path is built from it, and members
    // are destroyed in reverse order, so the log goes first.
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    // Where the stream stood after the latest ReadNative.
    ULONGLONG m_end = 0;
};

TEST_F(PixelStream, NativeDataCutIntoFrames) {
    // 1048576 bytes divide evenly by 4. Divided by 3 or 5 they leave one byte, which is accepted
    // as padding. Divided by 7 they leave 4 bytes, too many for a pad, so the declared count is
    // dropped with a warning and one frame holds everything. Without a declared count there is one
    // frame and no warning.
    const struct {
        int declared;
        int frames;
        unsigned frameLength;
        int warning;
    } cases[] = {
        {4, 4, 262144, 0}, {3, 3, 349525, 0}, {5, 5, 209715, 0}, {7, 1, 1048576, 10352}, {0, 1, 1048576, 0},
    };
    for (const auto& c : cases) {
        CPixelData pixels;
        // The log grows over all cases, so only the difference counts.
        const int before = static_cast<int>(m_log.Logged(10352).size());
        ASSERT_TRUE(ReadNative(1048576, c.declared, &pixels)) << c.declared;
        // Stops the test on a wrong count, because the next line uses the expected count as an
        // index.
        ASSERT_EQ(pixels.GetFrameCount(), c.frames) << c.declared;
        EXPECT_EQ(pixels.GetFrame(c.frames - 1).GetLength(), c.frameLength) << c.declared;
        // Three frames cover 3 * 349525 = 1048575 bytes, yet the stream must stand at 1048576, or
        // the next element would be read from one byte too early.
        EXPECT_EQ(m_end, 1048576u) << c.declared; // a pad byte is passed over
        EXPECT_EQ(static_cast<int>(m_log.Logged(10352).size()) - before, c.warning ? 1 : 0) << c.declared;
        // The bytes stay in the file until asked for, and come from the right place.
        EXPECT_FALSE(pixels.GetFrame(0).GetFragment(0).IsInMemory());
        const std::string last = Bytes(pixels.GetFrame(c.frames - 1).GetLittleEndianFileStore(true));
        ASSERT_EQ(last.size(), c.frameLength);
        // Both sides are cut to an unsigned byte, since char may be signed and the product runs
        // far beyond 255.
        EXPECT_EQ(static_cast<unsigned char>(last[0]), static_cast<unsigned char>((c.frames - 1) * c.frameLength * 7));
    }
    // Without Bits Allocated the bytes are read as the VR says, with the error.
    CPixelData top, icon;
    EXPECT_TRUE(ReadNative(64, 0, &top, 0));
    EXPECT_EQ(m_log.Logged(12872).size(), 1u);
    // 64 bytes would divide evenly into the two declared frames, so it is the nesting alone that
    // leads to one frame. The count of 12872 stays at 1 after this call: the nested set adds no
    // error.
    EXPECT_TRUE(ReadNative(64, 2, &icon, 0, true));
    EXPECT_EQ(icon.GetFrameCount(), 1); // nested sets have one frame
    EXPECT_EQ(m_log.Logged(12872).size(), 1u);
}

TEST_F(PixelStream, FragmentsGroupedIntoFrames) {
    // With their 8-byte headers the items take 600, 400 and 108 bytes. Counted from the end of the
    // table item, the fragments therefore start at 0, 600 and 1000, and the data ends at 1108.
    const std::string a(600 - 8, 'a'), b(400 - 8, 'b'), c(100, 'c');
    // An empty list still gives an item, of length zero: an empty table is present in the stream,
    // not left out.
    const auto table = [](std::initializer_list<unsigned> offsets) {
        std::string entries;
        for (unsigned o : offsets) entries += U32(o);
        return Item(entries);
    };
    const std::string fragments = Item(a) + Item(b) + Item(c);
    // JPEG codestreams begin with a start of image, JPEG 2000 ones with SOC and SIZ.
    const std::string jpeg = Item("\xFF\xD8\xFF\xE0" + a.substr(4)) + Item(b) + Item("\xFF\x4F\xFF\x51" + c.substr(4));
    const CGUID mpeg4(L"1.2.840.10008.1.2.4.102");
    // Offsets {0, 1000} put a and b into the first frame and c into the second. 700 lies inside b,
    // which starts at 600, so that table is refused; with three fragments for three declared
    // frames, one fragment each is the way out. With two declared frames and nothing else to go
    // by, the read fails. 5000 lies past the end at 1108 and is ignored with a message. In the
    // jpeg items the first and third fragments begin a codestream, which gives {2, 1} without a
    // table.
    const struct {
        const char* name;
        std::string items;
        int declared;
        // An empty list means that the read is expected to fail and leave no frames.
        std::vector<int> fragmentsPerFrame;
        // The id of the message expected exactly once; 0 leaves the log unchecked.
        int logged;
        std::vector<unsigned long long> extended;
        // A reference, so the syntax has to outlive the array. That is why mpeg4 is a named
        // variable and not a temporary inside the table.
        const CGUID& syntax;
    } cases[] = {
        {"table", table({0, 1000}) + fragments, 2, {2, 1}, 0, {}, uidTSJPEG8BitDefault},
        {"empty table, one frame each", table({}) + fragments, 3, {1, 1, 1}, 0, {}, uidTSJPEG8BitDefault},
        {"empty table, one frame", table({}) + fragments, 1, {3}, 0, {}, uidTSJPEG8BitDefault},
        {"empty table, no fit", table({}) + fragments, 2, {}, 10347, {}, uidTSJPEG8BitDefault},
        {"entry inside a fragment", table({0, 700}) + fragments, 3, {1, 1, 1}, 10344, {}, uidTSJPEG8BitDefault},
        {"entries beyond the frames",
         table({0, 600, 1000, 5000}) + fragments,
         3,
         {1, 1, 1},
         10345,
         {},
         uidTSJPEG8BitDefault},
        // A first entry past the first fragment would leave that fragment in no frame.
        {"first entry past the first fragment", table({600, 1000}) + fragments, 2, {}, 10344, {}, uidTSJPEG8BitDefault},
        {"extended table", table({}) + fragments, 2, {2, 1}, 0, {0, 1000}, uidTSJPEG8BitDefault},
        {"extended table beside a wrong basic one",
         table({0, 700}) + fragments,
         3,
         {1, 1, 1},
         0,
         {0, 600, 1000},
         uidTSJPEG8BitDefault},
        {"extended table that does not fit", table({}) + fragments, 3, {1, 1, 1}, 10346, {0, 10}, uidTSJPEG8BitDefault},
        {"codestream starts", table({}) + jpeg, 2, {2, 1}, 0, {}, uidTSJPEG8BitDefault},
        {"codestream starts beside a wrong table", table({0, 700}) + jpeg, 2, {2, 1}, 10344, {}, uidTSJPEG8BitDefault},
        {"video is one stream", table({}) + fragments, 3, {3}, 0, {}, mpeg4},
    };
    for (const auto& k : cases) {
        CPixelData pixels;
        const std::size_t before = k.logged ? m_log.Logged(k.logged).size() : 0;
        const bool read = ReadEncapsulated(k.items, k.declared, &pixels, true, k.extended, k.syntax);
        EXPECT_EQ(read, !k.fragmentsPerFrame.empty()) << k.name;
        // Stops here on a mismatch, because the loop below indexes the expected list by the frame
        // number.
        ASSERT_EQ(pixels.GetFrameCount(), static_cast<int>(k.fragmentsPerFrame.size())) << k.name;
        for (int f = 0; f < pixels.GetFrameCount(); ++f)
            EXPECT_EQ(pixels.GetFrame(f).GetFragmentCount(), k.fragmentsPerFrame[static_cast<std::size_t>(f)])
                << k.name;
        if (k.logged) {
            EXPECT_EQ(m_log.Logged(k.logged).size(), before + 1) << k.name;
        }
    }
    CPixelData open;
    // The missing delimiter is reported but does not fail the read, and the last fragment keeps
    // its full length.
    EXPECT_TRUE(ReadEncapsulated(table({}) + Item(c), 1, &open, false));
    EXPECT_EQ(m_log.Logged(10349).size(), 1u);
    EXPECT_EQ(Bytes(open.GetFrame(0).GetLittleEndianFileStore(true)), c);
}

TEST_F(PixelStream, WritesTheOffsetTable) {
    std::vector<std::unique_ptr<CFrame>> frames;
    frames.push_back(std::make_unique<CFrame>());
    // An odd length, so the fragment is padded to 1002 bytes when written; the second one is even
    // and stays as it is.
    frames.back()->AddFragment(CFragment(std::vector<BYTE>(1001, 1)));
    frames.push_back(std::make_unique<CFrame>());
    frames.back()->AddFragment(CFragment(std::vector<BYTE>(2000, 2)));
    CPixelData pixels;
    pixels.SetFrames(&frames, uidTSJPEG8BitDefault);
    // The table item with two 4-byte entries takes 16 bytes, then come two fragments with their
    // headers and the 8-byte delimiter, 3042 in all. The 12 bytes of the element's own head are
    // not part of it.
    EXPECT_EQ(pixels.GetStrmLength(), 16u + 8 + 1002 + 8 + 2000 + 8);

    auto file = std::make_shared<CMemFile2>();
    CStrm strm(CStrm::modeWrite, file);
    strm.SetTransferSyntax(uidTSJPEG8BitDefault);
    strm.WritePixelDataX(pixels);
    const std::string bytes(reinterpret_cast<const char*>(file->GetData()),
                            static_cast<std::size_t>(file->GetLength()));
    // Explicit VR form for OB: tag, VR, two reserved bytes and a 32-bit length, here undefined.
    // This makes 12 bytes, the base of the positions below.
    const std::string head = Tag(0x7FE0, 0x0010) + "OB" + std::string(2, '\0') + U32(0xFFFFFFFF);
    EXPECT_EQ(bytes.substr(0, 12), head);
    // The second entry is 8 + 1002 = 1010: offsets count from the first fragment's item and
    // include its header and its pad byte.
    EXPECT_EQ(bytes.substr(12, 16), Tag(0xFFFE, 0xE000) + U32(8) + U32(0) + U32(1010));
    EXPECT_EQ(bytes.substr(28, 8), Tag(0xFFFE, 0xE000) + U32(1002));
    EXPECT_EQ(bytes.substr(bytes.size() - 8), Tag(0xFFFE, 0xE0DD) + U32(0));
    EXPECT_EQ(bytes.size(), 12 + pixels.GetStrmLength());

    // Beside an extended offset table, and for video, the basic table stays
    // empty; the lengths computed in advance say so too.
    const CGUID mpeg4(L"1.2.840.10008.1.2.4.102");
    for (const CGUID* syntax : {&uidTSJPEG8BitDefault, &mpeg4}) {
        CSet set;
        // Only the JPEG round has an extended table; in the video round it is the syntax alone
        // that keeps the basic table empty.
        if (*syntax == uidTSJPEG8BitDefault) InsertExtendedOffsetTable(&set, {0, 1010});
        auto copy = std::make_unique<CPixelData>();
        // The set takes ownership of its pixel data, and the original frames are needed again
        // further down, so each round gets a copy.
        copy->Copy(pixels);
        copy->SetTransferSyntax(*syntax);
        set.InsertPixelData(std::move(copy));
        auto withTable = std::make_shared<CMemFile2>();
        CStrm writer(CStrm::modeWrite, withTable);
        writer.SetTransferSyntax(*syntax);
        ASSERT_TRUE(writer.WriteSet(set));
        const std::string written(reinterpret_cast<const char*>(withTable->GetData()),
                                  static_cast<std::size_t>(withTable->GetLength()));
        // Looked up instead of assumed at the start, because the extended table has a lower tag
        // and is written before the pixel data.
        const std::size_t at = written.find(head);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(written.substr(at + 12, 16), Tag(0xFFFE, 0xE000) + U32(0) + Tag(0xFFFE, 0xE000) + U32(1002));
        EXPECT_EQ(writer.CalculateSetLength(set), written.size());
    }

    // Frames written one by one get their table filled afterwards.
    auto later = std::make_shared<CMemFile2>();
    CStrm one(CStrm::modeWrite, later);
    one.SetTransferSyntax(uidTSJPEG8BitDefault);
    one.WritePixelDataCompressedHeadX();
    // The position of the table item has to be noted before the placeholder is written, since the
    // fill goes back to it.
    const ULONGLONG table = one.GetPosition();
    // The number of entries must be known here: the space is reserved now and the frames follow
    // directly behind it.
    one.WriteEmptyBasicOffsetTableX(2);
    RG<ULONGLONG> starts;
    for (int i = 0; i < 2; ++i) {
        // These are positions in the stream, 28 and 1038 here, while the finished table holds 0
        // and 1010. The fill makes them relative to the first frame.
        starts.Add(one.GetPosition());
        pixels.GetFrame(i).WriteCompressedToX(&one, true, true);
    }
    // The tail is written next and must land behind the frames, so the fill has to leave the
    // stream at its end again.
    one.FillEmptyBasicOffsetTableX(table, starts);
    one.WritePixelDataCompressedTailX();
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(later->GetData()), static_cast<std::size_t>(later->GetLength())),
        bytes);
}

TEST_F(PixelStream, FramesAndFragments) {
    CFrame two;
    two.AddFragment(CFragment(std::vector<BYTE>{1, 2, 3}));
    two.AddFragment(CFragment(std::vector<BYTE>{4, 5, 6, 7, 8}));
    EXPECT_EQ(two.GetLength(), 8u);
    // The bytes of both fragments come back joined in the order they were added.
    EXPECT_EQ(Bytes(two.GetLittleEndianFileStore(false)), std::string("\1\2\3\4\5\6\7\x08", 8));

    // Big-endian OW words come back swapped, OB bytes as they are.
    const std::string path = m_dir / "big.raw";
    NTest::WriteFile(path, std::string("\1\2\3\4", 4));
    CStrm strm(CStrm::modeRead);
    ASSERT_TRUE(strm.Open(CString::FromUtf8(path)));
    strm.SetTransferSyntax(uidTSExplicitBigEndian);
    CFragment words, bytes;
    ASSERT_TRUE(words.ReadFrom(&strm, 4, EVR_OW, true));
    // Back to the start, so that both fragments describe the same four bytes and differ only in
    // VR.
    strm.Seek(0, CFile::begin);
    ASSERT_TRUE(bytes.ReadFrom(&strm, 4, EVR_OB, false));
    EXPECT_EQ(Bytes(words.GetLittleEndianFileStore(false)), std::string("\2\1\4\3", 4));
    EXPECT_EQ(Bytes(bytes.GetLittleEndianFileStore(false)), std::string("\1\2\3\4", 4));

    CFrame inFile;
    // The frame receives its own copy of words or shares its data; either way the swap belongs to
    // the fragment and shows through the frame.
    inFile.AddFragment(words);
    CFile handle;
    two.PrefetchData(&handle); // several fragments: nothing
    EXPECT_FALSE(handle.IsOpen());
    inFile.PrefetchData(&handle);
    EXPECT_TRUE(handle.IsOpen());
    EXPECT_EQ(Bytes(inFile.GetLittleEndianFileStore(true)), std::string("\2\1\4\3", 4));
    // Without a handle (as an image fetches a frame ahead) the fragment opens one of its own.
    CFrame ownHandle;
    ownHandle.AddFragment(bytes);
    ownHandle.PrefetchData(nullptr);
    EXPECT_EQ(Bytes(ownHandle.GetLittleEndianFileStore(true)), std::string("\1\2\3\4", 4));
    // Once released, the frame no longer needs its file.
    inFile.ReleaseFileLock();
    // The released bytes are held after the swap. Swapping them again on the last fetch would give
    // 1 2 3 4.
    EXPECT_TRUE(inFile.GetFragment(0).IsInMemory());
    CFile::Remove(CString::FromUtf8(path));
    EXPECT_EQ(Bytes(inFile.GetLittleEndianFileStore(true)), std::string("\2\1\4\3", 4));

    std::vector<std::unique_ptr<CFrame>> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(std::make_unique<CFrame>(CFileStore::CreateMemory(512 * 512 * 2), true));
    CPixelData native;
    native.SetFrames(&frames, uidTSExplicitLittleEndian);
    // SetFrames takes the frames over and leaves the caller's vector empty.
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(native.GetLength(), 3u * 524288u);
}

// A step given with a read-ahead runs on the reading thread with all the
// bytes before they can be taken; words that must be swapped first, and
// bytes already in memory, get none.
TEST_F(PixelStream, AStepAfterTheReadAheadRunsBeforeTheBytesCanBeTaken) {
    CPixelData pixels;
    ASSERT_TRUE(ReadNative(4 * 4096, 4, &pixels));
    std::string seen; // the reading thread's, looked at only once the bytes are taken
    std::thread::id reader;
    // The step captures local variables by reference, so they must stay alive until it has run.
    // Taking the bytes below waits for that.
    pixels.GetFrame(1).PrefetchData(nullptr, [&](const CFileStore& bytes) {
        seen = Bytes(bytes);
        reader = std::this_thread::get_id();
    });
    // This call is the point of synchronization: before it returns, the reading thread may still
    // be writing to seen and reader.
    const std::string taken = Bytes(pixels.GetFrame(1).GetLittleEndianFileStore(true));
    ASSERT_EQ(taken.size(), 4096u);
    EXPECT_TRUE(seen == taken);
    // A default thread id belongs to no thread, so this shows that the step ran at all, and the
    // next line that it ran elsewhere.
    EXPECT_NE(reader, std::thread::id());
    EXPECT_NE(reader, std::this_thread::get_id());

    int steps = 0;
    const std::string path = m_dir / "big.raw";
    NTest::WriteFile(path, std::string("\1\2\3\4", 4));
    CStrm strm(CStrm::modeRead);
    ASSERT_TRUE(strm.Open(CString::FromUtf8(path)));
    strm.SetTransferSyntax(uidTSExplicitBigEndian);
    CFragment words;
    ASSERT_TRUE(words.ReadFrom(&strm, 4, EVR_OW, true));
    CFrame swapped;
    swapped.AddFragment(words);
    swapped.PrefetchData(nullptr, [&](const CFileStore&) { ++steps; });
    EXPECT_EQ(Bytes(swapped.GetLittleEndianFileStore(true)), std::string("\2\1\4\3", 4));
    CFrame memory(CFileStore::CreateMemory(8), true);
    memory.PrefetchData(nullptr, [&](const CFileStore&) { ++steps; });
    EXPECT_EQ(memory.GetLittleEndianFileStore(true).GetLength(), 8u);
    // Checked after the bytes of both frames were taken, when a step would already have run.
    EXPECT_EQ(steps, 0);
}

// Several threads read ahead and read the frames of one file at once.
TEST_F(PixelStream, ReadAheadFromSeveralThreads) {
    CPixelData pixels;
    ASSERT_TRUE(ReadNative(64 * 4096, 64, &pixels));
    CFile handle;
    // The even frames are read ahead through one shared handle, the odd ones not at all. Of the
    // four readers below, 0 and 2 meet frames read ahead, while 1 and 3 fetch theirs on demand.
    for (int i = 0; i < pixels.GetFrameCount(); i += 2) pixels.GetFrame(i).PrefetchData(&handle);
    std::vector<std::thread> readers;
    // Sized in advance, so the threads write to separate elements and the vector never reallocates
    // under them; no lock is needed.
    std::vector<std::string> seen(static_cast<std::size_t>(pixels.GetFrameCount()));
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (int i = t; i < pixels.GetFrameCount(); i += 4)
                seen[static_cast<std::size_t>(i)] = Bytes(pixels.GetFrame(i).GetLittleEndianFileStore(true));
        });
    // The results may be looked at only after all readers are done.
    for (std::thread& r : readers) r.join();
    for (int i = 0; i < pixels.GetFrameCount(); ++i) {
        ASSERT_EQ(seen[static_cast<std::size_t>(i)].size(), 4096u);
        EXPECT_EQ(static_cast<unsigned char>(seen[static_cast<std::size_t>(i)][0]),
                  static_cast<unsigned char>(i * 4096 * 7))
            << i;
    }
}

} // namespace strmpixel_test
