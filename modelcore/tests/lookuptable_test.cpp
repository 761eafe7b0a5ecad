// Lookup tables: reading descriptors and data (packed 8-bit entries among
// them) against dcmmklut's own listing, the process-wide cache, the
// rescaled and inverted copies, entry lookups, and the modality transform
// of images against pydicom's apply_modality_lut.
#include "modelcore/image.h"
#include "modelcore/lookuptable.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"
#include "modelcore/windowlevel.h"
#include "testsupport/logcapture.h"
#include "voitest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using NTest::MakeLutItem;

// Reads by zero-based position, not by stored value, so the table's first mapped value has no
// effect on the result: a table starting at -1024 is still listed from its first entry.
std::vector<unsigned> Entries(const CDLookupTable& table) {
    std::vector<unsigned> entries;
    for (int i = 0; i < table.GetMappedEntryCount(); ++i) entries.push_back(table.GetPresentationLUTEntry(i));
    return entries;
}

// dcmmklut's +Fo listing: input value and entry per line.
std::vector<std::pair<int, unsigned>> Listing(const std::string& path) {
    // A line that does not begin with two numbers is dropped without an error, so callers compare
    // the number of pairs with the table's entry count before they trust the entries.
    std::vector<std::pair<int, unsigned>> lines;
    for (const std::string& line : NTest::ReadLines(path)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        int input = 0;
        unsigned entry = 0;
        if (in >> input >> entry) lines.emplace_back(input, entry);
    }
    return lines;
}

// Null when the file cannot be read or has no VOI LUT item. The three flags of ReadFrom, as the
// cache test below shows, select a modality LUT (which has a type such as HU), a signed first
// value, and a first value forced to 0.
ref_ptr<const CDLookupTable> ReadVoiLutOf(const std::string& path, bool isSigned) {
    auto set = NTest::ReadPart10(path);
    const NDcm::CSet* item = set ? NTest::FirstItem(*set, NTest::kVOILUTSequence) : nullptr;
    return item ? CDLookupTable::ReadFrom(*item, false, isSigned, false) : nullptr;
}

// Each case gives the descriptor as stored (entry count, first mapped value, bits per entry) and
// the data words, then what the table must report. The mapped range is the largest entry actually
// present, not the limit set by the bits: 12 bits holding 1, 2, 4095 give 4095, but 16 bits
// holding 0, 7, 9 give 9. A table of zeros reports 1.
TEST(LookupTable, DescriptorsAndDataReadAsStored) {
    NTest::CTempDir dir;
    struct SCase {
        const char* name;
        std::vector<int> descriptor;
        std::vector<unsigned> words;
        bool isSigned;
        bool ss;
        int first, count, bits;
        unsigned range;
        // 11587 is expected when the descriptor's count and the data disagree, and the data's
        // count wins (10 declared, 3 found: 3). 11588 is expected when an entry exceeds the
        // declared bits; the entry is kept as it is, so 300 in an 8-bit table stays 300.
        int warning; // 0, 11587 or 11588
    };
    std::vector<unsigned> full(65536);
    for (unsigned i = 0; i < full.size(); ++i) full[i] = i;
    // Whether 8-bit data is packed shows in the number of words: 6 entries in 3 words are two to a
    // word, while 3 entries in 3 words are one to a word, which is how 300 can occur. With a
    // signed first value, 65535 becomes 65535 - 65536 = -1.
    const SCase cases[] = {
        {"0 entries mean 65536", {0, 0, 16}, full, false, false, 0, 65536, 16, 65535, 0},
        {"unsigned first 65535", {3, 65535, 12}, {1, 2, 4095}, false, false, 65535, 3, 12, 4095, 0},
        {"signed first 65535 is -1", {3, 65535, 12}, {1, 2, 4095}, true, false, -1, 3, 12, 4095, 0},
        {"SS descriptor", {3, -1024, 16}, {0, 7, 9}, true, true, -1024, 3, 16, 9, 0},
        {"8 bits holding 300", {3, 0, 8}, {0, 300, 2}, false, false, 0, 3, 16, 300, 11588},
        {"count differs", {10, 0, 16}, {5, 6, 7}, false, false, 0, 3, 16, 7, 11587},
        {"packed even", {6, 0, 8}, {0x0201, 0x0403, 0x0605}, false, false, 0, 6, 8, 6, 0},
        {"packed odd", {5, 0, 8}, {0x0201, 0x0403, 0x0005}, false, false, 0, 5, 8, 5, 0},
        {"all zero", {2, 0, 16}, {0, 0}, false, false, 0, 2, 16, 1, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A log for each case, so that the counts below are not raised by warnings of earlier
        // cases.
        NTest::CLogCapture log(dir / (std::string(c.name) + ".log"));
        const ref_ptr<const CDLookupTable> table =
            CDLookupTable::ReadFrom(*MakeLutItem(c.descriptor, c.words, L"T", c.ss), false, c.isSigned, false);
        ASSERT_TRUE(table);
        EXPECT_EQ(table->GetFirstMappedIndex(), c.first);
        EXPECT_EQ(table->GetMappedEntryCount(), c.count);
        EXPECT_EQ(table->GetBitsPerEntry(), c.bits);
        EXPECT_EQ(table->GetMappedRange(), c.range);
        // Both numbers are checked in every case, so a case that expects one warning also fails
        // when the other is logged.
        EXPECT_EQ(log.Logged(11587).size(), c.warning == 11587 ? 1u : 0u);
        EXPECT_EQ(log.Logged(11588).size(), c.warning == 11588 ? 1u : 0u);
    }
    // Packed entries come low byte first.
    const auto packed = CDLookupTable::ReadFrom(*MakeLutItem({5, 0, 8}, {0x0201, 0x0403, 0x0005}), false, false, false);
    // The fifth entry is the low byte of 0x0005. Its high byte only fills the word and must not
    // turn up as a sixth entry.
    EXPECT_EQ(Entries(*packed), (std::vector<unsigned>{1, 2, 3, 4, 5}));
    // 65536 entries go back out with a descriptor count of 0.
    const auto big = CDLookupTable::ReadFrom(*MakeLutItem({0, 0, 16}, full), false, false, false);
    NDcm::CSet written;
    // The count has to fit in 16 bits, whose largest value is 65535, so 65536 wraps to 0, the same
    // form the table was read from.
    big->WriteTo(&written);
    RG<int> descriptor;
    ASSERT_TRUE(written.GetValue(NTest::kLUTDescriptor, &descriptor));
    EXPECT_EQ(descriptor[0], 0);
}

TEST(LookupTable, BrokenItemsFailWithTheirMessages) {
    NTest::CTempDir dir;
    // One capture serves the whole test, so the counts add up: one message after the descriptor
    // with two values instead of three, two after the empty set, and still two after the item
    // without data.
    NTest::CLogCapture log(dir / "log");
    EXPECT_FALSE(CDLookupTable::ReadFrom(*MakeLutItem({4096, 0}, {1, 2}), false, false, false));
    EXPECT_EQ(log.Logged(13523), std::vector<std::string>{"(0028, 3002): failed to read LUT descriptor"});
    NDcm::CSet empty;
    EXPECT_FALSE(CDLookupTable::ReadFrom(empty, false, false, false));
    EXPECT_EQ(log.Logged(13523).size(), 2u);
    // No LUT Data: a quiet failure.
    EXPECT_FALSE(CDLookupTable::ReadFrom(*MakeLutItem({2, 0, 16}, {}, L"x", false, false), false, false, false));
    EXPECT_EQ(log.Logged(13523).size(), 2u);
}

TEST(LookupTable, DcmmklutTablesReadAsItsListingSays) {
    NTest::CTempDir dir;
    struct SCase {
        const char* name;
        std::string options;
        bool isSigned;
        // The listing of this run gives the entries (dcmmklut lists packed
        // 8-bit tables wrongly, so they are compared with the word-aligned twin).
        std::string listingOptions;
    };
    const SCase cases[] = {
        {"16-bit", "-b 16 -e 300 -r 40", false, ""},
        {"8-bit packed", "-b 8 -e 255 -r 40", false, "-b 8 -e 255 -r 40 +a"},
        {"8-bit word-aligned", "-b 8 -e 256 -r 40 +a", false, ""},
        {"signed", "-b 16 -e 100 -f -50 -r 10", true, ""},
        {"65536 entries", "-b 16 -e 65536 -r 99", false, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir / "lut.dcm", listing = dir / "lut.txt", twin = dir / "twin.dcm";
        ASSERT_EQ(NTest::Run("dcmmklut -q " + c.options + " +Fo " + listing + " " + file), 0);
        // The second run writes its listing over the first one, while the packed table stays in
        // its own file. The table read below is therefore the packed one and the expected entries
        // are those of the twin, whose file is not read.
        if (!c.listingOptions.empty()) {
            ASSERT_EQ(NTest::Run("dcmmklut -q " + c.listingOptions + " +Fo " + listing + " " + twin), 0);
        }
        const ref_ptr<const CDLookupTable> table = ReadVoiLutOf(file, c.isSigned);
        ASSERT_TRUE(table);
        const auto expected = Listing(listing);
        ASSERT_EQ(table->GetMappedEntryCount(), static_cast<int>(expected.size()));
        EXPECT_EQ(table->GetFirstMappedIndex(), expected.front().first);
        // The lookup takes the input value itself, not a position: in the signed case the first
        // line is for input -50 and must give the table's first entry.
        for (const auto& [input, entry] : expected)
            ASSERT_EQ(table->GetModalityLUTEntry(input), entry) << "input " << input;
        // One item read twice is one object.
        EXPECT_EQ(ReadVoiLutOf(file, c.isSigned).get(), table.get());
    }
}

// Identity of the pointers is the test of sharing. The first table is held to the end, so its
// address cannot be reused by a later one and a differing pointer does mean a different table.
TEST(LookupTable, CacheSharesEqualTablesOnly) {
    const auto item = MakeLutItem({3, 0, 16}, {0, 10, 20});
    const auto a = CDLookupTable::ReadFrom(*item, false, false, false);
    EXPECT_EQ(CDLookupTable::ReadFrom(*item, false, false, false).get(), a.get());
    // Another explanation, another LUT type, another signed flag or a zeroed
    // first value is another table.
    EXPECT_NE(CDLookupTable::ReadFrom(*MakeLutItem({3, 0, 16}, {0, 10, 20}, L"LUT2"), false, false, false).get(),
              a.get());
    auto hu = MakeLutItem({3, 0, 16}, {0, 10, 20});
    hu->InsertValue(NDcm::CTag(0x0028, 0x3004), L"HU");
    // The same three entries read as a modality LUT: the item's type is taken when it has one, and
    // US stands in when it has none. The type alone keeps the two apart.
    const auto modalityHU = CDLookupTable::ReadFrom(*hu, true, false, false);
    const auto modalityUS = CDLookupTable::ReadFrom(*item, true, false, false);
    EXPECT_EQ(modalityHU->GetLUTType(), L"HU");
    EXPECT_EQ(modalityUS->GetLUTType(), L"US");
    EXPECT_NE(modalityHU.get(), modalityUS.get());
    // The first value is 0 and reads the same signed or unsigned, yet the flag by itself makes
    // another table.
    EXPECT_NE(CDLookupTable::ReadFrom(*item, false, true, false).get(), a.get());
    const auto shifted = MakeLutItem({3, 5, 16}, {0, 10, 20});
    // With its first value 5 forced to 0 this item has the same content as the first one. Tables
    // are thus matched by what was read, after the zeroing, and not by the item they came from.
    EXPECT_EQ(CDLookupTable::ReadFrom(*shifted, false, false, true).get(), a.get());
    // A table that is let go leaves the cache: the next read makes a new one.
    const CDLookupTable* before = a.get();
    const ref_ptr<const CDLookupTable> copy = a->CreateInvertedCopy();
    EXPECT_NE(copy.get(), before);
}

// The three lookups address a table differently: the presentation lookup by position from 0, the
// modality lookup by stored value, and the VOI lookup by a fraction of the table's range. All that
// fall outside here are held to the first or last entry.
TEST(LookupTable, CopiesAndEntryLookups) {
    const auto table = CDLookupTable::ReadFrom(*MakeLutItem({3, 0, 16}, {0, 10, 20}, L"LUT1"), false, false, false);
    const auto inverted = table->CreateInvertedCopy();
    EXPECT_EQ(inverted->GetName(), L"(-) LUT1");
    EXPECT_EQ(Entries(*inverted), (std::vector<unsigned>{20, 10, 0}));
    // An unsigned table loses as much at the top as below 0.
    const auto rescaled = table->CreateRescaledCopy(CDMinMaxPrime(-100, 300));
    // The range -100 to 300 is 400 wide. The 100 below 0 are cut off and another 100 at the top,
    // which leaves 400 - 200 = 200 positions starting at 0.
    EXPECT_EQ(rescaled->GetFirstMappedIndex(), 0);
    EXPECT_EQ(rescaled->GetMappedEntryCount(), 200);
    EXPECT_EQ(rescaled->GetName(), L"LUT1 (rescaled)");
    EXPECT_EQ(rescaled->GetPresentationLUTEntry(0), 0u);
    // Three entries share 200 positions: 67 * 3 / 200 = 1.005 lies just inside the second share,
    // and 199 * 3 / 200 = 2.985 in the last.
    EXPECT_EQ(rescaled->GetPresentationLUTEntry(67), 10u);
    EXPECT_EQ(rescaled->GetPresentationLUTEntry(199), 20u);
    // Copies stay out of the cache.
    NDcm::CSet item;
    // Reading back an item with the copy's own content would return the copy itself if it were in
    // the cache.
    inverted->WriteTo(&item);
    EXPECT_NE(CDLookupTable::ReadFrom(item, false, false, false).get(), inverted.get());
    // A range of no width gives a table without entries, not a null pointer.
    EXPECT_EQ(table->CreateRescaledCopy(CDMinMaxPrime(10, 10))->GetMappedEntryCount(), 0);

    std::vector<unsigned> words(4096);
    for (unsigned i = 0; i < words.size(); ++i) words[i] = i * 3;
    const auto ct = CDLookupTable::ReadFrom(*MakeLutItem({4096, -1024, 16}, words, L"CT", true), false, true, false);
    // Positions before the start and past the end give the first and last entry: 4106 is answered
    // with entry 4095.
    EXPECT_EQ(ct->GetPresentationLUTEntry(-5), 0u);
    EXPECT_EQ(ct->GetPresentationLUTEntry(4096 + 10), 4095u * 3);
    EXPECT_EQ(ct->GetModalityLUTEntry(-1024), 0u);
    // 0.999 of 4096 entries is 4091.9, which lands in entry 4091. The fraction 1.0 gives the last
    // entry, 4095, and not one past it.
    EXPECT_EQ(ct->GetVOILUTEntry(0.999), 4091u * 3);
    EXPECT_EQ(ct->GetVOILUTEntry(1.0), 4095u * 3);
    EXPECT_EQ(ct->GetVOILUTEntry(-0.5), 0u);
}

// Every stored value of a CT VOI LUT of 3000 entries and of an MR one (and
// a few beyond either end) maps through the table's entry, through the
// setting and through a copy spread over the table's own range as pydicom's
// apply_voi_lut maps it. The entries are random, so that a neighbour differs.
TEST(LookupTable, VoiLutsMapEveryStoredValueAsPydicomDoes) {
    NTest::CTempDir dir;
    const struct {
        const char* name;
        std::string source;
        std::string options;
    } cases[] = {
        {"ct", NTest::kPydicomFiles + "CT_small.dcm", "-b 16 -e 3000 -f -1000 -r 3000 -rs 7"},
        {"mr", NTest::kPydicomFiles + "MR_small.dcm", "-b 12 -e 2200 -f 100 -r 2200 -rs 8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".dcm");
        ASSERT_EQ(NTest::Run("dcmmklut -q " + c.options + " +Fi " + c.source + " " + path), 0);
        CDImage image{CString::FromUtf8(path)};
        ASSERT_GE(image.GetWindowLevelCount(), 1);
        const CDWindowLevel& setting = image.GetWindowLevel(0);
        ASSERT_EQ(setting.GetWindowFunction(), WF_VOILUT);
        const CDLookupTable* table = setting.GetTable();
        const int first = table->GetFirstMappedIndex(), count = table->GetMappedEntryCount();
        const auto expected = NTest::PeerMapping(NTest::kVoiPeer + " voi " + path + " 0 " + std::to_string(first - 10) +
                                                 " " + std::to_string(first + count + 10));
        // Both ends of the requested span are included. For 3000 entries from -1000 that is -1010
        // to 2010, or 3021 values: 10 below the table, its 3000, and 11 above.
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(count + 21));
        // The highest output the bits allow, 65535 for 16 bits. Mapping to 0 through this value
        // leaves entries unscaled, so they can be compared with pydicom's directly.
        const double top = std::ldexp(1.0, table->GetBitsPerEntry()) - 1;
        const auto copy = table->CreateRescaledCopy(setting.GetRange());
        // Over its own range the copy has one position for each entry, so a position is simply the
        // value minus the first mapped value.
        ASSERT_EQ(copy->GetMappedEntryCount(), count);
        for (const auto& [value, output] : expected) {
            // Runs below 0 and above 1 for the values beyond the ends, which checks the clamping
            // in all three lookups.
            const double x = (value - setting.GetMin()) / setting.GetWidth();
            ASSERT_EQ(table->GetVOILUTEntry(x), output) << "value " << value;
            ASSERT_EQ(setting.MapValue(value, 0, top), output) << "value " << value;
            ASSERT_EQ(copy->GetPresentationLUTEntry(value - first), output) << "value " << value;
        }
    }
}

// The constructor takes the intercept first, then the slope: 1000 * 2 - 1024 = 976. The object is
// written to twice in a set order: it must hold rescale values before the table is written, or
// their absence afterwards would prove nothing.
TEST(ModalityLUT, ValueTypeAndWriting) {
    CDModalityLUT rescale(-1024, 2);
    EXPECT_EQ(rescale[1000], 976);
    EXPECT_FALSE(rescale.IsIdentity());
    EXPECT_TRUE(CDModalityLUT().IsIdentity());
    EXPECT_TRUE(rescale == CDModalityLUT(-1024, 2));
    EXPECT_FALSE(rescale == CDModalityLUT(-1024, 1));

    // Slope 0 writes nothing.
    auto object = NTest::MakeObject<CDOtherIOD>(L"1.2.3.9", L"OT", L"1.2.3.4");
    CDModalityLUT(5, 0).WriteTo(object.get());
    EXPECT_EQ(object->FindValue(NDcm::CTag(0x0028, 0x1053)), nullptr);
    // A table replaces the rescale values, which replace a table in turn.
    rescale.WriteTo(object.get());
    EXPECT_EQ(object->GetString(NDcm::CTag(0x0028, 0x1054)), L"US");
    auto item = MakeLutItem({3, 0, 16}, {7, 8, 9});
    auto sequence = std::make_unique<NDcm::CSequence>();
    sequence->InsertSet(0, std::move(item));
    auto withTable = NTest::MakeObject<CDOtherIOD>(L"1.2.3.10", L"OT", L"1.2.3.4");
    withTable->InsertValue(NDcm::CTag(0x0028, 0x3000), std::move(sequence));
    CDModalityLUT fromTable;
    // The table starts at stored value 0, so stored value 1 takes the second entry, 8.
    fromTable.ReadFrom(withTable.get(), CCodecMetaData());
    ASSERT_TRUE(fromTable.GetTable());
    EXPECT_FALSE(fromTable.IsIdentity());
    EXPECT_EQ(fromTable[1], 8);
    EXPECT_EQ(fromTable.GetOutputScale(), 1);
    fromTable.WriteTo(object.get());
    EXPECT_EQ(object->FindValue(NDcm::CTag(0x0028, 0x1052)), nullptr);
    CDModalityLUT again;
    again.ReadFrom(object.get(), CCodecMetaData());
    EXPECT_TRUE(again == fromTable); // the same cached table
}

// With 12 bits, stored values run from 0 to 4095, or from -2048 to 2047 when signed. The output
// must be signed once the mapped range reaches below 0: intercept -100 maps 0 to -100, and slope
// -1 maps 4095 to -4095. Null leaves the rescale attribute out of the image, so the sign of the
// stored values decides.
TEST(ModalityLUT, OutputSignedFollowsModalityAndRange) {
    struct SCase {
        const wchar_t* modality;
        const wchar_t* intercept;
        const wchar_t* slope;
        const wchar_t* representation;
        bool isSigned;
    };
    const SCase cases[] = {
        {L"CT", L"-1024", L"1", L"0", true},   {L"MR", L"0", L"1", L"0", false},
        {L"MR", L"-100", L"1", L"0", true},    {L"MR", L"0", L"-1", L"0", true},
        {L"MR", nullptr, nullptr, L"1", true}, {L"MR", nullptr, nullptr, L"0", false},
    };
    for (const SCase& c : cases) {
        auto image = NTest::MakeImage(L"1.2.3.5", L"1.2.3.4");
        image->InsertValue(NDcm::tagModality, CString(c.modality));
        if (c.intercept) image->InsertValue(NDcm::CTag(0x0028, 0x1052), CString(c.intercept));
        if (c.slope) image->InsertValue(NDcm::CTag(0x0028, 0x1053), CString(c.slope));
        image->InsertValue(NDcm::tagPixelRepresentation, CString(c.representation));
        CCodecMetaData meta;
        meta.m_nBitsStored = 12;
        // The sign is given both in the image and in the codec's data, and the two have to agree
        // for the case to mean one thing.
        meta.m_bSigned = CString(c.representation) == L"1";
        CDModalityLUT lut;
        lut.ReadFrom(image.get(), meta);
        EXPECT_EQ(lut.IsOutputSigned(), c.isSigned) << CString(c.modality).ToUtf8() << " " << (c.intercept ? 1 : 0);
    }
}

// The mapping of every stored value of the file, ours against pydicom's.
void ExpectMappingLikePydicom(const CDImage& image, const std::string& path) {
    const auto expected = NTest::PeerMapping(NTest::kVoiPeer + " modality '" + path + "'");
    // Without this an empty answer from the peer would pass, as the loop would compare nothing. A
    // failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_FALSE(expected.empty());
    const CDModalityLUT& lut = image.GetModalityLUT();
    for (const auto& [value, mapped] : expected) ASSERT_DOUBLE_EQ(lut[value], mapped) << "stored value " << value;
}

TEST(ModalityLUT, ImagesMapLikePydicomAlsoAfterARescaleChange) {
    NTest::CTempDir dir;
    const std::string ct = NTest::kPydicomFiles + "CT_small.dcm";
    CDImage image{CString::FromUtf8(ct)};
    ExpectMappingLikePydicom(image, ct);
    // Kept as a reference across the changes below, so the later checks see whether this same
    // object is updated.
    const CDModalityLUT& lut = image.GetModalityLUT();
    EXPECT_TRUE(lut.IsOutputSigned());
    EXPECT_EQ(image.MapPixelValue(1000), -24);

    // The object handed out follows the change in place.
    ASSERT_TRUE(image.Load());
    image.InsertValue(NDcm::CTag(0x0028, 0x1053), 2.5);
    EXPECT_EQ(&image.GetModalityLUT(), &lut);
    EXPECT_EQ(lut.GetSlope(), 2.5);
    const std::string changed = dir / "changed.dcm";
    // Written after the change, so pydicom computes with slope 2.5 from the file while the image
    // uses its updated transform.
    ASSERT_TRUE(NTest::WritePart10(*image.GetSet(), changed));
    ExpectMappingLikePydicom(image, changed);

    // Slope 0 counts as 1 in both paths.
    image.InsertValue(NDcm::CTag(0x0028, 0x1053), 0.0);
    EXPECT_EQ(lut.GetSlope(), 1);
    // The transform and the image's own mapping must treat slope 0 alike. Counting it as 1 also
    // keeps the mapping reversible: 1000 - 1024 = -24, and back to 1000.
    EXPECT_EQ(lut[1000], image.MapPixelValue(1000));
    EXPECT_EQ(image.UnmapPixelValue(-24), 1000);

    // A modality LUT made by dcmmklut takes the place of the rescale values.
    const std::string table = dir / "table.dcm";
    ASSERT_EQ(NTest::Run("dcmmklut -q +Tm -b 16 -e 4096 -f -100 -r 30 +Fi " + ct + " " + table), 0);
    CDImage withTable{CString::FromUtf8(table)};
    ExpectMappingLikePydicom(withTable, table);
    ASSERT_TRUE(withTable.GetModalityLUT().GetTable());
    // The first value must come back signed: the same 16 bits read unsigned would be 65536 - 100 =
    // 65436.
    EXPECT_EQ(withTable.GetModalityLUT().GetTable()->GetFirstMappedIndex(), -100);
}

} // namespace
