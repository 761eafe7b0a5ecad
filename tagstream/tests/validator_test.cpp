// The validator's checks of a data set: the VRs of its elements against a
// dictionary of the test's own, the set against the IOD of its class in a
// "dcmiod.xml" of the test's own, and the character sets its texts need.
#include "tagstream/validator.h"

#include "definitionfixture.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/dictionary.h"
#include "tagstream/resourcenotfound.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

using namespace NDcm;
using namespace NDcmValidator;

namespace {

// One bit each, so the tests can run a check alone or join both with the | operator.
const CBitMaskT<ECheck> kElements(checkElements);
const CBitMaskT<ECheck> kIod(checkIOD);

// The caller names the VR, so an element can be given one that contradicts the dictionary. Without
// a text the value stays empty and only its tag and VR matter.
void Put(CSet* set, CTag tag, EVR vr, const wchar_t* text = L"") {
    CValue value(vr);
    if (*text) value.Set(CString(text));
    set->InsertValueImpl(tag, &value, set);
}

void PutNumber(CSet* set, CTag tag, EVR vr, int number) {
    CValue value(vr);
    value.Set(number);
    set->InsertValueImpl(tag, &value, set);
}

// The validator's messages in the order logged, as "id text".
std::vector<std::string> Findings(const std::string& log) {
    // Picks the ids 10379 to 10382, 10390 to 10392 and 10397 to 10400, followed by "] " and the
    // message. Lines with other ids are skipped, so a test that expects no findings says nothing
    // about those.
    static const std::regex finding(R"(:(10379|1038[0-2]|1039[0-2]|1039[7-9]|10400)\] (.*)$)");
    std::vector<std::string> out;
    std::istringstream lines(log);
    // The match refers into the line it was made from, so its parts are copied out before the next
    // line is read.
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, m, finding)) out.push_back(m[1].str() + " " + m[2].str());
    return out;
}

// A dictionary of the test's own, with one private creator it knows.
class ElementCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = m_dir / "dict.dat";
        // XS stands for "US or SS", which only the set being checked can settle. The private
        // element is listed under block 10 of group 0009, together with the creator's name; a real
        // set may place that creator in another block.
        NTest::WriteFile(path, "DATA_ELEM(0008 , 0016 , UI , \"SOP Class UID\")\n"
                               "DATA_ELEM(0010 , 0010 , PN , \"Patient's Name\")\n"
                               "DATA_ELEM(0010 , 0020 , LO , \"Patient ID\")\n"
                               "DATA_ELEM(0028 , 0103 , US , \"Pixel Representation\")\n"
                               "DATA_ELEM(0028 , 0106 , XS , \"Smallest Image Pixel Value\")\n"
                               "DATA_ELEM(0028 , 1201 , OW , \"Red Palette Color Lookup Table Data\")\n"
                               "DATA_ELEM(0028 , 1202 , OW , \"Green Palette Color Lookup Table Data\")\n"
                               "DATA_ELEM(0028 , 1203 , OW , \"Blue Palette Color Lookup Table Data\")\n"
                               "DATA_ELEM(0028 , 1204 , OW , \"Alpha Palette Color Lookup Table Data\")\n"
                               "DATA_ELEM(0040 , A730 , SQ , \"Content Sequence\")\n"
                               "DATA_ELEM(7FE0 , 0010 , OW , \"Pixel Data\")\n"
                               "PRIVATE_ELEM(0009 , 0010 , LO , ACME 1.0, \"ACME 1.0\")\n"
                               "PRIVATE_ELEM(0009 , 1001 , SH , ACME 1.0, \"Acme Code\")\n");
        SetDictionaryPath(CString::FromUtf8(path));
    }
    // The dictionary path is set for the whole program, not for this fixture. It is withdrawn here
    // while the temporary directory still exists, since members are destroyed after TearDown.
    void TearDown() override { SetDictionaryPath(CString()); }

    NTest::CTempDir m_dir;
    // Declared after m_dir, from which it takes its path.
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

} // namespace

TEST_F(ElementCheckTest, ElementsAgainstTheDictionary) {
    const struct {
        const char* name;
        // Fills an empty set for the case; the VRs are chosen here and not taken from the
        // dictionary.
        std::function<void(CSet*)> build;
        bool passes;
        // The messages expected from this case alone, in the order of the tags in the set.
        std::vector<std::string> findings;
    } cases[] = {
        {"dictionary VRs",
         [](CSet* s) {
             Put(s, tagPatientName, EVR_PN, L"A^B");
             Put(s, CTag(0x0010, 0x0020), EVR_LO, L"1");
         },
         true,
         {}},
        {"every element is checked, also after a failure",
         [](CSet* s) {
             // An unknown tag and a wrong VR in one set: the first must not end the check, so both
             // are expected, while the correct name adds nothing.
             Put(s, CTag(0x0008, 0x9999), EVR_LO, L"x");
             Put(s, CTag(0x0010, 0x0020), EVR_SH, L"1");
             Put(s, tagPatientName, EVR_PN, L"A^B");
         },
         false,
         {"10380 (0008, 9999): tag not present in dictionary",
          "10381 (0010, 0020): VR conflicts with dictionary, found SH, expected LO"}},
        {"sequence items are not visited",
         [](CSet* s) {
             // The item holds the same SH value that fails in the case before. Here it passes,
             // since the check looks at the sequence element and goes no deeper.
             auto item = std::make_unique<CSet>();
             Put(item.get(), CTag(0x0010, 0x0020), EVR_SH, L"1");
             auto sequence = std::make_unique<CSequence>();
             sequence->InsertSet(0, std::move(item));
             s->InsertValue(CTag(0x0040, 0xA730), std::move(sequence));
         },
         true,
         {}},
        // "US or SS" in the dictionary follows the set's Pixel Representation.
        {"US or SS, unsigned", [](CSet* s) { PutNumber(s, CTag(0x0028, 0x0106), EVR_US, 1); }, true, {}},
        {"US or SS, signed",
         [](CSet* s) {
             // Pixel Representation 1 means signed, so XS becomes SS and the US value conflicts.
             // Without the element, as in the case before, the set counts as unsigned and US is
             // right.
             PutNumber(s, tagPixelRepresentation, EVR_US, 1);
             PutNumber(s, CTag(0x0028, 0x0106), EVR_US, 1);
         },
         false,
         {"10381 (0028, 0106): VR conflicts with dictionary, found US, expected SS"}},
        // Palette data may hold the pixels' word type, and only that.
        {"palette US, unsigned",
         [](CSet* s) {
             // The dictionary says OW for palette data, yet US is accepted because the pixels are
             // unsigned. This applies to the red, green and blue tables, 1201 to 1203; a later
             // case shows that the alpha table 1204 gets no such leeway.
             PutNumber(s, CTag(0x0028, 0x1201), EVR_US, 1);
             PutNumber(s, CTag(0x0028, 0x1203), EVR_US, 1);
         },
         true,
         {}},
        {"palette SS, signed",
         [](CSet* s) {
             // For signed pixels the accepted word type is SS. OW, the dictionary's own VR, stays
             // valid beside it.
             PutNumber(s, tagPixelRepresentation, EVR_US, 1);
             PutNumber(s, CTag(0x0028, 0x1202), EVR_SS, -1);
             Put(s, CTag(0x0028, 0x1203), EVR_OW);
         },
         true,
         {}},
        {"palette SS, unsigned",
         [](CSet* s) { PutNumber(s, CTag(0x0028, 0x1201), EVR_SS, 1); },
         false,
         {"10381 (0028, 1201): VR conflicts with dictionary, found SS, expected OW"}},
        {"palette US, signed",
         [](CSet* s) {
             // The message names OW as the expected VR, not SS: the dictionary's entry is quoted,
             // and the word type is merely tolerated.
             PutNumber(s, tagPixelRepresentation, EVR_US, 1);
             PutNumber(s, CTag(0x0028, 0x1203), EVR_US, 1);
         },
         false,
         {"10381 (0028, 1203): VR conflicts with dictionary, found US, expected OW"}},
        {"alpha palette US",
         [](CSet* s) { PutNumber(s, CTag(0x0028, 0x1204), EVR_US, 1); },
         false,
         {"10381 (0028, 1204): VR conflicts with dictionary, found US, expected OW"}},
        {"pixel data OB",
         [](CSet* s) {
             // The dictionary above lists Pixel Data as OW only, so OB passes by a rule of the
             // validator and not by the dictionary.
             CValue v(EVR_OB, true);
             s->InsertValueImpl(tagPixelData, &v);
         },
         true,
         {}},
        {"pixel data OW",
         [](CSet* s) {
             CValue v(EVR_OW, true);
             s->InsertValueImpl(tagPixelData, &v);
         },
         true,
         {}},
        {"pixel data US",
         [](CSet* s) {
             // Any conflict here is reported under an id of its own, 10382, and not as the general
             // 10381.
             CValue v(EVR_US, true);
             s->InsertValueImpl(tagPixelData, &v);
         },
         false,
         {"10382 (7FE0, 0010): VR for pixeldata must be OW or OB, found US"}},
        // Private elements: checked only where the dictionary knows the creator.
        {"known creator",
         [](CSet* s) {
             // The creator in element 0012 reserves the block 1200 to 12FF. For the lookup the
             // block number is replaced by the dictionary's: 1201 is found as 1001 and accepts SH,
             // while 1202 would be 1002, which is not listed. The message shows the tag as it
             // stands in the set.
             Put(s, CTag(0x0009, 0x0012), EVR_LO, L"ACME 1.0");
             Put(s, CTag(0x0009, 0x1201), EVR_SH, L"a");
             Put(s, CTag(0x0009, 0x1202), EVR_LO, L"b");
         },
         false,
         {"10380 (0009, 1202): tag not present in dictionary"}},
        {"known creator, wrong VR",
         [](CSet* s) {
             // In block 10 the set's tag and the dictionary's are the same, and the listed VR is
             // SH.
             Put(s, CTag(0x0009, 0x0010), EVR_LO, L"ACME 1.0");
             Put(s, CTag(0x0009, 0x1001), EVR_LO, L"a");
         },
         false,
         {"10381 (0009, 1001): VR conflicts with dictionary, found LO, expected SH"}},
        {"creator unknown to the dictionary, or known in another group",
         [](CSet* s) {
             // A creator that the dictionary does not list leaves its elements unchecked, here
             // even one of VR UN. ACME 1.0 is listed for group 0009 only, so in group 0013 the LO
             // value passes, although the same one fails in the case before.
             Put(s, CTag(0x0011, 0x0010), EVR_LO, L"OTHER");
             Put(s, CTag(0x0011, 0x1001), EVR_UN);
             Put(s, CTag(0x0013, 0x0010), EVR_LO, L"ACME 1.0");
             Put(s, CTag(0x0013, 0x1001), EVR_LO, L"a");
         },
         true,
         {}},
        {"creator element not LO", [](CSet* s) { Put(s, CTag(0x0009, 0x0010), EVR_SH, L"ACME 1.0"); }, false, {}},
        {"block without creator: reported once",
         [](CSet* s) {
             // Elements 1001 and 1002 belong to block 10 and share one message, which names the
             // creator element that is missing, (0015,0010). Element 2001 belongs to block 20 and
             // is reported for (0015,0020).
             Put(s, CTag(0x0015, 0x1001), EVR_LO, L"a");
             Put(s, CTag(0x0015, 0x1002), EVR_LO, L"b");
             Put(s, CTag(0x0015, 0x2001), EVR_LO, L"c");
         },
         false,
         {"10379 (0015, 0010): Private Creator ID not found", "10379 (0015, 0020): Private Creator ID not found"}},
        {"creator of the wrong VR: its elements have none",
         [](CSet* s) {
             // A creator element has to be LO. With SH it does not count as a creator, so element
             // 1001 is treated as if its block had none. As the case "creator element not LO"
             // shows, the wrong VR itself fails the check without adding one of the ids that
             // Findings collects.
             Put(s, CTag(0x0017, 0x0010), EVR_SH, L"ACME 1.0");
             Put(s, CTag(0x0017, 0x1001), EVR_LO, L"a");
         },
         false,
         {"10379 (0017, 0010): Private Creator ID not found"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by all cases, so the findings already there are counted first and cut
        // off below.
        const std::size_t before = Findings(m_log.Text()).size();
        CSet set;
        c.build(&set);
        EXPECT_EQ(CheckIOD(set, kElements), c.passes);
        const std::vector<std::string> all = Findings(m_log.Text());
        // The log is only appended to, so there are never fewer findings now than before, and the
        // start of the range stays valid.
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.findings);
    }
}

namespace {

// The class that the one IOD in WriteModel is written for.
const CGUID kClass(L"1.2.3.1");

// Unlike ElementCheckTest, this fixture writes its definition file on request and not in SetUp,
// because one test needs to begin without it.
class IodCheckTest : public NTest::CDefinitionFileTest {
protected:
    void WriteModel() {
        // Three mandatory modules lead to their element lists by name. Type 1 elements must be
        // present with a value; type 2 elements must be present but may be empty. Together the IOD
        // asks for five elements, two in group 0008, two in 0010 and one in 0020.
        Write("dcmiod.xml", "dcmiod:datamodel", "http://www.lumivue.org/schemas/dcmiod", R"xml(
  <dcmiod:levelmap>
    <dcmiod:map ie="Patient" level="PATIENT"/>
    <dcmiod:map ie="Study" level="STUDY"/>
    <dcmiod:map ie="Image" level="IMAGE"/>
  </dcmiod:levelmap>
  <dcmiod:imd name="Patient">
    <dcmiod:element tag="(0010, 0010)" type="2"/>
    <dcmiod:element tag="(0010, 0020)" type="2"/>
  </dcmiod:imd>
  <dcmiod:imd name="Study">
    <dcmiod:element tag="(0020, 000D)" type="1"/>
  </dcmiod:imd>
  <dcmiod:imd name="SOP Common">
    <dcmiod:element tag="(0008, 0016)" type="1"/>
    <dcmiod:element tag="(0008, 0018)" type="1"/>
  </dcmiod:imd>
  <dcmiod:iod>
    <dcmiod:sop>1.2.3.1</dcmiod:sop>
    <dcmiod:module name="Patient" usage="M" ie="Patient"/>
    <dcmiod:module name="Study" usage="M" ie="Study"/>
    <dcmiod:module name="SOP Common" usage="M" ie="Image"/>
  </dcmiod:iod>)xml");
    }

    // What the IOD wants, and an attribute it does not know.
    static void Complete(CSet* set) {
        set->InsertValue(tagSOPClassUID, kClass);
        set->InsertValue(CTag(0x0008, 0x0018), CGUID(L"1.2.3.4"));
        // No module above lists (0008,0060). An extra attribute must not fail the check, and since
        // its tag lies between listed ones, the comparison has to step over it.
        set->InsertValue(CTag(0x0008, 0x0060), L"OT");
        set->InsertValue(tagPatientName, L"A^B");
        set->InsertValue(CTag(0x0010, 0x0020), L"17");
        set->InsertValue(CTag(0x0020, 0x000D), CGUID(L"1.2.3.5"));
    }

    // Gives the findings logged since the previous call and moves the mark forward. It has to be
    // called once per check, even when nothing is expected, or a later case would see the
    // leftovers.
    std::vector<std::string> NewFindings() {
        const std::vector<std::string> all = Findings(m_log.Text());
        std::vector<std::string> added(all.begin() + static_cast<std::ptrdiff_t>(m_seen), all.end());
        m_seen = all.size();
        return added;
    }

    // How many findings earlier calls have already returned.
    std::size_t m_seen = 0;
};

} // namespace

TEST_F(IodCheckTest, SetsAgainstTheIodOfTheirClass) {
    WriteModel();
    const struct {
        const char* name;
        // Applied to a complete set, so a case differs from a passing one by just this change.
        std::function<void(CSet*)> change;
        bool passes;
        // Where the SOP class is missing, empty or unknown, its message stands alone: without an
        // IOD there is no list to hold the other elements against.
        std::vector<std::string> findings;
    } cases[] = {
        {"complete, with an attribute beyond the IOD", [](CSet*) {}, true, {}},
        {"type 2 empty", [](CSet* s) { s->InsertEmptyValue(CTag(0x0010, 0x0020)); }, true, {}},
        {"type 2 missing",
         [](CSet* s) { s->RemoveValue(CTag(0x0010, 0x0020)); },
         false,
         {"10398 (0010, 0020): mandatory element missing"}},
        {"type 1 empty",
         [](CSet* s) { s->InsertEmptyValue(CTag(0x0020, 0x000D)); },
         false,
         {"10399 (0020, 000D): mandatory type 1 element is empty"}},
        {"two missing, both reported",
         [](CSet* s) {
             // Removed in descending order but reported in ascending order of the tags, as the
             // list is walked.
             s->RemoveValue(CTag(0x0020, 0x000D));
             s->RemoveValue(tagPatientName);
         },
         false,
         {"10398 (0010, 0010): mandatory element missing", "10398 (0020, 000D): mandatory element missing"}},
        {"no SOP class",
         [](CSet* s) { s->RemoveValue(tagSOPClassUID); },
         false,
         {"10390 (0008, 0016): element missing or invalid in set"}},
        {"empty SOP class",
         [](CSet* s) { s->InsertEmptyValue(tagSOPClassUID); },
         false,
         {"10390 (0008, 0016): element missing or invalid in set"}},
        {"unknown SOP class",
         [](CSet* s) { s->InsertValue(tagSOPClassUID, CGUID(L"1.2.3.9")); },
         false,
         {"10391 1.2.3.9: unrecognized SOP class"}},
        // Group FFFF sorts after the tag that ends the IOD's list.
        {"an element above the end of the list", [](CSet* s) { Put(s, CTag(0xFFFF, 0x0010), EVR_LO, L"X"); }, true, {}},
        {"one above the end, one missing",
         [](CSet* s) {
             // The extra element must neither end the walk early nor hide the missing one, which
             // comes before it in tag order.
             Put(s, CTag(0xFFFF, 0x0010), EVR_LO, L"X");
             s->RemoveValue(CTag(0x0020, 0x000D));
         },
         false,
         {"10398 (0020, 000D): mandatory element missing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new set for each case, so that changes do not add up.
        CSet set;
        Complete(&set);
        c.change(&set);
        EXPECT_EQ(CheckIOD(set, kIod), c.passes);
        EXPECT_EQ(NewFindings(), c.findings);
    }
}

TEST_F(IodCheckTest, OnlyTheChecksAskedForRun) {
    WriteModel();
    CSet wrongVR; // complete for its IOD, one VR wrong
    Complete(&wrongVR);
    // Replaces the LO value by an SH one with the same text. The element is still present and
    // filled, which is all the IOD check asks for.
    Put(&wrongVR, CTag(0x0010, 0x0020), EVR_SH, L"17");
    CSet incomplete; // VRs right, the study missing
    Complete(&incomplete);
    incomplete.RemoveValue(CTag(0x0020, 0x000D));

    // Each set passes one check and fails the other, so a result shows which check really ran.
    // With both bits set, one failure is enough to fail the whole.
    EXPECT_TRUE(CheckIOD(wrongVR, kIod));
    EXPECT_FALSE(CheckIOD(wrongVR, kElements));
    EXPECT_FALSE(CheckIOD(wrongVR, kElements | kIod));
    EXPECT_TRUE(CheckIOD(incomplete, kElements));
    EXPECT_FALSE(CheckIOD(incomplete, kIod));
    EXPECT_FALSE(CheckIOD(incomplete, kElements | kIod));
    // No check, or only bits that name none.
    EXPECT_TRUE(CheckIOD(incomplete, CBitMaskT<ECheck>()));
    // None of these four bits belongs to a check, so nothing runs and the set passes, although the
    // IOD check alone would refuse it.
    EXPECT_TRUE(CheckIOD(incomplete, CBitMaskT<ECheck>::FromBits(0x01 | 0x04 | 0x08 | 0x20)));
}

TEST_F(IodCheckTest, OnlyTheIodCheckNeedsTheModel) {
    CSet set;
    Complete(&set);
    // Passes before the model has been written, which shows that the element check does not touch
    // the file.
    EXPECT_TRUE(CheckIOD(set, kElements));
    // A missing model is thrown as an exception and not returned as false, so a caller can tell it
    // from a set that fails the check.
    EXPECT_THROW(CheckIOD(set, kIod), CGResourceNotFoundException);
    WriteModel();
    // The same call works as soon as the file exists: the earlier failure is not remembered.
    EXPECT_TRUE(CheckIOD(set, kIod));
}

namespace {

// The directory comes first, because the log file lies in it and must be closed before it is
// removed.
class CharsetCheckTest : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

// The needed character sets as (0008,0005) names them.
std::string Needed(const CSet& set) {
    // Starts without any character set, so the result comes from the texts and from what the set
    // and its items declare. A failed validation is reported here, and the test goes on with the
    // string it got.
    CCharsetInfo info;
    EXPECT_TRUE(ValidateCharsetInfo(&info, set));
    return info.ToString().ToUtf8();
}

} // namespace

TEST_F(CharsetCheckTest, CharacterSetsTheTextsNeed) {
    // Half-width katakana with ASCII: ISO-IR 13 writes both.
    CSet katakana;
    katakana.InsertValue(tagPatientName, L"\uFF94\uFF8F\uFF80\uFF9E^\uFF80\uFF9B\uFF73");
    // Plain ASCII beside the katakana must not add a second character set to the answer.
    katakana.InsertValue(CTag(0x0010, 0x0020), L"ID 17");
    EXPECT_EQ(Needed(katakana), "ISO_IR 13");

    // Each item's texts start from what the item declares: kanji from
    // JIS X 0208 where the item says so, else from the first repertoire
    // of the scan order that has them.
    auto withItem = [](const wchar_t* itemCharset) {
        auto outer = std::make_unique<CSet>();
        outer->InsertValue(CTag(0x0010, 0x0020), L"ID 17");
        auto item = std::make_unique<CSet>();
        // The name has a Latin part and, after the equals sign, an ideographic one. Only the kanji
        // call for more than ASCII.
        item->InsertValue(tagPatientName, L"Yamada^Tarou=\u5C71\u7530^\u592A\u90CE");
        CCharsetInfo declared;
        declared.FromString(itemCharset);
        // The declaration is attached to the item alone; the outer set has none.
        item->SetCharsetInfo(declared);
        auto sequence = std::make_unique<CSequence>();
        sequence->InsertSet(0, std::move(item));
        outer->InsertValue(CTag(0x0008, 0x1115), std::move(sequence));
        return outer;
    };
    // The empty first value stands for the default repertoire, with the second switched in by
    // escape sequences. The same kanji exist in the Japanese set IR 87 and in the Chinese set IR
    // 58, so the item's declaration decides between them; without one, IR 58 is reached first.
    EXPECT_EQ(Needed(*withItem(L"\\ISO 2022 IR 87")), "\\ISO 2022 IR 87");
    EXPECT_EQ(Needed(*withItem(L"")), "\\ISO 2022 IR 58");

    // Empty values and texts that are no person names or texts need nothing.
    CSet none;
    none.InsertEmptyValue(tagPatientName);
    // Modality is a code string, a VR that the declared character set does not apply to, so its
    // non-ASCII letter is not considered.
    none.InsertValue(CTag(0x0008, 0x0060), L"\u00C4");
    EXPECT_EQ(Needed(none), "");
}

// What the declared character sets write, as the writer writes it; an
// item's texts are written in what its own data set declares or inherits.
TEST_F(CharsetCheckTest, TextsTheDeclaredCharacterSetsCannotWrite) {
    // The outcome depends on the pair of declaration and name, which is why the same names return
    // under several declarations.
    struct SCase {
        const wchar_t* declared;
        const wchar_t* name;
        bool writable;
    };
    // Latin-1 has the umlaut but no kanji. With IR 87 it is the other way round, as the default
    // repertoire beside it holds only ASCII. UTF-8 writes both. Without a declaration only ASCII
    // is left.
    const SCase cases[] = {
        {L"", L"Mueller*", true},
        {L"", L"M\u00FCller*", false},
        {L"ISO_IR 100", L"M\u00FCller*", true},
        {L"ISO_IR 100", L"\u5C71\u7530*", false},
        {L"\\ISO 2022 IR 87", L"\u5C71\u7530*", true},
        {L"\\ISO 2022 IR 87", L"M\u00FCller*", false},
        {L"ISO_IR 192", L"\u5C71\u7530*", true},
        {L"ISO_IR 192", L"M\u00FCller*", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.declared).ToUtf8() + " " + CString(c.name).ToUtf8());
        CSet set;
        // An empty string leaves the element out, so the case tests a set that declares nothing.
        if (*c.declared) set.InsertValue(tagSpecificCharacterSet, c.declared);
        set.InsertValue(CTag(0x0010, 0x0020), L"ID 17");
        set.InsertValue(tagPatientName, c.name);
        CTag tag;
        // On failure the tag names the text that could not be written, so it is looked at only
        // then.
        EXPECT_EQ(CanWriteTexts(set, &tag), c.writable);
        if (!c.writable) {
            EXPECT_EQ(tag, tagPatientName);
        }
    }

    // An item inherits what its set declares.
    CSet outer;
    outer.InsertValue(tagSpecificCharacterSet, L"ISO_IR 100");
    auto item = std::make_unique<CSet>();
    // Kanji in an item without a declaration of its own. Latin-1 from the outer set applies and
    // cannot write them.
    item->InsertValue(CTag(0x0040, 0x0006), L"\u5C71\u7530^\u592A\u90CE");
    auto sequence = std::make_unique<CSequence>();
    sequence->InsertSet(0, std::move(item));
    outer.InsertValue(CTag(0x0040, 0x0100), std::move(sequence));
    CTag tag;
    EXPECT_FALSE(CanWriteTexts(outer, &tag));
    // The tag is that of the text inside the item, not that of the sequence (0040,0100) around it.
    EXPECT_EQ(tag, CTag(0x0040, 0x0006));
    // Only the outer declaration changes, and the item's text becomes writable. What an item
    // inherits is thus looked up at the time of the check, not fixed when it was inserted.
    outer.InsertValue(tagSpecificCharacterSet, L"ISO_IR 192");
    EXPECT_TRUE(CanWriteTexts(outer, &tag));
}

TEST_F(CharsetCheckTest, ATextNoCharacterSetCanWrite) {
    CSet set;
    // The accented letters can be written in Latin-1, so this name causes no message and the one
    // below is the only text at fault.
    set.InsertValue(tagPatientName, L"J\u00E9r\u00F4me");
    // The emoji lies outside the repertoires the validator tries. UTF-8 could hold it but is not
    // proposed here; it is used when the set declares it, as the end of the test shows.
    set.InsertValue(CTag(0x0008, 0x103E), L"smile \U0001F600");
    CCharsetInfo info;
    // Filled beforehand, so the emptiness checked below shows that a failure clears the result
    // instead of leaving an old one in place.
    info.AddCharset(100);
    EXPECT_FALSE(ValidateCharsetInfo(&info, set));
    EXPECT_TRUE(info.IsEmpty());
    // The log names the text, unless it is of the patient group, whose values it never shows.
    set.RemoveValue(CTag(0x0008, 0x103E));
    set.InsertValue(CTag(0x0010, 0x4000), L"smile \U0001F600");
    EXPECT_FALSE(ValidateCharsetInfo(&info, set));
    // One message from each of the two calls. The first quotes the text; the second, for an
    // element of group 0010, keeps the tag and withholds the value.
    EXPECT_EQ(m_log.Logged(10392),
              (std::vector<std::string>{
                  "no international character set was able to store tag (0008, 103E) containing 'smile \U0001F600'",
                  "no international character set was able to store tag (0010, 4000) containing '/* withheld */'"}));
    // Counts over the whole log, so the withheld text must not slip in through any other message
    // either.
    EXPECT_EQ(m_log.Count({"smile"}), 1);
    // Declared as UTF-8, everything can be written.
    CCharsetInfo utf8;
    utf8.FromString(L"ISO_IR 192");
    set.SetCharsetInfo(utf8);
    // The set still holds the emoji, so it passes only because of the new declaration.
    EXPECT_EQ(Needed(set), "ISO_IR 192");
}

namespace {

// Every text of the set and its items written with info and read back.
void ExpectWritable(const CCharsetInfo& info, const CSet& set) {
    for (const CElement& element : set) {
        const EVR vr = element.GetVR();
        // Items are checked with the same character sets as the set around them, so the info has
        // to cover the texts at every depth.
        if (const CSequence* sequence = vr == EVR_SQ ? element.GetSequence() : nullptr) {
            for (int i = 0; i < sequence->GetSize(); ++i) ExpectWritable(info, sequence->GetAt(i));
        }
        // Skips values that the character set does not affect, and empty ones, which have nothing
        // to convert.
        if (!CValue::IsSpecificCharsetVR(vr) || element.IsEmpty()) continue;
        const CString text = element.GetString();
        RG<char> bytes;
        // The delimiters depend on the VR, because a switched-in character set is reset at them; a
        // person name has other ones than a plain text.
        EXPECT_TRUE(info.ConvertStringToMultiByte(&bytes, text, CCharsetInfo::GetCharsetDelimiters(vr), vr != EVR_PN))
            << element.GetTag().ToString().ToUtf8();
        // Converting without an error is not enough: the bytes must also decode to the same text,
        // which catches a character that was replaced on the way.
        EXPECT_EQ(info.MultiByteToWideChar(bytes.GetData(), static_cast<unsigned int>(bytes.GetSize()), vr).ToUtf8(),
                  text.ToUtf8());
    }
}

} // namespace

// pydicom's character-set examples, read through our reader: the character
// sets their texts need are the ones they declare, and they write every text.
TEST_F(CharsetCheckTest, PydicomExamplesNeedWhatTheyDeclare) {
    const std::string folder = "/usr/lib/python3/dist-packages/pydicom/data/charset_files/";
    // One file stands for the whole folder. Where the package is missing the test is skipped;
    // where a single other file is missing, the read below fails it.
    if (!NTest::Exists(folder + "chrH31.dcm")) GTEST_SKIP() << "pydicom's examples are not installed";
    // A single character set without code extensions is written as "ISO_IR". As soon as a second
    // one is needed, the values take the form "ISO 2022 IR", and an empty first value stands for
    // the default repertoire.
    const struct {
        const char* file;
        const char* needed; // as (0008,0005) writes it
    } cases[] = {
        {"chrArab.dcm", "ISO_IR 127"},
        {"chrFren.dcm", "ISO_IR 100"},
        {"chrFrenMulti.dcm", "ISO_IR 100"},
        {"chrGerm.dcm", "ISO_IR 100"},
        {"chrGreek.dcm", "ISO_IR 126"},
        {"chrH31.dcm", "\\ISO 2022 IR 87"},
        {"chrH32.dcm", "ISO 2022 IR 13\\ISO 2022 IR 87"},
        {"chrHbrw.dcm", "ISO_IR 138"},
        {"chrI2.dcm", "\\ISO 2022 IR 149"},
        {"chrJapMulti.dcm", "\\ISO 2022 IR 87"},
        // Declared "ISO 2022 IR 6\ISO 2022 IR 87": the same two.
        {"chrJapMultiExplicitIR6.dcm", "\\ISO 2022 IR 87"},
        {"chrKoreanMulti.dcm", "\\ISO 2022 IR 149"},
        {"chrRuss.dcm", "ISO_IR 144"},
        // UTF-8 writes the item's Japanese as well, whatever the item declares.
        {"chrSQEncoding.dcm", "ISO_IR 192"},
        {"chrSQEncoding1.dcm", "ISO 2022 IR 13\\ISO 2022 IR 87"},
        {"chrX1.dcm", "ISO_IR 192"},
        {"chrX2.dcm", "GB18030"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CSet set;
        // Ends the test on an unreadable file, since an empty set would need no character set and
        // make the lines below meaningless.
        ASSERT_TRUE(NTest::ReadPart10(folder + c.file, &set));
        CCharsetInfo info;
        ASSERT_TRUE(ValidateCharsetInfo(&info, set));
        EXPECT_EQ(info.ToString().ToUtf8(), c.needed);
        // The names alone could match by chance, so the texts are also written with the result and
        // read back.
        ExpectWritable(info, set);
    }
    // Looks at the whole run: in none of the files was there a text that found no character set.
    EXPECT_TRUE(m_log.Logged(10392).empty());
}
