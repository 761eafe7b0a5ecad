// Palette colour LUTs: colours for values, the three palette text layouts
// (the shipped palettes made from pydicom's among them), and the palette
// module read from and written to DICOM data against apply_color_lut.
#include "basecraft/guidgen.h"
#include "modelcore/loadiod.h"
#include "modelcore/otheriod.h"
#include "modelcore/palettecolorlut.h"
#include "testsupport/logcapture.h"
#include "voitest.h"

#include <gtest/gtest.h>

#include <sstream>

// Named: the unity build joins the tests' anonymous namespaces.
namespace palette_test {

// Turns palettes into text, one line of red, green and blue per entry, so that a whole palette
// compares as one string with what the pydicom peer prints. Palettes come from colour lists, from
// palette text files and from the palette elements of DICOM objects, and one is written out and
// read back. Text and PeerColours must keep the same line format, or the comparisons fail whatever
// the colours are. The peer needs a file on disk, so objects made in memory are saved before it is
// asked.
const std::string kPalettes = "/usr/lib/python3/dist-packages/pydicom/data/palettes/";

RG<RGB_VAL> Colours(std::initializer_list<RGB_VAL> list) {
    RG<RGB_VAL> colours;
    for (const RGB_VAL& c : list) colours.Add(c);
    return colours;
}

// Goes through GetEntry, so it shows the palette as expanded in memory, including entries that a
// DICOM object leaves out of its stored data.
std::string Text(const CDPaletteColorLUT& palette) {
    std::string text;
    for (int i = 0; i < palette.GetSize(); ++i) {
        const RGB_VAL c = palette.GetEntry(i);
        text += std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) + "\n";
    }
    return text;
}

std::string PeerColours(const std::string& path) {
    std::string text;
    for (const std::string& line : NTest::PeerLines(NTest::kVoiPeer + " color " + path)) text += line + "\n";
    return text;
}

TEST(PaletteColorLUT, ColoursForValues) {
    // The expected values fit a position of x times the number of entries. With two entries, 0.25
    // gives 0.5: halfway, 127 after truncation, when blended, and entry 0 when discrete. From 0.5
    // on the last entry holds, and below 0 the first.
    const RG<RGB_VAL> blackWhite = Colours({{0, 0, 0}, {255, 255, 255}});
    const CDPaletteColorLUT blended(CGUID(), L"", false, blackWhite);
    const CDPaletteColorLUT discrete(CGUID(), L"", true, blackWhite);
    const struct {
        double x;
        unsigned long blended, discrete;
    } cases[] = {
        {0.25, 0x7F7F7F, 0}, {0.5, 0xFFFFFF, 0xFFFFFF}, {0.9, 0xFFFFFF, 0xFFFFFF}, {-0.1, 0, 0}, {0.0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(blended.GetVOILUTEntry(c.x), c.blended) << c.x;
        EXPECT_EQ(discrete.GetVOILUTEntry(c.x), c.discrete) << c.x;
    }
    const CDPaletteColorLUT redGreen(CGUID(), L"", false, Colours({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}));
    // One sixth of three entries is again position 0.5, halfway between red and green, so both
    // channels are 0x7F.
    EXPECT_EQ(redGreen.GetVOILUTEntry(1.0 / 6), 0x007F7Ful); // red fading into green, red in the low byte
    EXPECT_EQ(blended.GetName(), L"image specific");
}

TEST(PaletteColorLUT, TextLayouts) {
    // The layouts without an ID line still have to yield a valid instance UID, so the UID
    // generator is started before any file is read.
    ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"33"));
    NTest::CTempDir dir;
    // The pal layout has no name line, and its palette is named after the file: red.pal gives Red.
    // A single colour makes no palette, and neither does a file with a line of two numbers. In the
    // header layout the unrelated line among the colours is skipped, and the result blends.
    const struct {
        const char* file;
        const char* content;
        const char* colours; // empty: no palette
        const wchar_t* name;
        bool discrete;
    } cases[] = {
        {"red.pal", "#FF0000\n", "", L"", true},
        {"red.pal", "#FF0000\n  #00FF00  \n\n", "255 0 0\n0 255 0\n", L"Red", true},
        {"grey.txt", "Greys\n0, 0, 0\n\n128 128 128\r\n255 , 255, 255\n", "0 0 0\n128 128 128\n255 255 255\n", L"Greys",
         true},
        {"broken.txt", "Broken\n1, 2, 3\n4, 5\n", "", L"", true},
        {"header.txt",
         " ID: 1.2.3.4\nline 2\nline 3\n Name: 'Warm'\n\n\n\n\n\n\n ColorList:\n '#010203' @ 0\nnoise\n '#0A0B0C' @ "
         "1\n",
         "1 2 3\n10 11 12\n", L"Warm", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const std::string path = dir / c.file;
        // Two cases share the name red.pal, so the file is written anew before each read.
        NTest::WriteFile(path, c.content);
        const ref_ptr<const CDPaletteColorLUT> palette = CDPaletteColorLUT::CreateFromFile(CString::FromUtf8(path));
        if (!*c.colours) {
            EXPECT_FALSE(palette);
            continue;
        }
        ASSERT_TRUE(palette);
        EXPECT_EQ(Text(*palette), c.colours);
        EXPECT_EQ(palette->GetName(), c.name);
        EXPECT_EQ(palette->IsDiscrete(), c.discrete);
        EXPECT_TRUE(palette->GetInstanceUID().IsValid());
    }
    EXPECT_FALSE(CDPaletteColorLUT::CreateFromFile(CString::FromUtf8(dir / "missing.txt")));
}

// The shipped palette files and pydicom's palette objects give the colours
// of apply_color_lut.
TEST(PaletteColorLUT, PydicomsPalettesReadAsApplyColorLut) {
    // The pydicom files must be installed at the path above, and each name must exist there and
    // among the shipped text files.
    for (const char* name : {"hotiron", "hotmetalblue", "pet", "pet20step", "fall", "spring", "summer", "winter"}) {
        SCOPED_TRACE(name);
        const std::string dicom = kPalettes + name + ".dcm";
        const std::string expected = PeerColours(dicom);
        const auto shipped =
            CDPaletteColorLUT::CreateFromFile(CString::FromUtf8(std::string(LV_PALETTE_DIR) + "/" + name + ".txt"));
        ASSERT_TRUE(shipped);
        EXPECT_EQ(Text(*shipped), expected);
        EXPECT_FALSE(shipped->IsDiscrete());
        CDOtherIOD object(std::make_unique<CDLoadIODFromFile>(CString::FromUtf8(dicom), nullptr));
        // The shipped text carries the same UID as pydicom's object, here compared with the
        // Palette Color Lookup Table UID.
        EXPECT_EQ(shipped->GetInstanceUID().ToString(), object.GetUID(NDcm::CTag(0x0028, 0x1199)).ToString());
        // The palette module itself: segmented palettes are not read.
        ref_ptr<CDPaletteColorLUT> read(new CDPaletteColorLUT());
        // Segmented red data present means ReadFrom must return false. The shipped text file has
        // been compared with the peer's colours by then, so these palettes are still covered.
        const bool segmented = object.FindValue(NDcm::CTag(0x0028, 0x1221)) != nullptr;
        EXPECT_EQ(read->ReadFrom(&object), !segmented);
        if (!segmented) {
            EXPECT_EQ(Text(*read), expected);
        }
    }
}

TEST(PaletteColorLUT, WrittenRunsAndPackingAsPeersReadThem) {
    NTest::CTempDir dir;
    RG<RGB_VAL> colours;
    for (int i = 0; i < 256; ++i) {
        // Entries 0 to 9 are equal and so are 236 to 255. Green and blue derive from the same v,
        // so the runs start and end together in all three channels.
        const BYTE v = i < 10 ? 0 : i >= 236 ? 255 : static_cast<BYTE>(i);
        colours.Add(RGB_VAL{v, static_cast<BYTE>(255 - v), static_cast<BYTE>(v / 2)});
    }
    const CDPaletteColorLUT palette(CGUID(L"1.2.3.99"), L"Runs", false, colours);
    auto object = NTest::MakeObject<CDOtherIOD>(L"1.2.3.9", L"OT", L"1.2.3.4");
    // MakeObject sets no SOP class, and WritePart10 copies it from the data set into the file's
    // header.
    object->InsertValue(NDcm::tagSOPClassUID, CGUID(L"1.2.840.10008.5.1.4.39.1"));
    ASSERT_TRUE(palette.WriteTo(object.get()));
    RG<int> descriptor;
    ASSERT_TRUE(object->GetValue(NDcm::CTag(0x0028, 0x1101), &descriptor));
    EXPECT_EQ(descriptor.GetSize(), 3);
    // The leading run is stored once, as entry 9, and the trailing one once, as entry 236: 236 - 9
    // + 1 = 228 entries with 9 as the first mapped value. Two 8-bit entries share a word, hence
    // 114 words.
    EXPECT_EQ(descriptor[0], 228);
    EXPECT_EQ(descriptor[1], 9);
    EXPECT_EQ(descriptor[2], 8);
    RG<unsigned int> words;
    ASSERT_TRUE(object->GetValue(NDcm::CTag(0x0028, 0x1201), &words));
    EXPECT_EQ(words.GetSize(), 114);
    EXPECT_EQ(object->GetString(NDcm::CTag(0x4105, 0x100F)), L"Runs");

    // Read back: the leading run rebuilt, the trailing run kept once.
    ref_ptr<CDPaletteColorLUT> back(new CDPaletteColorLUT());
    ASSERT_TRUE(back->ReadFrom(object.get()));
    // The 9 entries before the first mapped value plus the 228 stored ones. Entries 237 to 255 do
    // not come back, as they only repeated the last colour.
    ASSERT_EQ(back->GetSize(), 237);
    for (int i = 0; i < 237; ++i) {
        ASSERT_EQ(back->GetEntry(i).red, colours[i].red) << i;
        ASSERT_EQ(back->GetEntry(i).blue, colours[i].blue) << i;
    }
    EXPECT_EQ(back->GetName(), L"Runs");
    EXPECT_EQ(back->GetInstanceUID().ToString(), L"1.2.3.99");
    // pydicom unpacks our words as we do.
    const std::string path = dir / "palette.dcm";
    ASSERT_TRUE(NTest::WritePart10(*object->GetSet(), path));
    std::string peer;
    for (const std::string& line : NTest::PeerLines(NTest::kVoiPeer + " color " + path)) peer += line + "\n";
    std::string ours;
    // Starts at 9 because the peer lists just the stored entries, not the rebuilt leading run.
    for (int i = 9; i < 237; ++i) {
        const RGB_VAL c = back->GetEntry(i);
        ours += std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) + "\n";
    }
    EXPECT_EQ(peer, ours);
}

TEST(PaletteColorLUT, ChannelCountsAndPacking) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log");
    const auto channel = [](CDOtherIOD* o, unsigned short element, std::vector<int> descriptor,
                            const std::vector<unsigned>& data) {
        RG<int> d;
        for (int v : descriptor) d.Add(v);
        o->InsertValue(NDcm::CTag(0x0028, element), d);
        RG<unsigned int> w;
        for (unsigned v : data) w.Add(v);
        // Each channel's data element lies 0x100 above its descriptor, so 1101 goes with 1201. A
        // second call for a channel replaces its values, which the failing reads below rely on.
        o->InsertValue(NDcm::CTag(0x0028, static_cast<unsigned short>(element + 0x100)), w);
    };
    std::vector<unsigned> packed(128);
    // The earlier entry sits in the low byte: word 5 holds entries 10 and 11 as 0x0B0A.
    for (unsigned i = 0; i < 128; ++i) packed[i] = (2 * i) | (2 * i + 1) << 8;
    auto object = NTest::MakeObject<CDOtherIOD>(L"1.2.3.9", L"OT", L"1.2.3.4");
    channel(object.get(), 0x1101, {256, 0, 8}, packed);
    channel(object.get(), 0x1102, {256, 0, 16}, std::vector<unsigned>(256, 0x4000));
    // Three words for three 8-bit entries mean one entry per word, unlike red, where 128 words
    // serve 256. They belong to values 2, 3 and 4.
    channel(object.get(), 0x1103, {3, 2, 8}, {7, 8, 9});
    ref_ptr<CDPaletteColorLUT> palette(new CDPaletteColorLUT());
    ASSERT_TRUE(palette->ReadFrom(object.get()));
    // The longest channel sets the size; blue, with its three entries, is stretched to 256.
    ASSERT_EQ(palette->GetSize(), 256);
    EXPECT_EQ(palette->GetEntry(0).red, 0);
    EXPECT_EQ(palette->GetEntry(1).red, 1);
    EXPECT_EQ(palette->GetEntry(255).red, 255);
    EXPECT_EQ(palette->GetEntry(5).green, 0x40); // 16-bit entries shifted down
    EXPECT_EQ(palette->GetEntry(0).blue, 7); // before the first mapped value: the first entry
    EXPECT_EQ(palette->GetEntry(3).blue, 8);
    EXPECT_EQ(palette->GetEntry(200).blue, 9); // after it: the last
    EXPECT_TRUE(palette->IsDiscrete());
    EXPECT_TRUE(log.Logged(10159).empty());

    // A count that no packing explains, and a short descriptor, fail the read.
    channel(object.get(), 0x1103, {5, 0, 8}, {7, 8, 9, 10});
    // Five entries need five words, or three when packed; four words fit neither.
    EXPECT_FALSE(palette->ReadFrom(object.get()));
    channel(object.get(), 0x1103, {5, 0}, {7, 8, 9, 10, 11});
    EXPECT_FALSE(palette->ReadFrom(object.get()));
    // The short descriptor counts as 0 entries, which the data then miss too.
    EXPECT_EQ(log.Logged(10159).size(), 3u);
}

} // namespace palette_test
