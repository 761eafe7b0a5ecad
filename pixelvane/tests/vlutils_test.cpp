// Viewing-layer utilities: window/level texts in a locale with a decimal
// comma, the user's presets against what the image holds, the cutline
// default, Adler-32 beside Python's zlib, pictures of a surface read back
// by tiffinfo and ImageMagick, configuration copies and thumbnail copies.
#include "basecraft/gkey.h"
#include "modelcore/image.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surfacegdi.h"
#include "pixelvane/viewmessages.h"
#include "pixelvane/vlutils.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include "registry_fixture.h"
#include "testsupport/tempdir.h"

#include "pixeltest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using NVLUtils::ToString;
using NVLUtils::ToWindowLevel;

// The program runs in the user's locale; the texts must not follow it.
class CGermanLocale {
public:
    // setlocale with a null locale only asks for the current name. The answer is copied into m_old
    // before the second call, which may overwrite the library's own buffer.
    CGermanLocale() : m_old(std::setlocale(LC_ALL, nullptr)) { m_set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr; }
    // The locale belongs to the whole process, so without this the tests that run afterwards would
    // also format with a decimal comma.
    ~CGermanLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    bool IsSet() const { return m_set; }

private:
    std::string m_old;
    bool m_set = false;
};

TEST(WindowLevelText, RoundTripsWithADecimalPointInAGermanLocale) {
    CGermanLocale german;
    ASSERT_TRUE(german.IsSet()) << "the de_DE.UTF-8 locale is needed (scripts/deps.sh)";
    // An ASSERT, since CString::Format is known to follow the locale and the checks below would
    // pass for nothing if 1.5 still came out as "1.5".
    ASSERT_EQ(CString(L"1,5"), [] {
        CString t;
        t.Format(L"%g", 1.5);
        return t;
    }()) << "the locale must really use a decimal comma for this test to mean anything";

    // 40.5 and 400.25 are exact in binary, so the short text loses nothing and the values read
    // back can be compared as equal.
    const CDWindowLevel linear(CDMinMaxPrime::FromCW(40.5, 400.25), WT_USER, L"L");
    EXPECT_EQ(ToString(linear), L"40.5 400.25");
    // The text carries neither type nor name: a WT_USER window comes back with whatever type the
    // second argument gives, here WT_DERIVED.
    const CDWindowLevel back = ToWindowLevel(ToString(linear), WT_DERIVED);
    EXPECT_DOUBLE_EQ(back.GetCenter(), 40.5);
    EXPECT_DOUBLE_EQ(back.GetWidth(), 400.25);
    EXPECT_EQ(back.GetType(), WT_DERIVED);

    // Any function but the linear one needs five fields: centre, width, function name, slope and
    // one parameter. The expected name comes from CDWindowLevel::ToString, so the test does not
    // fix its spelling.
    const CDWindowLevel sigmoid(CDMinMaxPrime::FromCW(-12.5, 3000), WF_SIGMOID2, 0.75, 1.5, WT_USER, L"S");
    const CString text = ToString(sigmoid);
    EXPECT_EQ(text, L"-12.5 3000 " + CDWindowLevel::ToString(WF_SIGMOID2) + L" 0.75 1.5");
    const CDWindowLevel read = ToWindowLevel(text, WT_USER);
    EXPECT_EQ(read.GetWindowFunction(), WF_SIGMOID2);
    EXPECT_DOUBLE_EQ(read.GetCenter(), -12.5);
    EXPECT_DOUBLE_EQ(read.GetSlope(), 0.75);
    EXPECT_DOUBLE_EQ(read.GetParam0(), 1.5);
}

TEST(WindowLevelText, FormsAndWhatIsNoneOfThem) {
    // Centre and width count only in the WT_DERIVED rows; the zeros elsewhere are fillers.
    // "fullrange" shows that case is ignored for that word, and "40 400 SIGMOID" that a function
    // name without its two numbers makes the whole text invalid, not a linear window.
    const struct {
        const wchar_t* text;
        EDWindowType type;
        double center, width;
    } cases[] = {
        {L"40 400", WT_DERIVED, 40, 400},
        {L"  -100   1500 ", WT_DERIVED, -100, 1500},
        {L"AUTO", WT_NONE, 0, 0},
        {L"fullrange", WT_FULL_RANGE, 0, 0},
        // A decimal comma stops the first number: one field only.
        {L"40,5 400", WT_NONE, 0, 0},
        {L"40 400 SIGMOID", WT_NONE, 0, 0},
        {L"", WT_NONE, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        const CDWindowLevel w = ToWindowLevel(c.text, WT_DERIVED);
        EXPECT_EQ(w.GetType(), c.type);
        if (c.type != WT_DERIVED) continue;
        EXPECT_DOUBLE_EQ(w.GetCenter(), c.center);
        EXPECT_DOUBLE_EQ(w.GetWidth(), c.width);
        // The name keeps the blanks as typed: "  -100   1500 " is read as -100 and 1500 but is
        // still named with its leading, inner and trailing spaces.
        EXPECT_EQ(w.GetDisplayName(), CString(c.text)) << "the whole text is the name";
    }
    // Writing and reading are not symmetric here: a WT_AUTO window is written as "AUTO", while the
    // table above expects that same text to be read as WT_NONE.
    EXPECT_EQ(ToString(CDWindowLevel(WT_AUTO)), L"AUTO");
    EXPECT_EQ(ToString(CDWindowLevel(WT_FULL_RANGE)), L"FULLRANGE");
    EXPECT_EQ(ToString(CDWindowLevel(WT_NONE)), L"");
}

TEST(AdlerChecksum, EqualsZlibOnRandomBuffersAndInPieces) {
    NTest::CTempDir dir;
    // The seed is fixed and the standard defines the generator's sequence, so a failing buffer
    // comes back identical in the next run.
    std::mt19937 random(73);
    // Lengths around the block of 5552 bytes and far beyond it.
    for (const unsigned long length : {0ul, 1ul, 5551ul, 5552ul, 5553ul, 100000ul}) {
        SCOPED_TRACE(length);
        std::vector<BYTE> data(length);
        for (BYTE& b : data) b = static_cast<BYTE>(random() & 0xFF);
        // Runs of 0xFF make the sums largest.
        if (length == 100000) std::fill(data.begin(), data.begin() + 60000, 0xFF);
        const std::string path = dir / "data.bin";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // Python opens the file. Each length overwrites the file of the one before.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(length));
        std::string out;
        // Must succeed before std::stoul, which throws on text that is no number. Python's adler32
        // starts from 1 by default, the start value passed below.
        ASSERT_EQ(NTest::Run("/usr/bin/python3 -c \"import sys,zlib; print(zlib.adler32(open(sys.argv[1],'rb').read()))\" " + path, &out), 0) << out;
        const unsigned long zlib = std::stoul(out);
        EXPECT_EQ(NVLUtils::ComputeAdlerChecksum(1, data.data(), length), zlib);
        const unsigned long half = length / 2;
        // The sum of the first half is the start value of the second, so a buffer can be summed in
        // pieces. Length 5553 splits into 2776 and 2777 bytes, length 1 into an empty piece and
        // one byte.
        EXPECT_EQ(NVLUtils::ComputeAdlerChecksum(NVLUtils::ComputeAdlerChecksum(1, data.data(), half),
                                                 data.data() + half, length - half),
                  zlib);
    }
    // A null buffer yields the initial value 1, whatever start value and length are passed: 12345
    // is not handed back.
    EXPECT_EQ(NVLUtils::ComputeAdlerChecksum(12345, nullptr, 10), 1ul);
}

// A colour surface of a known picture: red rising along x, green along y.
void Paint(CVSurface* surface, CSize size) {
    // Has to come first: the size given here decides the memory that GetData and GetStride
    // describe below.
    surface->PrepareOffScreenDCX(size);
    BYTE* data = static_cast<BYTE*>(surface->GetData());
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) {
            // Rows are stepped by the stride, not by width times pixel size, because a row in
            // memory may be longer than its pixels.
            BYTE* p = data + y * surface->GetStride() + x * (surface->GetBitCount() / 8);
            if (surface->GetBitCount() == 32) {
                // Bytes lie in the order blue, green, red, unused. The cast wraps large values:
                // red is 247 at x = 19, then 260 - 256 = 4 at x = 20. Green reaches 242 at most
                // for 23 rows and does not wrap.
                p[0] = static_cast<BYTE>(x * 7 + y);
                p[1] = static_cast<BYTE>(y * 11);
                p[2] = static_cast<BYTE>(x * 13);
                p[3] = 0;
            } else {
                // With one byte per pixel this is an index into the surface's colour table, not a
                // colour. It wraps too: x = 29, y = 0 gives 261 - 256 = 5.
                p[0] = static_cast<BYTE>(x * 9 + y * 5);
            }
        }
    surface->ReleaseData(data);
}

TEST(WriteSurfaceToFile, TiffAndBmpReadBackWithSizeDepthAndPixels) {
    NTest::CTempDir dir;
    // Odd widths: the rows of the files are padded, the pictures not widened.
    for (const EVDisplayMode mode : {eDisplayColor, eDisplayStaticGray}) {
        CVSurfaceGDI surface(nullptr, mode);
        // A BMP row is filled up to a multiple of four bytes, so 37 one-byte pixels take 40. A
        // writer that confused the two lengths would skew the picture or change its width.
        const CSize size(37, 23);
        Paint(&surface, size);
        const bool colour = mode == eDisplayColor;
        for (const NVLUtils::EFileFormat format : {NVLUtils::FILE_FORMAT_TIFF, NVLUtils::FILE_FORMAT_BMP}) {
            const bool tiff = format == NVLUtils::FILE_FORMAT_TIFF;
            const std::string path = dir / (std::string(colour ? "colour" : "grey") + (tiff ? ".tif" : ".bmp"));
            SCOPED_TRACE(path);
            ASSERT_TRUE(NVLUtils::WriteSurfaceToFile(&surface, CString::FromUtf8(path), format));
            std::string out;
            ASSERT_EQ(NTest::Run("identify -format '%m %w %h' '" + path + "' 2>&1", &out), 0) << out;
            // Compares the first three letters of the format name and everything from the first
            // blank on. "TIFF 37 23" becomes "TIF 37 23", and a longer BMP name with a version
            // digit passes as well.
            EXPECT_EQ(out.substr(0, 3) + out.substr(out.find(' ')), std::string(tiff ? "TIF" : "BMP") + " 37 23") << out;
            if (tiff) {
                ASSERT_EQ(NTest::Run("tiffinfo '" + path + "' 2>&1", &out), 0) << out;
                EXPECT_NE(out.find("Image Width: 37 Image Length: 23"), std::string::npos) << out;
                EXPECT_NE(out.find("Bits/Sample: 8"), std::string::npos) << out;
                // Colour must be stored as three samples, without the unused fourth byte of the
                // surface, and grey as a single one.
                EXPECT_NE(out.find(colour ? "Samples/Pixel: 3" : "Samples/Pixel: 1"), std::string::npos) << out;
            }
            // The pixels as ImageMagick decodes them, as R, G, B bytes.
            const std::string raw = dir / "pixels.rgb";
            // The rgb: format has no header and gives three bytes per pixel for grey pictures too,
            // so one comparison serves both modes. The size must be 37 * 23 * 3 = 2553 bytes.
            ASSERT_EQ(NTest::Run("convert '" + path + "' -depth 8 'rgb:" + raw + "' 2>&1", &out), 0) << out;
            const std::string rgb = NTest::ReadFile(raw);
            ASSERT_EQ(rgb.size(), 37u * 23u * 3u);
            const BYTE* data = static_cast<const BYTE*>(surface.GetData());
            int bad = 0;
            for (int y = 0; y < size.cy; ++y)
                for (int x = 0; x < size.cx; ++x) {
                    const BYTE* p = data + y * surface.GetStride() + x * (surface.GetBitCount() / 8);
                    // The decoded rows are packed without padding, unlike those of the surface:
                    // pixel x = 2, y = 1 starts at (37 + 2) * 3 = 117. Unsigned bytes keep values
                    // above 127 from turning negative in the comparison.
                    const auto* got = reinterpret_cast<const unsigned char*>(rgb.data()) + (y * size.cx + x) * 3;
                    const RGBQUAD grey = surface.GetColorTable()[p[0]];
                    // Puts the surface's blue, green, red order into the file's red, green, blue.
                    // For grey the expected value is the colour table's entry, so a writer that
                    // stored bare indices under another palette would be caught.
                    const int want[3] = {colour ? p[2] : grey.rgbRed, colour ? p[1] : grey.rgbGreen,
                                         colour ? p[0] : grey.rgbBlue};
                    // Wrong channels are counted and reported once per file, instead of up to 2553
                    // separate failures.
                    for (int c = 0; c < 3; ++c) bad += got[c] != want[c] ? 1 : 0;
                }
            EXPECT_EQ(bad, 0);
        }
    }
}

class ViewingPresets : public NTest::CRegistryTest {
protected:
    // The installation's application key, which the user's layer covers.
    void SetUp() override {
        NTest::CRegistryTest::SetUp();
        // Called only for its effect; the returned key is not needed here.
        MachineKey();
    }
    // A CT image with its own window "BONE" and one other.
    static std::unique_ptr<CDImage> Image(const wchar_t* bodyPart) {
        auto image = NTest::GreyImage({0, 1000, 2000, 3000}, 12, false, PI_MONOCHROME2, nullptr, 2);
        image->InsertValue(NDcm::tagBodyPartExamined, CString(bodyPart));
        // Centres, widths and explanations are parallel lists matched by position: BONE is
        // 500/2000 and SOFT is 40/400.
        image->InsertValue(NDcm::CTag(0x0028, 0x1050), RG<CString>{L"500", L"40"});
        image->InsertValue(NDcm::CTag(0x0028, 0x1051), RG<CString>{L"2000", L"400"});
        image->InsertValue(NDcm::CTag(0x0028, 0x1055), RG<CString>{L"BONE", L"SOFT"});
        return image;
    }
    static std::vector<std::pair<std::string, EDWindowType>> Presets(CDImage* image) {
        // The cast gives the null loader a definite pointer type for the constructor.
        ref_ptr<CVImageContext> context(new CVImageContext(image, 0, static_cast<IVContextLoader*>(nullptr)));
        RGQ<CDWindowLevel> presets;
        NVLUtils::GetWindowLevelPresets(*context, &presets);
        // Names and types are copied out as plain values, because the presets belong to the local
        // list and end with it. UTF-8 strings also print readably when a comparison fails.
        std::vector<std::pair<std::string, EDWindowType>> names;
        for (int i = 0; i < presets.GetSize(); ++i)
            names.emplace_back(presets[i]->GetDisplayName().ToUtf8(), presets[i]->GetType());
        return names;
    }
};

TEST_F(ViewingPresets, UserPresetTakesTheImagePresetsPlaceAndBodyPartsFallBack) {
    const CDWindowLevel userBone(CDMinMaxPrime::FromCW(600, 2500), WT_USER, L"BONE");
    // The slash does not survive storage: the preset is listed as LUNG_WIDE, and that is the name
    // the deletion further down has to use.
    const CDWindowLevel lung(CDMinMaxPrime::FromCW(-600, 1500), WT_USER, L"LUNG/WIDE");
    // An empty body part files the preset under the modality as a whole, where it serves body
    // parts without presets of their own.
    NVLUtils::AddWindowLevelPreset(userBone, L"CT", CString());
    NVLUtils::AddWindowLevelPreset(lung, L"CT", L"CHEST");

    auto chest = Image(L"CHEST");
    EXPECT_TRUE(NVLUtils::IsBodyPartSpecific(L"CT", L"CHEST"));
    auto names = Presets(chest.get());
    ASSERT_GE(names.size(), 4u);
    // The body part's key alone counts: the modality's BONE is not listed.
    EXPECT_EQ(names[0], std::make_pair(std::string("BONE"), WT_DICOM));
    EXPECT_EQ(names[1], std::make_pair(std::string("SOFT"), WT_DICOM));
    EXPECT_EQ(names[2], std::make_pair(std::string("LUNG_WIDE"), WT_USER)) << "named by its registry name";

    auto head = Image(L"HEAD");
    EXPECT_FALSE(NVLUtils::IsBodyPartSpecific(L"CT", L"HEAD"));
    names = Presets(head.get());
    EXPECT_EQ(names[0], std::make_pair(std::string("BONE"), WT_USER)) << "the user's, in the image preset's place";
    EXPECT_EQ(names[1], std::make_pair(std::string("SOFT"), WT_DICOM));
    // The user's BONE replaces the image's window of the same name; it must not also be added at
    // the end.
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const auto& n) { return n.first == "BONE"; }), 1);
    // This list is built directly, without passing through the registry, so the name still has its
    // slash. The result is the zero-based position in the list.
    EXPECT_EQ(NVLUtils::FindWindowLevelByDisplayName(
                  [&] {
                      RGQ<CDWindowLevel> list;
                      list.Add(std::make_unique<CDWindowLevel>(userBone));
                      list.Add(std::make_unique<CDWindowLevel>(lung));
                      return list;
                  }(),
                  L"LUNG/WIDE"),
              1);

    // Deleting the body part's last preset removes its key: the modality's apply.
    NVLUtils::DeleteWindowLevelPreset(CDWindowLevel(CDMinMaxPrime(), WT_USER, L"LUNG_WIDE"), L"CT", L"CHEST");
    EXPECT_FALSE(NVLUtils::IsBodyPartSpecific(L"CT", L"CHEST"));
    auto chestAgain = Image(L"CHEST");
    names = Presets(chestAgain.get());
    // The same body part listed BONE as WT_DICOM while it had its own key; now the modality's
    // preset takes that place again.
    EXPECT_EQ(names[0], std::make_pair(std::string("BONE"), WT_USER));

    // Copying the modality's presets makes the body part specific again.
    EXPECT_TRUE(NVLUtils::CopyModalityPresetsToBodyPart(L"CT", L"CHEST"));
    EXPECT_TRUE(NVLUtils::IsBodyPartSpecific(L"CT", L"CHEST"));
    EXPECT_FALSE(NVLUtils::CopyModalityPresetsToBodyPart(L"MR", L"KNEE")) << "no MR presets to copy";
}

TEST_F(ViewingPresets, ContextListEndsWithAutoFullRangeAndImage) {
    auto image = Image(L"");
    const auto names = Presets(image.get());
    // Besides checking the list, this keeps the unsigned size() - 3 below from wrapping around.
    // The entries are counted from the end because the number of presets before them varies.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[names.size() - 3].second, WT_AUTO);
    EXPECT_EQ(names[names.size() - 2].second, WT_FULL_RANGE);
    EXPECT_EQ(names.back().second, WT_NONE);
}

TEST_F(ViewingPresets, CutlineDefaultFromTheTwoValues) {
    // GetCutlineDefault takes no key and returns what the last InitCutlineDefaults left behind, so
    // this check must stand before any such call.
    EXPECT_EQ(NVLUtils::GetCutlineDefault(), CUTLINES_NONE) << "before the first reading";
    // The text picks the base choice and the number refines it: "First and Last Images" gives
    // CUTLINES_NONE with 0 and CUTLINES_FIRST_LAST with 1. The match is case-sensitive, so "all
    // images" counts as unknown and yields CUTLINES_NONE.
    const struct {
        const wchar_t* show;
        DWORD firstAndLast;
        EVCutlinesShow want;
    } cases[] = {{L"First and Last Images", 0, CUTLINES_NONE},
                 {L"First and Last Images", 1, CUTLINES_FIRST_LAST},
                 {L"All Images", 1, CUTLINES_ALL},
                 {L"Displayed Images", 1, CUTLINES_DISPLAYED_FIRST_LAST},
                 {L"Displayed First and Last Images", 0, CUTLINES_DISPLAYED},
                 {L"all images", 0, CUTLINES_NONE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.show).ToUtf8());
        CGKey user, viewer;
        ASSERT_TRUE(user.OpenUser());
        ASSERT_TRUE(viewer.Open(user, L"Viewer", true));
        viewer.SetTagCString(L"ShowCutlines", c.show);
        viewer.SetTagDWORD(L"ShowFirstAndLastCutline", c.firstAndLast);
        NVLUtils::InitCutlineDefaults(viewer);
        EXPECT_EQ(NVLUtils::GetCutlineDefault(), c.want);
    }
    CGKey user, fresh;
    ASSERT_TRUE(user.OpenUser());
    ASSERT_TRUE(fresh.Open(user, L"Fresh", true));
    NVLUtils::InitCutlineDefaults(fresh);
    // Absent values are not treated like an unknown text: a key without them gives CUTLINES_ALL,
    // and only the text value is then stored, not the number.
    EXPECT_EQ(NVLUtils::GetCutlineDefault(), CUTLINES_ALL);
    EXPECT_EQ(fresh.GetTagCString(L"ShowCutlines", CString()), L"All Images") << "the default is written back";
    EXPECT_FALSE(fresh.ExistsTag(L"ShowFirstAndLastCutline"));
}

TEST_F(ViewingPresets, KeysAlongAPathAndAdministratorSettingsIntoTheUsersLayer) {
    CGKey user;
    ASSERT_TRUE(user.OpenUser());
    CGKey out;
    // The result is the number of levels opened. "A  " loses its trailing blanks, and the empty
    // third field ends the path, so "C" is never reached and the count is 2.
    EXPECT_EQ(NVLUtils::OpenKeyFromPath(user, RG<CString>{L"A  ", L"B", L"", L"C"}, &out, true), 2);
    EXPECT_EQ(out.GetName(), user.GetName() + L"\\A\\B");
    EXPECT_TRUE(out.SetTagInt(L"made", 1)); // the user's copy appears with its first value
    ASSERT_TRUE(user.OpenUser()); // a key opened before sees only the copies it had then
    CGKey probe;
    EXPECT_TRUE(probe.OpenIfExists(user, L"A\\B"));
    // With false as the last argument nothing is created: A and B exist, X does not, so the walk
    // stops after two levels and Y is not tried.
    EXPECT_EQ(NVLUtils::OpenKeyFromPath(user, RG<CString>{L"A", L"B", L"X", L"Y"}, &out, false), 2);
    EXPECT_EQ(out.GetName(), probe.GetName()) << "opened at the deepest existing key";
    EXPECT_EQ(NVLUtils::OpenKeyFromPath(user, RG<CString>{L"Z"}, &out, false), 0);

    // Machine-wide values below the application key reach the user's layer.
    CGKey machine = MachineKey(L"Filters\\Smooth");
    // One value of each kind, a string, a number and a list of strings, so that a kind left out by
    // the copying shows up.
    machine.SetTagCString(L"Type", L"MEDIAN");
    machine.SetTagDWORD(L"Size", 5);
    machine.SetTagRGCString(L"Names", RG<CString>{L"a", L"b"});
    std::string dump;
    // The user's file is read directly, because a key that looks through both layers would find
    // the machine's values even if nothing had been copied.
    NTest::Run("sqlite3 '" + UserFile() + "' .dump 2>&1", &dump);
    EXPECT_EQ(dump.find("MEDIAN"), std::string::npos) << "only the machine holds the values before";
    NVLUtils::CopyAdministratorSettings(user);
    ASSERT_EQ(NTest::Run("sqlite3 '" + UserFile() + "' .dump 2>&1", &dump), 0) << dump;
    // For the number and the list the value names are searched; their contents, 5 or "a", could
    // turn up anywhere in the dump.
    for (const char* value : {"MEDIAN", "Size", "Names"})
        EXPECT_NE(dump.find(value), std::string::npos) << value << " is not in the user's file:\n" << dump;
}

TEST(ThumbnailCopy, KeepsTheListedValuesAndAnEmptyFramePerFrame) {
    // Four pixels in rows of two: a single 2 x 2 frame, the size and frame count the copy must
    // report although its frame holds no picture.
    auto image = NTest::GreyImage({1, 2, 3, 4}, 12, false, PI_MONOCHROME2, nullptr, 2);
    image->InsertValue(NDcm::CTag(0x0028, 0x1053), CString(L"2"));
    image->InsertValue(NDcm::CTag(0x0028, 0x0030), RG<CString>{L"0.5", L"0.25"});
    // The patient's name stands for the values that are not on the list to be copied.
    image->InsertValue(NDcm::CTag(0x0010, 0x0010), CString(L"Not^Copied"));
    image->InsertValue(NDcm::CTag(0x0028, 0x1050), CString(L"100"));
    image->InsertValue(NDcm::CTag(0x0028, 0x1051), CString(L"50"));
    const std::unique_ptr<CDImage> copy = NVLUtils::CopyImageForThumbnail(image.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetString(NDcm::CTag(0x0028, 0x1053)), L"2");
    EXPECT_EQ(copy->GetString(NDcm::tagModality), L"CT");
    EXPECT_EQ(copy->GetString(NDcm::CTag(0x0010, 0x0010)), L"");
    EXPECT_EQ(copy->GetSize(), CSize(2, 2));
    EXPECT_EQ(copy->GetFrameCount(), 1);
    // Guards the access to window 0, which is built from the centre and width inserted above.
    ASSERT_GE(copy->GetWindowLevelCount(), 1);
    EXPECT_DOUBLE_EQ(copy->GetWindowLevel(0).GetCenter(), 100);
    EXPECT_FALSE(NVLUtils::CopyImageForThumbnail(nullptr));
}

// An observer that remembers what reached it.
template <class T>
class CRecorder : public TIObserver<T> {
public:
    void OnNotify(const T& message) override { m_seen.push_back(&message); }
    // Only the number of entries may be used: a message is deleted once it has been sent, so these
    // pointers no longer point to live objects.
    std::vector<const T*> m_seen;
};

TEST(ViewingMessages, ObserversCountAndANullContextIsDelivered) {
    // Observers are registered per message class, not per object, so this holds only if whoever
    // attached earlier has also detached.
    EXPECT_FALSE(CVMsgActiveViewingContext::HasObservers());
    CRecorder<CVMsgActiveViewingContext> active;
    CRecorder<CVMsgWindowPresetsUpdate> presets;
    CVMsgActiveViewingContext::AttachObserver(&active);
    CVMsgWindowPresetsUpdate::AttachObserver(&presets);
    EXPECT_TRUE(CVMsgActiveViewingContext::HasObservers());

    // A marker that is neither null nor ever dereferenced. If it started as null, the check below
    // could not tell a delivered null context from no delivery.
    CVImageContext* seen = reinterpret_cast<CVImageContext*>(1);
    struct CPeek : TIObserver<CVMsgActiveViewingContext> {
        CVImageContext** out;
        // The context is read during the notification, while the message still exists.
        void OnNotify(const CVMsgActiveViewingContext& m) override { *out = m.GetActiveViewingContext(); }
    } peek;
    // Must be set before attaching, since OnNotify writes through this pointer.
    peek.out = &seen;
    CVMsgActiveViewingContext::AttachObserver(&peek);
    (new CVMsgActiveViewingContext(nullptr))->Send();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(active.m_seen.size(), 1u);
    (new CVMsgWindowPresetsUpdate)->Send();
    EXPECT_EQ(presets.m_seen.size(), 1u);
    EXPECT_TRUE(active.m_seen.size() == 1u) << "the other class's observers are not told";

    // The observers are locals, so they must be detached before the test ends; otherwise the class
    // would keep pointers to dead objects and the next Send would call them.
    CVMsgActiveViewingContext::DetachObserver(&peek);
    CVMsgActiveViewingContext::DetachObserver(&active);
    CVMsgWindowPresetsUpdate::DetachObserver(&presets);
    EXPECT_FALSE(CVMsgActiveViewingContext::HasObservers());
    EXPECT_FALSE(CVMsgWindowPresetsUpdate::HasObservers());
    (new CVMsgWindowPresetsUpdate)->Send(); // nobody listens: simply deleted
}

} // namespace
