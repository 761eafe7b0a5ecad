// Window/level settings: naming and conversions, reading one set's VOI data
// (VOI LUT, center and width, palette, VOI LUT Function), writing them back,
// and the list of settings an image stores, against pydicom's reading.
#include "modelcore/image.h"
#include "modelcore/lookuptable.h"
#include "modelcore/palettecolorlut.h"
#include "modelcore/setasiod.h"
#include "modelcore/windowlevel.h"
#include "testsupport/logcapture.h"
#include "voitest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <sstream>

namespace {

// The palettes sit in group 0x4107; odd group numbers are the private ones in DICOM, so other
// readers need not know this sequence.
const NDcm::CTag kCenter(0x0028, 0x1050), kWidth(0x0028, 0x1051), kExplanation(0x0028, 0x1055),
    kFunction(0x0028, 0x1056), kPalettes(0x4107, 0x1001);

// InsertSet takes ownership of the set it gets, so one item can't be inserted twice. Each place
// receives its own copy, and the original goes with the parameter.
std::unique_ptr<NDcm::CSequence> SequenceOf(std::unique_ptr<NDcm::CSet> item, int copies = 1) {
    auto sequence = std::make_unique<NDcm::CSequence>();
    for (int i = 0; i < copies; ++i) {
        auto copy = std::make_unique<NDcm::CSet>();
        copy->Copy(*item);
        sequence->InsertSet(i, std::move(copy));
    }
    return sequence;
}

std::unique_ptr<NDcm::CSet> PaletteItem() {
    RG<RGB_VAL> colours;
    colours.Add(RGB_VAL{0, 0, 0});
    colours.Add(RGB_VAL{255, 128, 0});
    colours.Add(RGB_VAL{255, 255, 255});
    ref_ptr<const CDPaletteColorLUT> palette(new CDPaletteColorLUT(CGUID(), L"Flame", true, colours));
    auto item = std::make_unique<NDcm::CSet>();
    // The view writes through to the item it is given and does not own it. The item leaves this
    // function on its own, so it has to carry all that is later read back from it.
    CDSetAsIOD view(item.get());
    palette->WriteTo(&view);
    return item;
}

TEST(WindowLevel, NamesAndConversions) {
    // Bounds 0 and 4096 mean center 2048 and width 4096, the "2048/4096" that serves as the name
    // wherever none was given.
    const CDMinMaxPrime range(0, 4096);
    EXPECT_EQ(CDWindowLevel(range, WT_DICOM, L"ABDOMEN").GetDisplayName(), L"ABDOMEN");
    // A user's setting shows its center and width behind the name, while the one of type WT_DICOM
    // above shows the name alone.
    EXPECT_EQ(CDWindowLevel(range, WF_SIGMOID2, 1, 2, WT_USER, L"ABDOMEN").GetDisplayName(), L"ABDOMEN (2048/4096)");
    EXPECT_EQ(CDWindowLevel(range, WT_DICOM, L"").GetDicomName(), L"2048/4096");
    EXPECT_EQ(CDWindowLevel(range, WT_DICOM, L"").GetRegistryName(), L"2048_4096");
    // The default name goes with copies and into the data set, and a name
    // set later replaces it, an empty one too.
    CDWindowLevel unnamed(range, WT_DICOM, L"");
    const CDWindowLevel copied = unnamed;
    EXPECT_EQ(copied.GetDicomName(), L"2048/4096");
    NDcm::CSet written;
    copied.WriteTo(&written);
    EXPECT_EQ(written.GetString(kExplanation), L"2048/4096");
    unnamed.SetDicomName(L"SOFT");
    EXPECT_EQ(unnamed.GetDicomName(), L"SOFT");
    unnamed.SetDicomName(L"");
    EXPECT_EQ(unnamed.GetDicomName(), L"");
    EXPECT_EQ(copied.GetDicomName(), L"2048/4096");
    // The automatic setting has a fixed name; the text passed to the constructor is ignored.
    EXPECT_EQ(CDWindowLevel(range, WT_AUTO, L"anything").GetDicomName(), L"Auto");
    EXPECT_EQ(CDWindowLevel(WT_FULL_RANGE).GetDicomName(), L"Full range");
    EXPECT_FALSE(CDWindowLevel().IsValid());
    // The cast picks the constructor for tables, which a bare nullptr might not. Without a table
    // the setting falls back to the range 0 to 1, hence the name 0.5/1.
    EXPECT_EQ(CDWindowLevel(static_cast<const CDLookupTable*>(nullptr)).GetDicomName(), L"0.5/1");
    EXPECT_TRUE(CDMinMaxPrime(-2, 7).IsInteger());
    // Whole bounds are what count, not a whole center: -2 and 7 pass although their center is 2.5,
    // while center 40 with width 81 gives -0.5 and 80.5.
    EXPECT_FALSE(CDMinMaxPrime::FromCW(40, 81).IsInteger());

    const struct {
        const wchar_t* text;
        EDWindowFunction function;
    } texts[] = {{L"linear", WF_LINEAR}, {L"Sigmoid2", WF_SIGMOID2}, {L"GAMMA", WF_LINEAR}, {L"voilut", WF_VOILUT}};
    // Letter case does not matter, and an unknown name such as GAMMA gives WF_LINEAR and no error.
    for (const auto& t : texts) EXPECT_EQ(CDWindowLevel::FromString(t.text), t.function) << CString(t.text).ToUtf8();
    // A palette setting has no function name of its own and is called LINEAR, so turning a
    // function into text and back can lose WF_PALETTE.
    EXPECT_EQ(CDWindowLevel::ToString(WF_PALETTE), L"LINEAR");
    EXPECT_EQ(CDWindowLevel::ToString(WF_LOGARITHMIC), L"LOGARITHMIC");

    std::vector<unsigned> words(4096, 1);
    // The descriptor holds entry count, first mapped value and bits. It is written as signed
    // numbers because of the -1024. The range runs from there to one past the last entry: -1024 +
    // 4096 = 3072.
    const auto table =
        CDLookupTable::ReadFrom(*NTest::MakeLutItem({4096, -1024, 16}, words, L"CT LUT", true), false, true, false);
    const CDWindowLevel lut(table.get());
    EXPECT_EQ(lut.GetMin(), -1024);
    EXPECT_EQ(lut.GetMaxPrime(), 3072);
    EXPECT_EQ(lut.GetDicomName(), L"CT LUT");
    EXPECT_TRUE(lut.IsPersistable());
    // A new range keeps the table and its function but not the identity: the type becomes
    // WT_DERIVED, and "CT LUT" gives way to the default name, 50/100 for the range 0 to 100.
    const CDWindowLevel moved = lut.GetUpdatedWindowLevel(CDMinMaxPrime(0, 100));
    EXPECT_EQ(moved.GetTable(), table.get());
    EXPECT_EQ(moved.GetWindowFunction(), WF_VOILUT);
    EXPECT_EQ(moved.GetType(), WT_DERIVED);
    EXPECT_EQ(moved.GetDicomName(), L"50/100");
    // IsPersistable does not tell what WriteTo can store: it is false for this sigmoid of slope 4,
    // a curve that WriteTo does keep under its standard name.
    EXPECT_FALSE(CDWindowLevel(range, WF_SIGMOID1, 4, 0, WT_USER, L"S").IsPersistable());
}

TEST(WindowLevel, ReadingOneSetsVoiData) {
    NTest::CTempDir dir;
    struct SCase {
        const char* name;
        std::function<void(NDcm::CSet*)> fill;
        EDWindowType type;
        EDWindowFunction function;
        double min, maxPrime, slope;
        int error; // logged error id or 0
    };
    // The inner lambda copies the two pointers, as it is called long after this one has returned;
    // they point to string literals, which last. A null pointer leaves its attribute out of the
    // set.
    const auto centerWidth = [](const wchar_t* c, const wchar_t* w) {
        return [c, w](NDcm::CSet* s) {
            if (c) s->InsertValue(kCenter, CString(c));
            if (w) s->InsertValue(kWidth, CString(w));
        };
    };
    const SCase cases[] = {
        {"first of several values", centerWidth(L"40\\400", L"80\\1500"), WT_DICOM, WF_LINEAR, 0, 80, 0, 0},
        {"width missing", centerWidth(L"40", nullptr), WT_NONE, WF_LINEAR, 0, 0, 0, 13533},
        {"LUT wins over center and width",
         [](NDcm::CSet* s) {
             // The range shows which source was used: the table covers 10 to 10 + 4 = 14, whereas
             // center 40 and width 80 would give 0 to 80.
             s->InsertValue(kCenter, L"40");
             s->InsertValue(kWidth, L"80");
             s->InsertValue(NTest::kVOILUTSequence, SequenceOf(NTest::MakeLutItem({4, 10, 16}, {1, 2, 3, 4})));
         },
         WT_DICOM, WF_VOILUT, 10, 14, 0, 0},
        {"empty VOI LUT Sequence",
         [](NDcm::CSet* s) {
             // Once the sequence is there, even empty, the center and width beside it are not used
             // as a fallback: the setting stays WT_NONE and the failure is logged.
             s->InsertValue(kCenter, L"40");
             s->InsertValue(kWidth, L"80");
             s->InsertValue(NTest::kVOILUTSequence, std::make_unique<NDcm::CSequence>());
         },
         WT_NONE, WF_LINEAR, 0, 0, 0, 13532},
        {"standard sigmoid",
         [](NDcm::CSet* s) {
             // The slope 4 comes from the standard's sigmoid, 1 / (1 + exp(-4 (x - center) /
             // width)), and not from any attribute. The range is 100 - 25 to 100 + 25.
             s->InsertValue(kCenter, L"100");
             s->InsertValue(kWidth, L"50");
             s->InsertValue(kFunction, L"SIGMOID");
         },
         WT_DICOM, WF_SIGMOID1, 75, 125, 4, 0},
        {"linear exact",
         [](NDcm::CSet* s) {
             s->InsertValue(kCenter, L"100");
             s->InsertValue(kWidth, L"50");
             s->InsertValue(kFunction, L"LINEAR_EXACT");
         },
         WT_DICOM, WF_LINEAR_EXACT, 75, 125, 0, 0},
        {"one palette",
         [](NDcm::CSet* s) {
             // A single palette keeps the window's range of 75 to 125 but changes both the
             // function and the type, so the setting no longer counts as one stored by the file.
             s->InsertValue(kCenter, L"100");
             s->InsertValue(kWidth, L"50");
             s->InsertValue(kPalettes, SequenceOf(PaletteItem()));
         },
         WT_DERIVED, WF_PALETTE, 75, 125, 0, 0},
        {"two palettes are ignored",
         [](NDcm::CSet* s) {
             s->InsertValue(kCenter, L"100");
             s->InsertValue(kWidth, L"50");
             s->InsertValue(kPalettes, SequenceOf(PaletteItem(), 2));
         },
         WT_DICOM, WF_LINEAR, 75, 125, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case logs to a file of its own, so the message counts below can't include those of
        // an earlier case.
        NTest::CLogCapture log(dir / (std::string(c.name) + ".log"));
        NDcm::CSet set;
        c.fill(&set);
        const CDWindowLevel setting = CDWindowLevel::ReadFrom(set, false);
        EXPECT_EQ(setting.GetType(), c.type);
        EXPECT_EQ(setting.GetWindowFunction(), c.function);
        EXPECT_EQ(setting.GetMin(), c.min);
        EXPECT_EQ(setting.GetMaxPrime(), c.maxPrime);
        EXPECT_EQ(setting.GetSlope(), c.slope);
        // Both messages are counted in every case. A case with error 0 must log neither, and a
        // failing case must log its own message once and not the other.
        for (int id : {13532, 13533}) EXPECT_EQ(log.Logged(id).size(), id == c.error ? 1u : 0u) << id;
        if (c.function == WF_PALETTE) {
            ASSERT_TRUE(setting.GetPaletteColorLUT());
            EXPECT_EQ(setting.GetPaletteColorLUT()->GetName(), L"Flame");
            // The middle of three colours, {255, 128, 0}, comes back as 0x0080FF: the first
            // component is in the lowest byte, 128 is 0x80 in the next, and the third is 0.
            EXPECT_EQ(setting.GetPaletteColorLUT()->GetVOILUTEntry(0.5), 0x0080FFul);
        }
    }
    NTest::CLogCapture log(dir / "text.log");
    NDcm::CSet missing;
    missing.InsertValue(kCenter, L"40");
    CDWindowLevel::ReadFrom(missing, false);
    EXPECT_EQ(log.Logged(13533),
              std::vector<std::string>{"failed to read Window Center or Width ((0028, 1050) or (0028, 1051))"});
}

TEST(WindowLevel, WrittenSettingsReadBack) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log");
    // Center 40 and width 80 give the range 0 to 80, shared by all the settings here but the one
    // made from the table.
    const CDMinMaxPrime range = CDMinMaxPrime::FromCW(40, 80);
    const auto table = CDLookupTable::ReadFrom(*NTest::MakeLutItem({4, 10, 16}, {1, 2, 3, 4}), false, false, false);
    RG<RGB_VAL> colours;
    colours.Add(RGB_VAL{1, 2, 3});
    colours.Add(RGB_VAL{4, 5, 6});
    ref_ptr<const CDPaletteColorLUT> palette(new CDPaletteColorLUT(CGUID(L"1.2.3.77"), L"P", false, colours));
    // One setting for each form of storage: plain window, table, palette, and a sigmoid whose
    // slope 4 is the one the standard's name stands for.
    const CDWindowLevel settings[] = {
        CDWindowLevel(range, WT_USER, L"BRAIN"),
        CDWindowLevel(table.get()),
        CDWindowLevel(range, palette.get()),
        CDWindowLevel(range, WF_SIGMOID1, 4, 0, WT_USER, L"SOFT"),
    };
    for (const CDWindowLevel& s : settings) {
        SCOPED_TRACE(CDWindowLevel::ToString(s.GetWindowFunction()).ToUtf8());
        NDcm::CSet set;
        s.WriteTo(&set);
        const CDWindowLevel back = CDWindowLevel::ReadFrom(set, false);
        EXPECT_EQ(back.GetWindowFunction(), s.GetWindowFunction());
        EXPECT_EQ(back.GetMin(), s.GetMin());
        EXPECT_EQ(back.GetMaxPrime(), s.GetMaxPrime());
        EXPECT_EQ(back.GetSlope(), s.GetSlope());
        // This compares addresses, not contents. For the settings without a table both sides are
        // null.
        EXPECT_EQ(back.GetTable(), s.GetTable()); // the cache gives the very table back
        if (s.GetPaletteColorLUT()) {
            ASSERT_TRUE(back.GetPaletteColorLUT());
            EXPECT_EQ(back.GetPaletteColorLUT()->GetInstanceUID().ToString(), L"1.2.3.77");
            EXPECT_EQ(back.GetPaletteColorLUT()->GetSize(), 2);
        }
        // The function is written for the sigmoid alone. The linear window, table and palette
        // leave it out, and reading it gives an empty text.
        EXPECT_EQ(set.GetString(kFunction), s.GetWindowFunction() == WF_SIGMOID1 ? L"SIGMOID" : L"");
        // A table brings its own range through its descriptor, so no center is stored beside it;
        // the other settings must have one.
        EXPECT_EQ(set.FindValue(kCenter) != nullptr, s.GetWindowFunction() != WF_VOILUT);
    }
    EXPECT_TRUE(log.Logged(13534).empty());
    // A curve the standard cannot name is kept as center and width, and the
    // loss is in the log.
    for (const CDWindowLevel& s : {CDWindowLevel(range, WF_EXPONENTIAL, 2, 1, WT_USER, L"EXP"),
                                   CDWindowLevel(range, WF_SIGMOID1, 3, 0, WT_USER, L"STEEP")}) {
        NDcm::CSet set;
        // SIGMOID in a file stands for slope 4. Writing that name for slope 3 would make every
        // reader draw another curve, so the name is left out and the window reads back as linear.
        s.WriteTo(&set);
        EXPECT_EQ(CDWindowLevel::ReadFrom(set, false).GetWindowFunction(), WF_LINEAR);
        EXPECT_EQ(set.FindValue(kFunction), nullptr);
    }
    // One message for each of the two curves; the settings that were stored in full above logged
    // none.
    EXPECT_EQ(log.Logged(13534).size(), 2u);

    // An item whose explanation has several values: the setting of its
    // first window keeps each value, and writes each back.
    NDcm::CSet several;
    several.InsertValue(kCenter, L"40\\400");
    several.InsertValue(kWidth, L"80\\1500");
    several.InsertValue(kExplanation, L"BRAIN\\BONE");
    const CDWindowLevel first = CDWindowLevel::ReadFrom(several, false);
    EXPECT_EQ(first.GetCenter(), 40);
    NDcm::CSet again;
    first.WriteTo(&again);
    // Reading into a list splits the text at its backslash, so each name can be checked apart. The
    // size is asserted first because the names are then taken by index.
    RG<CString> names;
    ASSERT_TRUE(again.GetValue(kExplanation, &names));
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names[0], L"BRAIN");
    EXPECT_EQ(names[1], L"BONE");
}

// A standard sigmoid saved into a copy of MR_small: pydicom's apply_voi_lut
// of the saved file draws the standard's curve over our setting.
TEST(WindowLevel, SavedSigmoidIsThePeersCurve) {
    NTest::CTempDir dir;
    auto set = NTest::ReadPart10(NTest::kPydicomFiles + "MR_small.dcm");
    ASSERT_TRUE(set);
    // Slope 4 is needed for the setting to be stored as SIGMOID. The range is 250 to 1150.
    const CDWindowLevel sigmoid(CDMinMaxPrime::FromCW(700, 900), WF_SIGMOID1, 4, 0, WT_USER, L"SOFT");
    sigmoid.WriteTo(set.get());
    const std::string path = dir / "sigmoid.dcm";
    ASSERT_TRUE(NTest::WritePart10(*set, path));
    // The setting is read from the saved file and not from the set in memory, so our curve and
    // pydicom's start from the same stored attributes.
    const CDWindowLevel back = CDWindowLevel::ReadFrom(*NTest::ReadPart10(path), false);
    ASSERT_EQ(back.GetWindowFunction(), WF_SIGMOID1);
    ASSERT_EQ(back.GetSlope(), 4);
    // The output spans the stored values' range.
    int bitsStored = 0, representation = 0;
    ASSERT_TRUE(set->GetValue(NDcm::tagBitsStored, &bitsStored));
    ASSERT_TRUE(set->GetValue(NDcm::tagPixelRepresentation, &representation));
    // ldexp(1.0, n) is 2 to the power n. Sixteen signed bits would give -32768 to 32767, and
    // sixteen unsigned bits 0 to 65535.
    const double bottom = representation ? -std::ldexp(1.0, bitsStored - 1) : 0;
    const double top = bottom + std::ldexp(1.0, bitsStored) - 1;
    // One output for each whole value from 0 to 1500, so 1501 entries. The size check also catches
    // lines that could not be parsed, which PeerMapping passes over.
    const auto curve = NTest::PeerMapping(NTest::kVoiPeer + " voi " + path + " 0 0 1500");
    ASSERT_EQ(curve.size(), 1501u);
    for (const auto& [x, y] : curve) {
        // At the center, x = 700, the exponent is 0 and the curve is halfway up. At x = 1150 it is
        // -4 * 450 / 900 = -2, which gives about 0.88 of the span.
        const double ours =
            bottom + (top - bottom) / (1 + std::exp(-back.GetSlope() * (x - back.GetCenter()) / back.GetWidth()));
        // One unit of the output is allowed as difference, whatever the span between bottom and
        // top.
        ASSERT_NEAR(y, ours, 1) << "x " << x;
    }
}

// Center and width under each VOI LUT Function the standard names, read
// from a file and drawn over the output range of pydicom's apply_voi_lut,
// as pydicom draws them; written back, the function keeps its name.
TEST(WindowLevel, StandardFunctionsDrawAsPydicomDraws) {
    NTest::CTempDir dir;
    // The narrow windows are the telling ones: LINEAR_EXACT 40/3 has its edges between whole
    // values, at 38.5 and 41.5, and LINEAR 40.5/1 has no ramp at all but a step just above 40.
    const struct {
        const char* function;
        const char* center;
        const char* width;
        EDWindowFunction ours;
    } cases[] = {
        {"LINEAR_EXACT", "40", "10", WF_LINEAR_EXACT}, {"LINEAR_EXACT", "40", "3", WF_LINEAR_EXACT},
        {"LINEAR", "40", "10", WF_LINEAR},             {"LINEAR", "40.5", "1", WF_LINEAR},
        {"SIGMOID", "40", "10", WF_SIGMOID1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.center + "/" + c.width);
        const std::string path = dir / ("w" + std::to_string(++n) + ".dcm");
        // The work is done on a copy, so the sample file stays as it is, and -nb keeps dcmodify
        // from leaving a backup. Chaining with && makes a failed copy fail the whole command.
        ASSERT_EQ(NTest::Run("cp " + NTest::kPydicomFiles + "MR_small.dcm " + path + " && dcmodify -nb -i '(0028,1050)=" +
                             c.center + "' -i '(0028,1051)=" + c.width + "' -i '(0028,1056)=" + c.function + "' " +
                             path),
                  0);
        CDImage image{CString::FromUtf8(path)};
        ASSERT_EQ(image.GetWindowLevelCount(), 1);
        const CDWindowLevel& setting = image.GetWindowLevel(0);
        ASSERT_EQ(setting.GetWindowFunction(), c.ours);
        const auto peer = NTest::PeerMapping(NTest::kVoiPeer + " voi " + path + " 0 0 100");
        ASSERT_EQ(peer.size(), 101u);
        // pydicom's own extremes serve as the output range for MapValue. This works because 0 to
        // 100 reaches well past both ends of each window; even the sigmoid of width 10 is within
        // about a ten-millionth of the span at x = 0.
        double yMin = peer.begin()->second, yMax = yMin;
        for (const auto& [x, y] : peer) {
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
        }
        // If the output were flat, the range passed to MapValue would be empty and the comparison
        // would say nothing about the curve.
        ASSERT_GT(yMax, yMin);
        // The tolerance is half a step on a scale of 255, so a span of 255 allows a difference of
        // 0.5.
        for (const auto& [x, y] : peer)
            ASSERT_NEAR(setting.MapValue(x, yMin, yMax), y, 0.5 / 255 * (yMax - yMin)) << "x " << x;
        NDcm::CSet written;
        setting.WriteTo(&written);
        // LINEAR is what the standard assumes when the function is absent, so it is written by
        // leaving the attribute out. The std::string makes this a comparison of text, not of
        // pointers.
        EXPECT_EQ(written.GetString(kFunction), std::string(c.function) == "LINEAR" ? L"" : CString(c.function));
        EXPECT_EQ(CDWindowLevel::ReadFrom(written, false).GetWindowFunction(), c.ours);
    }
    EXPECT_EQ(CDWindowLevel::FromString(L"linear_exact"), WF_LINEAR_EXACT);
    EXPECT_EQ(CDWindowLevel::ToString(WF_LINEAR_EXACT), L"LINEAR_EXACT");
}

// "lut first count bits name" and "window center width name" lines of our list.
std::vector<std::string> OurListing(const CDImage& image) {
    std::vector<std::string> lines;
    for (int i = 0; i < image.GetWindowLevelCount(); ++i) {
        const CDWindowLevel& s = image.GetWindowLevel(i);
        EXPECT_EQ(s.GetType(), WT_DICOM);
        // A new stream for each line keeps the default number format, which prints 40.0 as "40".
        // PeerListing formats its numbers the same way, and the lists are compared as text.
        std::ostringstream line;
        if (const CDLookupTable* t = s.GetTable())
            line << "lut " << t->GetFirstMappedIndex() << " " << t->GetMappedEntryCount() << " " << t->GetBitsPerEntry()
                 << " " << t->GetName().ToUtf8();
        else
            line << "window " << s.GetCenter() << " " << s.GetWidth() << " " << s.GetDicomName().ToUtf8();
        lines.push_back(line.str());
    }
    return lines;
}

std::vector<std::string> PeerListing(const std::string& path) {
    std::vector<std::string> lines;
    // Each line is taken apart and put together again, because the two programs may print numbers
    // differently, such as 40.0 and 40; after that only real differences remain.
    for (const std::string& line : NTest::PeerLines(NTest::kVoiPeer + " windows " + path)) {
        std::istringstream in(line);
        std::string kind, name;
        in >> kind;
        if (kind == "lut") {
            int first = 0, count = 0, bits = 0;
            in >> first >> count >> bits;
            // ws skips the blank after the last number and getline takes the rest, so a name with
            // a blank in it, such as "LUT A", stays whole.
            std::getline(in >> std::ws, name);
            lines.push_back("lut " + std::to_string(first) + " " + std::to_string(count) + " " + std::to_string(bits) +
                            " " + name);
            continue;
        }
        double center = 0, width = 0;
        in >> center >> width;
        // With no explanation on the line, getline reads nothing and name keeps the empty text it
        // was created with, which leads to the default name below.
        std::getline(in >> std::ws, name);
        if (width <= 0) continue; // not a window: skipped without a message
        std::ostringstream out;
        // An empty explanation is named by the window itself.
        out << "window " << center << " " << width << " ";
        if (name.empty())
            out << center << "/" << width;
        else
            out << name;
        lines.push_back(out.str());
    }
    return lines;
}

TEST(ImageWindows, ListsEqualPydicomsReading) {
    NTest::CTempDir dir;
    const std::string mr = NTest::kPydicomFiles + "MR_small.dcm";
    const std::string a = dir / "a.dcm", b = dir / "b.dcm";
    // Each file is built from the one before, so these commands must run in this order, and a
    // failure ends the test. a.dcm is only a step on the way and is not compared itself.
    ASSERT_EQ(NTest::Run("dcmmklut -q -b 16 -e 2200 -r 20 -E 'LUT A' +Fi " + mr + " " + a), 0);
    ASSERT_EQ(NTest::Run("dcmmklut -q -b 12 -e 1000 -f 100 -E 'LUT B' +Fi " + a + " " + b), 0);
    const std::string c = dir / "c.dcm";
    // This makes the pairs 40/80, 400/1500, 1000/0 and 7/-3 with names for the first two only; the
    // last two are expected in neither list. Each doubled backslash reaches the shell as one, and
    // the single quotes keep the shell from changing it.
    ASSERT_EQ(NTest::Run("cp " + b + " " + c +
                         " && dcmodify -nb -i '(0028,1050)=40\\400\\1000\\7' -i "
                         "'(0028,1051)=80\\1500\\0\\-3' -i '(0028,1055)=BRAIN\\BONE' " +
                         c),
              0);
    for (const std::string& path : {mr, b, c}) {
        SCOPED_TRACE(path);
        CDImage image{CString::FromUtf8(path)};
        const std::vector<std::string> ours = OurListing(image);
        // Two empty lists would be equal, so this makes sure there was something to compare.
        EXPECT_FALSE(ours.empty());
        EXPECT_EQ(ours, PeerListing(path));
    }
}

TEST(ImageWindows, PairsAndInsertsAsStored) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log");
    auto image = NTest::MakeImage(L"1.2.3.5", L"1.2.3.4");
    // Two centers but one width: only 40/400 forms a pair, and the second center is dropped.
    image->InsertValue(kCenter, L"40\\400");
    image->InsertValue(kWidth, L"400");
    ASSERT_EQ(image->GetWindowLevelCount(), 1); // the smaller list counts
    EXPECT_EQ(image->GetWindowLevel(0).GetDicomName(), L"40/400");
    // The list has to follow the attributes each time they change. Neither width, 0 or -5, makes a
    // window, and leaving them out logs no message.
    image->InsertValue(kWidth, L"0\\-5");
    EXPECT_EQ(image->GetWindowLevelCount(), 0);
    EXPECT_TRUE(log.Logged(13206).empty());

    // A user's setting comes back stored, after the VOI LUTs.
    image->InsertValue(kCenter, L"40");
    image->InsertValue(kWidth, L"80");
    image->InsertValue(NTest::kVOILUTSequence, SequenceOf(NTest::MakeLutItem({4, 0, 16}, {1, 2, 3, 4})));
    ASSERT_EQ(image->GetWindowLevelCount(), 2);
    // Index 0 is asked for, but tables come first in the list, so MINE lands at index 1 ahead of
    // 40/80. Its type turns from WT_USER to WT_DICOM, as the list is read back from the
    // attributes.
    image->InsertWindowLevel(0, std::make_unique<CDWindowLevel>(CDMinMaxPrime(0, 1000), WT_USER, L"MINE"));
    ASSERT_EQ(image->GetWindowLevelCount(), 3);
    EXPECT_EQ(image->GetWindowLevel(0).GetWindowFunction(), WF_VOILUT);
    EXPECT_EQ(image->GetWindowLevel(1).GetDicomName(), L"MINE");
    EXPECT_EQ(image->GetWindowLevel(1).GetType(), WT_DICOM);
    EXPECT_EQ(image->GetWindowLevel(2).GetCenter(), 40);
    // Writing the list also gives the unnamed window its default name, 40/80, so that the names
    // stay in step with the centers. The table adds no entry here.
    EXPECT_EQ(image->GetString(kExplanation), L"MINE\\40/80");

    // Removing the only VOI LUT leaves the sequence, so it is read again.
    image->RemoveWindowLevel(0);
    EXPECT_EQ(image->GetWindowLevelCount(), 3);
    // The list closes up after each removal, so the same index takes out first MINE and then
    // 40/80, leaving the table.
    image->RemoveWindowLevel(1);
    image->RemoveWindowLevel(1);
    EXPECT_EQ(image->GetWindowLevelCount(), 1);
    image->RemoveWindowLevel(0);
    EXPECT_EQ(image->GetWindowLevelCount(), 1);
    // With the last window gone the center stays in the set as an empty value. It is not removed,
    // so FindValue still returns something to ask.
    EXPECT_TRUE(image->FindValue(kCenter)->IsEmpty());
    EXPECT_NE(image->FindValue(NTest::kVOILUTSequence), nullptr);

    // Standard sigmoids survive the list's write; any other curve goes.
    image->RemoveValue(NTest::kVOILUTSequence);
    image->InsertWindowLevel(
        0, std::make_unique<CDWindowLevel>(CDMinMaxPrime(0, 100), WF_SIGMOID1, 4, 0, WT_USER, L"SIG"));
    image->InsertWindowLevel(
        1, std::make_unique<CDWindowLevel>(CDMinMaxPrime(0, 100), WF_EXPONENTIAL, 2, 0, WT_USER, L"EXP"));
    // Two were inserted but one is left: the exponential curve has no standard name and is dropped
    // from the list, unlike in a single setting's WriteTo, which keeps its center and width.
    ASSERT_EQ(image->GetWindowLevelCount(), 1);
    EXPECT_EQ(image->GetWindowLevel(0).GetWindowFunction(), WF_SIGMOID1);
    EXPECT_EQ(image->GetString(kFunction), L"SIGMOID");
}

// LINEAR_EXACT windows of an image stay exact while all its windows are;
// beside a LINEAR one each goes as the linear window that draws its line.
TEST(ImageWindows, ExactWindowsKeepTheirLineBesideLinearOnes) {
    auto image = NTest::MakeImage(L"1.2.3.5", L"1.2.3.4");
    // The exact windows rise from 35 to 45 and from 98.5 to 101.5; the single function value
    // applies to both.
    image->InsertValue(kCenter, L"40\\100");
    image->InsertValue(kWidth, L"10\\3");
    image->InsertValue(kFunction, L"LINEAR_EXACT");
    ASSERT_EQ(image->GetWindowLevelCount(), 2);
    // These are copies, not references, because the insertions below rebuild the list and the
    // originals are needed for the comparison at the end.
    const CDWindowLevel exact = image->GetWindowLevel(0), narrow = image->GetWindowLevel(1);
    EXPECT_EQ(exact.GetWindowFunction(), WF_LINEAR_EXACT);
    image->InsertWindowLevel(2, std::make_unique<CDWindowLevel>(narrow));
    EXPECT_EQ(image->GetString(kFunction), L"LINEAR_EXACT");
    // One function attribute serves all windows of the image, so a single LINEAR window takes
    // LINEAR_EXACT away from the others too, and they have to be converted to keep their line.
    image->InsertWindowLevel(0, std::make_unique<CDWindowLevel>(CDMinMaxPrime::FromCW(500, 1000), WT_USER, L"L"));
    EXPECT_EQ(image->FindValue(kFunction), nullptr);
    ASSERT_EQ(image->GetWindowLevelCount(), 4);
    // Index 0 is the window just inserted, so the two originals have moved to 1 and 2. By the
    // standard's formulas exact 40/10 rises from 35 to 45, and so does LINEAR 40.5/11: half a unit
    // more center and one more width.
    for (int i : {1, 2}) {
        const CDWindowLevel& twin = image->GetWindowLevel(i);
        const CDWindowLevel& original = i == 1 ? exact : narrow;
        EXPECT_EQ(twin.GetWindowFunction(), WF_LINEAR);
        // The range covers both ramps with room on either side. Steps of 0.25 have no rounding
        // error and also meet values between whole numbers, such as the edges at 98.5 and 101.5.
        for (double x = 20; x <= 120; x += 0.25)
            ASSERT_NEAR(twin.MapValue(x, 0, 255), original.MapValue(x, 0, 255), 1e-9) << i << " x " << x;
    }
}

} // namespace
