// The tag-template formatter: references resolved from data sets made by
// DCMTK's dump2dcm and compared with what dcmdump shows, the template
// syntax and its faults, number formats that are refused whole, names,
// special tags and the positioner angles.
#include "tagwidgets/taghandler.h"

#include "basecraft/guidts.h"
#include "basecraft/guserinfo.h"
#include "modelcore/tests/modeltest.h"
#include "platform/file.h"
#include "platform/ui/resources.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/transfersyntax.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using NVevavAzo::CMapStrLookup;
using NVevavAzo::CTagHandler;

const char kDump[] = "(0008,0016) UI =CTImageStorage\n"
                     "(0008,0018) UI [1.2.3.4.5.6]\n"
                     "(0008,0023) DA [20240307]\n"
                     "(0008,0033) TM [153045]\n"
                     "(0008,0060) CS [CT]\n"
                     "(0010,0010) PN [Doe^John^^^]\n"
                     "(0018,1510) DS [-30]\n"
                     "(0018,1511) DS [12.5\\3]\n"
                     "(0020,0011) IS [5]\n"
                     "(0020,0013) IS [12]\n"
                     "(0028,1050) DS [40\\400]\n"
                     "(0028,1051) DS [0.5]\n"
                     "(0040,a043) SQ (Sequence with explicit length #=1)\n"
                     "  (fffe,e000) na (Item with explicit length #=2)\n"
                     "    (0008,0100) SH [T-04000]\n"
                     "    (0008,0104) LO [Breast ]\n"
                     "  (fffe,e00d) na (ItemDelimitationItem for re-encoding)\n"
                     "(fffe,e0dd) na (SequenceDelimitationItem for re-encoding)\n";

class TagHandler : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new NTest::CTempDir;
        s_dump = *s_dir / "ct.dump";
        s_file = *s_dir / "ct.dcm";
        NTest::WriteFile(s_dump, kDump);
        std::string out;
        ASSERT_EQ(NTest::Run("dump2dcm -q -F +te " + s_dump + " " + s_file + " 2>&1", &out), 0) << out;
        auto file = std::make_shared<CFile>();
        ASSERT_TRUE(file->Open(CString::FromUtf8(s_file), CFile::modeRead));
        NDcm::CStrm reader(NDcm::CStrm::modeRead, file);
        reader.SetTransferSyntax(NDcm::uidTSExplicitLittleEndian);
        s_set = new NDcm::CSet;
        ASSERT_TRUE(reader.ReadSet(s_set, 0xFFFFFFFF));
    }
    static void TearDownTestSuite() {
        delete s_set;
        delete s_dir;
    }
    // What dcmdump shows of one tag (path): the text between the brackets
    // of the line of its last tag.
    static std::string Dcmdump(const std::string& search) {
        std::string out;
        EXPECT_EQ(NTest::Run("dcmdump -q +P " + search + " " + s_file, &out), 0);
        const std::string last = "(" + search.substr(search.size() - 9) + ")";
        for (const std::string& line : NTest::NonEmptyLines(out)) {
            if (line.find(last) == std::string::npos) continue;
            const auto open = line.find('['), close = line.rfind(']');
            return open == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
        }
        return "(not shown)";
    }
    static std::string Format(const CTagHandler& handler, const char* text) {
        return handler.Format(CString::FromUtf8(text)).ToUtf8();
    }

    static NTest::CTempDir* s_dir;
    static std::string s_dump, s_file;
    static NDcm::CSet* s_set;
};
NTest::CTempDir* TagHandler::s_dir;
std::string TagHandler::s_dump, TagHandler::s_file;
NDcm::CSet* TagHandler::s_set;

TEST_F(TagHandler, TemplatesOfTheSystemAgreeWithDcmdump) {
    CTagHandler raw(false), shown(true);
    raw.AddSet(*s_set);
    shown.AddSet(*s_set);
    // dcmdump keeps the padding blank of an odd-length value; the formatter trims it.
    const std::string name = Dcmdump("0010,0010");
    EXPECT_EQ(Format(raw, "@00100010@"), name);
    std::string pn = name;
    while (!pn.empty() && pn.back() == '^') pn.pop_back();
    for (std::size_t at; (at = pn.find('^')) != std::string::npos;) pn.replace(at, 1, ", ");
    EXPECT_EQ(Format(shown, "@00100010@"), pn);
    EXPECT_EQ(Format(shown, "@00100010@"), "Doe, John");
    EXPECT_EQ(Format(raw, "@00200011@/@00200013@"), Dcmdump("0020,0011") + "/" + Dcmdump("0020,0013"));
    std::string meaning = Dcmdump("0040,a043[0].0008,0104");
    while (!meaning.empty() && meaning.back() == ' ') meaning.pop_back();
    EXPECT_EQ(Format(raw, "@0040A043[0]00080104@"), meaning);
    EXPECT_EQ(Format(raw, "@00200013@, @00080023@, @00080033@: @0040A043[0]00080104@"), "12, 20240307, 153045: Breast");
}

struct Case {
    const char* text;
    const char* expected;
    int logged; // the id logged, 0 for none
};

TEST_F(TagHandler, TemplateSyntax) {
    CTagHandler handler(false);
    handler.AddSet(*s_set);
    const std::vector<Case> cases = {
        {"no references", "no references", 0},
        {"a@@b", "a@b", 0},
        {"@00100020@", "", 0}, // no source has it: no fault
        {"@00281050[1]@", "400", 0}, // the second value
        {"@00281050[5]@", "", 0}, // beyond the values
        {"@00281050[-1]@", "", 0}, // selects nothing
        {"@00281050[ 0]@", "40", 0},
        {"@0x00200013@", "12", 0},
        {"@00281051%.2f@", "0.50", 0},
        {"@00200013%05d@", "00012", 0},
        {"@00200013%-4x|@", "12", 10497}, // nothing may follow the conversion
        {"@00200013%-4x@|", "c   |", 0},
        {"@00200013%x@", "c", 0},
        {"@00200013%+.3e@", "+1.200e+01", 0},
        {"@00200013%s@", "12", 10497},
        {"@0040A043[3]00080104@", "", 0}, // item beyond the sequence
        {"@0040A043@", "", 10495}, // the sequence alone
        {"@0040A043[0]@", "", 10495}, // a final bracket is the value index
        {"@0040A043[0]0008010400@", "", 0}, // no such tag in the item
        {"@00100010x@", "", 10496},
        {"@00281050[x]@", "", 10500},
        {"@00281050]@", "", 10499},
        {"@SeriesIndex@", "", 10493},
        {"@A@", "", 0}, // tag 0000000A, absent
        {"@00200011@/@00200013", "5/@00200013", 10498},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        std::string expected = c.expected;
        if (c.logged && c.logged != 10497 && c.logged != 10498)
            expected = c.text; // a failed reference stays as written
        EXPECT_EQ(Format(handler, c.text), expected);
        for (int id : {10493, 10494, 10495, 10496, 10497, 10498, 10499, 10500})
            EXPECT_EQ(log.Logged(id).size(), id == c.logged ? 1u : 0u) << id;
    }
}

// Formats with more than one conversion, or any other than one number
// conversion, never reach a formatting function: 10497, the text unchanged.
TEST_F(TagHandler, RefusedNumberFormats) {
    CTagHandler handler(false);
    handler.AddSet(*s_set);
    for (const char* format :
         {"%s%d", "%n%d", "%*d",   "%999999999d", "%.9999f", "%d%d", "%1000d", "%ld",      "%lld", "%%d",
          "%",    "%5",   "%.-1f", "%c",          "%p",      "%a",   "%'d",    "%10.3.3f", "%d ",  "% d%n"}) {
        SCOPED_TRACE(format);
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        EXPECT_EQ(Format(handler, (std::string("@00200013") + format + "@").c_str()), "12");
        EXPECT_EQ(log.Logged(10497),
                  std::vector<std::string>{std::string("Bad format specifier for annotations: ") + format});
    }
    // The widest accepted format.
    const std::string wide = Format(handler, "@00281051%-+ #0999.999f@");
    EXPECT_EQ(wide.size(), 1002u); // sign, "0." and 999 decimals
    EXPECT_EQ(wide.substr(0, 6), "+0.500");
}

TEST_F(TagHandler, NamesLinesAndSpecialTags) {
    CMapStrLookup names;
    names.SetAt(L"A", 2);
    names.SetAt(L"B", L"5");
    EXPECT_EQ(names.SetAt(L"N", 7), 2);
    CString text;
    EXPECT_FALSE(names.Lookup(L"a", &text));
    CTagHandler handler(true);
    handler.AddSet(*s_set);
    EXPECT_EQ(Format(handler, "=== Results Level === @A@ of @B@"),
              "=== Results Level ===  of "); // tags 0000000A and 0000000B, absent
    handler.SetMap(names);
    EXPECT_EQ(Format(handler, "=== Results Level === @A@ of @B@"), "=== Results Level === 2 of 5");
    EXPECT_EQ(Format(handler, "@N%03d@"), "007");
    EXPECT_EQ(Format(handler, "@A[1]@"), "2"); // a value index on a name is ignored

    RG<CString> lines;
    for (const wchar_t* line : {L"@00100020@", L"plain", L"@00100010@", L"@00100010", L"@00100020@ "}) lines.Add(line);
    EXPECT_EQ(handler.Format(lines, true), CString(L"plain\r\nDoe, John"));
    EXPECT_EQ(handler.Format(lines, false), CString(L"\r\nplain\r\nDoe, John\r\n "));

    CGUserInfo::Instance()->SetLanguage(L"en-us");
    EXPECT_EQ(Format(handler, "@31091015@-@31091016@"), "en-us");
    CTagHandler::RegisterSpecialTag(NDcm::CTag(0x31091015), L"xx"); // built-in tags keep their own value
    CTagHandler::RegisterSpecialTag(NDcm::CTag(0x00100010), L"Special^Name");
    EXPECT_EQ(Format(handler, "@31091015@ @00100010@"), "en Special, Name");
    CTagHandler::RegisterSpecialTag(NDcm::CTag(0x00100010), L"Other^Name");
    EXPECT_EQ(Format(handler, "@00100010@"), "Other, Name");
    CTagHandler raw(false);
    EXPECT_EQ(Format(raw, "@31091013@").size(), 8u); // today
    EXPECT_EQ(Format(raw, "@31091014@").size(), 6u); // now
}

TEST_F(TagHandler, PositionerAngles) {
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    CTagHandler shown(true), raw(false);
    shown.AddSet(*s_set);
    raw.AddSet(*s_set);
    EXPECT_EQ(Format(shown, "@00181510@"), "RAO 30°");
    EXPECT_EQ(Format(raw, "@00181510@"), "-30");
    // Two numbers: the plain display conversion.
    EXPECT_EQ(Format(shown, "@00181511@"), "12.5\\3");
    NDcm::CSet set;
    set.InsertValue(NDcm::CTag(0x00181510), L"0");
    set.InsertValue(NDcm::CTag(0x00181511), L"12.5");
    CTagHandler angles(true);
    angles.AddSet(set);
    EXPECT_EQ(Format(angles, "@00181510@ @00181511@"), "RAO 0° 12.5° cranial");
}

} // namespace

namespace {

// Values computed from the study and series, recorded once per handler.
TEST(TagHandlerStudy, DerivedValues) {
    CDStudy study;
    study.SetPath(L"/store/study1");
    study.AddIOD(NTest::MakeImage(L"1.1", L"2.1", L"1"));
    study.AddIOD(NTest::MakeImage(L"1.2", L"2.1", L"2"));
    study.AddIOD(NTest::MakeImage(L"1.3", L"2.2", L"1"));
    ASSERT_EQ(study.GetSeriesCount(), 2);
    const CDSeries& series = *study.GetSeries(0);
    CTagHandler handler(false);
    handler.AddStudy(study);
    handler.AddSeries(series);
    const std::string expected = "/store/study1 MR 2 3 3 " + std::to_string(study.GetNewSeriesNumber() - 1) + " 2 " +
                                 series.GetImage(0)->GetInstanceUID().ToString().ToUtf8();
    EXPECT_EQ(handler.Format(L"@31091001@ @00080061@ @00201206@ @00201208@ @41131010@ @31091046@ @00201209@ @00080018@")
                  .ToUtf8(),
              expected);
    // Emptied, the handler has no sources; the study's first object comes back with it.
    handler.RemoveAll();
    EXPECT_EQ(handler.Format(L"[@00080018@]").ToUtf8(), "[]");
    handler.AddStudy(study);
    EXPECT_EQ(handler.Format(L"[@00080018@]").ToUtf8(), "[1.1]");
}

// A set added is seen as it is when a template is formatted.
TEST(TagHandlerStudy, SetsAreViewedNotCopied) {
    NDcm::CSet set;
    CTagHandler handler(false);
    handler.AddSet(set);
    EXPECT_EQ(handler.Format(L"[@00200013@]").ToUtf8(), "[]");
    set.InsertValue(NDcm::CTag(0x00200013), L"7");
    EXPECT_EQ(handler.Format(L"[@00200013@]").ToUtf8(), "[7]");
}

} // namespace
