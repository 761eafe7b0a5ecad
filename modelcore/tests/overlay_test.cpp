// Overlay planes of images: standalone planes merged per frame against
// pydicom's overlay_array, embedded planes split per frame, the plane
// accessors, and removing overlays from frames and images.
#include "filetest.h"
#include "modelcore/frame.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/overlay.h"
#include "modeltest.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "testsupport/filestorebytes.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

// Named: the unity build joins the tests' anonymous namespaces.
namespace overlay_test {

using NTest::Bytes;

// Builds images with group 60xx overlay planes, in memory or through dcmodify, and compares the
// unpacked planes, one byte of 0 or 1 per pixel, with pydicom's reading or with bits worked out by
// hand. AddPlane writes a plane's description and, when bits are given, its data; without bits the
// test then sets the bit position to a pixel bit above the stored ones, which makes the plane
// embedded. MakeImage marks a different row per frame in bit 15, so a mixed-up frame shows. Peer
// tests pass files through a temporary directory, because pydicom runs as its own process.
NDcm::CTag In(unsigned short group, unsigned short element) { return NDcm::CTag(group, element); }

// A plane of rows x columns at the origin (1-based, as stored) with its bits.
void AddPlane(CDImage* image, unsigned short group, int rows, int columns, const wchar_t* origin,
              const std::string& bits) {
    // Rows come before columns, here and in the origin text: 3\6 means row 3, column 6, which the
    // plane later reports as left 5, top 2.
    image->InsertValue(In(group, 0x0010), rows);
    image->InsertValue(In(group, 0x0011), columns);
    image->InsertValue(In(group, 0x0040), L"G");
    image->InsertValue(In(group, 0x0050), CString(origin));
    image->InsertValue(In(group, 0x0100), 1);
    image->InsertValue(In(group, 0x0102), 0);
    // With no bits the data element stays out, and the bit position of 0 set above is only
    // provisional: a test that wants an embedded plane must overwrite it afterwards.
    if (!bits.empty())
        image->GetSet()->InsertValue(In(group, 0x3000),
                                     std::make_unique<NDcm::COther>(static_cast<unsigned>(bits.size()),
                                                                    reinterpret_cast<const BYTE*>(bits.data())));
}

// An 8 x 6 image of one or more 16-bit frames, each sample the given word.
std::unique_ptr<CDImage> MakeImage(int frames, WORD sample) {
    auto image = NTest::MakeImage(L"1.2.3.4.5", L"1.2.3.4");
    CDMetaPixelData meta;
    // Width first: 8 columns by 6 rows. Twelve stored bits ending at bit 11 leave bits 12 to 15
    // free to carry an embedded overlay.
    meta.m_size = CSize(8, 6);
    meta.m_nSamplesPerPixel = 1;
    meta.m_nBitsAllocated = 16;
    meta.m_nBitsStored = 12;
    meta.m_nHighBit = 11;
    RG<CFileStore> stores;
    for (int f = 0; f < frames; ++f) {
        CFileStore store = CFileStore::CreateMemory(8 * 6 * 2);
        for (int i = 0; i < 8 * 6; ++i) {
            // Bit 15 set in frame f on row f only.
            const WORD word = static_cast<WORD>(sample | (i / 8 == f ? 0x8000 : 0));
            // Low byte first, to match the little-endian transfer syntax given below. The sample
            // 0x0123 becomes 0x8123 on the marked row and is stored as 23 81. A frame index above
            // 5 would mark no row, since a frame has six.
            store.GetData()[2 * i] = static_cast<BYTE>(word);
            store.GetData()[2 * i + 1] = static_cast<BYTE>(word >> 8);
        }
        stores.Add(store);
    }
    image->SetEncodedPixelData(meta, stores, NDcm::uidTSExplicitLittleEndian);
    return image;
}

TEST(Overlays, StandalonePlanesMergeLikePydicomsOverlayArrays) {
    auto image = MakeImage(1, 0);
    // 6000: 4 x 8 at the corner; 6002: 3 x 3 at row 3, column 6, reaching
    // over the image's right edge and over the first plane.
    AddPlane(image.get(), 0x6000, 4, 8, L"1\\1", std::string("\x81\x42\x24\x18", 4));
    // Bits run on across rows without padding, lowest bit first: 0xFF fills rows 0 and 1 and two
    // pixels of row 2, and 0x01 is the ninth pixel. Counted from zero the plane lies on rows 2 to
    // 4, so it shares rows 2 and 3 with group 6000 and the merge has to OR the two.
    AddPlane(image.get(), 0x6002, 3, 3, L"3\\6", std::string("\xFF\x01", 2));
    image->InsertValue(NDcm::tagSOPClassUID, CGUID(L"1.2.840.10008.5.1.4.1.1.7"));
    NTest::CTempDir dir;
    ASSERT_TRUE(NTest::WritePart10(*image->GetSet(), dir / "overlays.dcm"));
    // The script turns the 1-based origins into offsets and cuts planes at the image's lower and
    // right edges, as numpy refuses to OR slices of unequal shape.
    const std::string script = "import sys, numpy, pydicom\n"
                               "ds = pydicom.dcmread(sys.argv[1])\n"
                               "plane = numpy.zeros((ds.Rows, ds.Columns), numpy.uint8)\n"
                               "for g in (0x6000, 0x6002):\n"
                               "    a = ds.overlay_array(g)\n"
                               "    top, left = (v - 1 for v in ds[g, 0x0050].value)\n"
                               "    h = min(a.shape[0], ds.Rows - top); w = min(a.shape[1], ds.Columns - left)\n"
                               "    plane[top:top + h, left:left + w] |= a[:h, :w]\n"
                               "open(sys.argv[2], 'wb').write(plane.tobytes())\n";
    NTest::WriteFile(dir / "merge.py", script);
    // The slash binds tighter than the plus, so paths are joined before the command is put
    // together. The redirection rides along in the last path text; the shell splits it off again,
    // and the output file is plain plane.raw.
    ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + dir / "merge.py" + " " + dir / "overlays.dcm" + " " +
                         dir / "plane.raw 2>&1"),
              0);
    CDImage read{CString::FromUtf8(dir / "overlays.dcm")};
    ASSERT_EQ(read.GetOverlayCount(), 2);
    // Left, top, right, bottom, with the last two exclusive: columns 5 to 7 and rows 2 to 4.
    EXPECT_EQ(read.GetOverlay(1)->GetRect(), CRect(5, 2, 8, 5));
    const CDFrame& frame = read.GetFrame(0);
    EXPECT_EQ(frame.GetOverlayCount(), 2);
    const std::string expected = NTest::ReadFile(dir / "plane.raw");
    EXPECT_EQ(Bytes(frame.GetOverlayData()), expected);
    EXPECT_EQ(frame.GetOverlayData().GetData(), frame.GetOverlayData().GetData()) << "made once";
}

TEST(Overlays, GroupsThatHoldOrLackPlanes) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    struct SCase {
        const char* what;
        unsigned short group;
        int rows, columns;
        const wchar_t* origin;
        std::string bits;
        int planes;
    };
    const SCase cases[] = {
        // 4 x 4 bits in each of the 5 frames take 10 bytes.
        {"last group", 0x601E, 4, 4, L"1\\1", std::string(10, '\xFF'), 1},
        {"group past the last", 0x6020, 4, 4, L"1\\1", std::string(10, '\xFF'), 0},
        {"short data", 0x6000, 4, 4, L"1\\1", std::string(9, '\xFF'), 0},
        {"embedded away from the corner", 0x6000, 6, 8, L"10\\10", "", 0},
        {"embedded", 0x6000, 6, 8, L"1\\1", "", 5},
        {"origin below 1 reads as the corner", 0x6000, 2, 8, L"0\\5", std::string(10, '\x0F'), 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = MakeImage(5, 0x0123);
        image->InsertValue(In(0x0028, 0x0008), 5);
        AddPlane(image.get(), c.group, c.rows, c.columns, c.origin, c.bits);
        // Replaces the 0 from AddPlane with bit 15, the one MakeImage sets on one row per frame.
        if (c.bits.empty()) image->InsertValue(In(c.group, 0x0102), 15);
        // HasOverlays has to be true even where no plane can be built, as with short data or an
        // embedded plane away from the corner. Code that needs usable planes must ask for the
        // count instead.
        EXPECT_EQ(image->HasOverlays(), c.group != 0x6020);
        EXPECT_EQ(image->GetOverlayCount(), c.planes);
        // For the origin 0\5 both coordinates fall back to 0, not just the row that is out of
        // range.
        if (c.planes == 1) {
            EXPECT_EQ(image->GetOverlay(0)->GetRect().TopLeft(), CPoint(0, 0));
        }
    }
    // Three of the cases yield no plane, yet just one message with this number is expected over
    // the whole loop.
    EXPECT_EQ(NTest::LoggedIn(dir / "log.txt", 13529).size(), 1u);
}

TEST(Overlays, EmbeddedPlanesGiveEachFrameItsOwnBits) {
    auto image = MakeImage(5, 0x0123);
    image->InsertValue(In(0x0028, 0x0008), 5);
    AddPlane(image.get(), 0x6000, 6, 8, L"1\\1", "");
    image->InsertValue(In(0x6000, 0x0102), 15);
    ASSERT_EQ(image->GetOverlayCount(), 5);
    for (int f = 0; f < 5; ++f) {
        std::string expected(8 * 6, '\0');
        // Frame f carries its marker on row f, which starts at byte 8 * f; frame 2 has ones at
        // bytes 16 to 23 and zeros elsewhere.
        std::memset(&expected[8 * f], 1, 8);
        EXPECT_EQ(Bytes(image->GetFrame(f).GetOverlayData()), expected) << f;
    }
}

TEST(Overlays, PlaneAccessorsAndCopies) {
    auto image = MakeImage(6, 0);
    image->InsertValue(In(0x0028, 0x0008), 6);
    // Three frames of 10 x 10 from image frame 3 (1-based) on.
    AddPlane(image.get(), 0x6000, 10, 10, L"101\\101", std::string(39, '\xFF'));
    // Three frames of 100 bits take 300 bits, so the 39 bytes are enough (38 would do). Stored
    // frame numbers start at 1 while RefersFrame counts from 0: start 3 and length 3 give frames
    // 2, 3 and 4.
    image->InsertValue(In(0x6000, 0x0015), 3);
    image->InsertValue(In(0x6000, 0x0051), 3);
    ref_ptr<CDOverlay> plane(new CDOverlay(image.get()));
    // The argument is the index of the repeating group, not its number: 0 means 6000.
    ASSERT_TRUE(plane->ReadFromRepeatingGroup(0));
    EXPECT_EQ(plane->GetRect(), CRect(100, 100, 110, 110));
    for (int frame = 0; frame < 7; ++frame) EXPECT_EQ(plane->RefersFrame(frame), frame >= 2 && frame <= 4) << frame;
    // Only the lower-right 5 x 5 of a buffer over (95, 95) - (105, 105).
    std::string buffer(100, '\0');
    // The plane begins at (100, 100), five pixels into the buffer both ways, so x and y from 5 to
    // 9 receive ones and the rest keeps its zeros. The last argument is the image's frame, here
    // the first one the plane refers to.
    plane->CopyDataTo(reinterpret_cast<BYTE*>(buffer.data()), CRect(95, 95, 105, 105), 2);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(buffer[y * 10 + x], x >= 5 && y >= 5 ? 1 : 0) << x << "," << y;
    // A copy has the description and no bits.
    CDOverlay copy(image.get());
    copy.CopyMetaData(*plane);
    EXPECT_EQ(copy.GetRect(), plane->GetRect());
    EXPECT_TRUE(copy.RefersFrame(3));
    EXPECT_EQ(copy.GetData(3), nullptr);
    EXPECT_NE(plane->GetData(3), nullptr);
    copy.SetRect(CRect(10, 20, 110, 70));
    EXPECT_EQ(copy.GetRect(), CRect(10, 20, 110, 70));
    std::wostringstream text;
    // The text mixes two ways of counting: the first frame is the zero-based 2, while the origin
    // is the 1-based 101 as stored.
    text << *plane;
    EXPECT_EQ(text.str(), L"standalone type = G first frame = 2 #frames = 3 origin = (101,101) size = (10,10)");
}

TEST(Overlays, RemovedFromFramesAndImages) {
    auto image = MakeImage(1, 0);
    AddPlane(image.get(), 0x6000, 2, 8, L"1\\1", std::string(2, '\xFF'));
    AddPlane(image.get(), 0x6002, 2, 8, L"1\\1", std::string(2, '\x01'));
    // An odd group and the very last group of the 60xx range, neither of them a plane. Removal
    // from the image has to clear these too, which the loop over the data set below checks.
    image->InsertValue(In(0x6001, 0x0010), L"PRIVATE");
    image->InsertValue(In(0x60FF, 0x0010), L"LAST");
    CDFrame& frame = image->GetFrame(0);
    EXPECT_EQ(frame.GetOverlayCount(), 2);
    // Only the frame loses its overlays here. The image must still report both planes, since its
    // data set is left alone until RemoveAllOverlays.
    frame.RemoveOverlays();
    EXPECT_EQ(frame.GetOverlayCount(), 0);
    EXPECT_TRUE(Bytes(frame.GetOverlayData()).empty());
    EXPECT_EQ(image->GetOverlayCount(), 2);

    image->RemoveAllOverlays();
    EXPECT_FALSE(image->HasOverlays());
    EXPECT_EQ(image->GetOverlayCount(), 0);
    for (const auto& element : *image->GetSet())
        EXPECT_FALSE(element.GetTag().GetGroup() >= 0x6000 && element.GetTag().GetGroup() <= 0x60FF)
            << element.GetTag().ToString().ToUtf8();
    EXPECT_EQ(image->GetFrame(0).GetOverlayCount(), 0);
}

const std::string kOverlayPeer = std::string(LV_PYDICOM_PYTHON) + " " + LV_OVERLAY_PEER;

std::string RandomBytes(std::size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    unsigned state = seed;
    for (char& b : bytes) {
        // Unsigned arithmetic wraps by definition, so a seed gives the same bytes on every run.
        // The byte is taken from bit 16 up because the low bits of such a generator repeat after
        // short periods.
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 16);
    }
    return bytes;
}

std::string GreyLines(int columns, int rows, int frames) {
    // The pixel data passed along with these lines must hold 2 * columns * rows * frames bytes.
    // Bits 12 to 15 lie above the high bit 11 and are free for an overlay.
    return "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0008) IS [" + std::to_string(frames) +
           "]\n(0028,0010) US " + std::to_string(rows) + "\n(0028,0011) US " + std::to_string(columns) +
           "\n(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n(0028,0103) US 0\n";
}

// dcmodify's arguments that insert group 6000 of rows x columns at 1\1.
std::string OverlayArguments(int rows, int columns, const std::string& more) {
    // The single quotes keep the shell from interpreting the parentheses and the backslash. The
    // bit position is missing on purpose of the split: the caller adds it in more, then appends
    // the file's path after the trailing space.
    return "dcmodify -nb -i '(6000,0010)=" + std::to_string(rows) + "' -i '(6000,0011)=" + std::to_string(columns) +
           "' -i '(6000,0040)=G' -i '(6000,0050)=1\\1' -i '(6000,0100)=1' " + more;
}

// The planes of the files that dcmodify gives overlays: standalone bits
// read as pydicom's overlay_array reads them, a row stride where the data
// have one, several frames, and bits embedded in the pixel data.
TEST(Overlays, DcmodifyPlanesSetThePixelsOfPydicomsOverlayArrays) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    struct SCase {
        const char* name;
        int columns, rows, frames; // of the image
        int overlayFrames; // 0: no Number of Frames in Overlay
        std::size_t bytes; // of Overlay Data; 0 for an embedded plane
        int peerWidth; // the columns the peer reads a strided plane with
        int planes; // the image's planes afterwards
    };
    // A plane of 512 x 512 bits takes 32768 bytes. With 65 bytes a row it takes 512 * 65 = 33280,
    // and 65 bytes are 520 columns, the width the peer is told.
    const SCase cases[] = {
        {"standalone", 512, 512, 1, 0, 32768, 0, 1},
        {"65-byte rows", 512, 512, 1, 0, 33280, 520, 1},
        {"three frames", 64, 48, 3, 3, 3 * 64 * 48 / 8, 0, 1},
        {"embedded", 40, 30, 2, 0, 0, 0, 2},
        // A value of odd length cannot be stored: two bytes short in a file.
        {"two bytes short", 512, 512, 1, 0, 32766, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("ov") + std::to_string(&c - cases);
        const std::string path = NTest::Dump2dcm(dir, name, GreyLines(c.columns, c.rows, c.frames),
                                                 RandomBytes(std::size_t(2) * c.columns * c.rows * c.frames, 7));
        ASSERT_FALSE(path.empty());
        std::string more;
        if (c.overlayFrames) more += "-i '(6000,0015)=" + std::to_string(c.overlayFrames) + "' -i '(6000,0051)=1' ";
        if (c.bytes) {
            NTest::WriteFile(dir / "bits.raw", RandomBytes(c.bytes, 11));
            more += "-i '(6000,0102)=0' -if '(6000,3000)=" + dir / "bits.raw" + "' ";
        } else {
            // Bit 13 is outside the 12 stored bits, and the random samples fill all 16, so the
            // embedded plane has a random pattern as well.
            more += "-i '(6000,0102)=13' ";
        }
        // The plane covers the image; a strided plane is as wide as the image.
        ASSERT_EQ(NTest::Run(OverlayArguments(c.rows, c.columns, more) + "'" + path + "' 2>&1"), 0);

        CDImage image{CString::FromUtf8(path)};
        ASSERT_EQ(image.GetOverlayCount(), c.planes);
        if (c.planes == 0) continue;
        std::string peer = dir / "peer.raw";
        if (c.bytes && c.peerWidth) {
            // The same bits read as rows of the stride's width, cut to the plane's.
            const std::string wide = dir / "wide.dcm";
            // Works on a copy, so the file our reader opened keeps its 512 columns. In the copy
            // 520 columns make pydicom step 65 bytes per row, and the column count passed to the
            // peer cuts the padding off again.
            ASSERT_EQ(NTest::Run("cp '" + path + "' " + wide + " && dcmodify -nb -m '(6000,0011)=" +
                                 std::to_string(c.peerWidth) + "' " + wide + " 2>&1"),
                      0);
            ASSERT_EQ(NTest::Run(kOverlayPeer + " plane " + wide + " 6000 " + peer + " " + std::to_string(c.columns) +
                                 " 2>&1"),
                      0);
        } else if (c.bytes) {
            ASSERT_EQ(NTest::Run(kOverlayPeer + " plane '" + path + "' 6000 " + peer + " 2>&1"), 0);
        } else {
            ASSERT_EQ(NTest::Run(kOverlayPeer + " embedded '" + path + "' 13 " + peer + " 2>&1"), 0);
        }
        const std::string expected = NTest::ReadFile(peer);
        const std::size_t frameBytes = std::size_t(c.columns) * c.rows;
        // Guards the substr calls below: the peer must have written one byte per pixel for all
        // frames.
        ASSERT_EQ(expected.size(), frameBytes * c.frames);
        for (int f = 0; f < c.frames; ++f) {
            SCOPED_TRACE(f);
            // Standalone data form one plane that spans all the frames, whereas embedded data give
            // one plane per frame, so the index differs.
            const ref_ptr<const CDOverlay> plane = image.GetOverlay(c.bytes ? 0 : f);
            ASSERT_TRUE(plane->RefersFrame(f));
            const BYTE* bits = plane->GetData(f);
            ASSERT_NE(bits, nullptr);
            // Comparing inside EXPECT_TRUE keeps a failure from printing up to 262144 bytes.
            EXPECT_TRUE(std::string(reinterpret_cast<const char*>(bits), frameBytes) ==
                        expected.substr(f * frameBytes, frameBytes));
            EXPECT_TRUE(Bytes(image.GetFrame(f).GetOverlayData()) == expected.substr(f * frameBytes, frameBytes));
        }
    }
    // One byte short, in memory.
    auto image = MakeImage(1, 0);
    AddPlane(image.get(), 0x6000, 512, 512, L"1\\1", RandomBytes(32767, 3));
    EXPECT_EQ(image->GetOverlayCount(), 0);
    // One message from the file that is two bytes short and one from the plane in memory.
    EXPECT_EQ(log.Logged(13529).size(), 2u);
}

// An embedded plane of an image whose pixels cannot be decoded gives no
// plane, and says so.
TEST(Overlays, EmbeddedPlaneWithoutDecodedPixelsFails) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    auto image = MakeImage(1, 0x0123);
    AddPlane(image.get(), 0x6000, 6, 8, L"1\\1", "");
    image->InsertValue(In(0x6000, 0x0102), 15);
    // Read before SetPixelData below replaces the image's pixels.
    CFileStore encoded = image->GetFrame(0).ReadEncodedData();
    std::vector<std::unique_ptr<NDcm::CFrame>> frames;
    frames.push_back(std::make_unique<NDcm::CFrame>(encoded, true));
    auto pixelData = std::make_unique<NDcm::CPixelData>();
    pixelData->SetFrames(&frames, CGUID(L"1.2.3.99.1"));
    image->SetPixelData(std::move(pixelData));
    // The pixel data and the image must name the same transfer syntax; this UID belongs to no
    // standard one, so there is nothing to decode the frame with.
    image->SetTransferSyntax(CGUID(L"1.2.3.99.1"));

    ref_ptr<CDOverlay> plane(new CDOverlay(image.get()));
    // Reading the description succeeds without touching the pixels; the failure shows only when
    // the embedded bits are fetched.
    ASSERT_TRUE(plane->ReadFromRepeatingGroup(0));
    EXPECT_TRUE(plane->IsEmbedded());
    EXPECT_FALSE(plane->ReadEmbeddedData(0));
    EXPECT_FALSE(plane->ReadEmbeddedData(1)) << "beyond the plane's frames";
    EXPECT_EQ(image->GetOverlayCount(), 0);
    // Three attempts were made above, counting the one behind GetOverlayCount, but two messages
    // are expected.
    EXPECT_EQ(log.Count({"no decoded pixel data for the embedded overlay"}), 2);
}

} // namespace overlay_test
