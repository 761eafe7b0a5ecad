// Data sets as DICOM-XML and back: the form of each element, private
// blocks, texts that XML cannot hold, binary values and pixel data under
// each option, transfer syntaxes of nested sets, and XML from elsewhere
// that is malformed in the ways a hand or another program makes it.
#include "basecraft/guidts.h"
#include "basecraft/xmlutil.h"
#include "tagstream/dicomxml.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/tests/part10files.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace NDcm;

namespace {

// The leading blank lets this follow "<set" directly, both in the XML the tests feed in and in the
// text they expect. ToXml also searches for it, blank included, so erasing a repeated declaration
// leaves "<set>" without a stray space.
const std::string kNs = " xmlns=\"x-schema:DicomSchema.xml\"";

IXMLDOMDocument2Ptr NewDocument() { return NGXml::CreateDocumentX(CString(), false, false, false); }

// The set's "set" element as XML text.
std::string ToXml(const CSet& set, unsigned long options) {
    // Dcm2Xml only makes the element; it belongs to the document's tree once appendChild has run,
    // and the text is then read from the document's root. A null element gives the string "null",
    // so a failed conversion shows up as a plain text mismatch in the comparing test.
    IXMLDOMDocument2Ptr document = NewDocument();
    IXMLDOMElementPtr element = Dcm2Xml(set, document, CBitMaskT<unsigned long>::FromBits(options));
    if (!element) return "null";
    document->appendChild(element);
    // Elements made apart declare their namespace each; the document's
    // text declares it once.
    std::string xml = document->get_documentElement()->get_xml().ToUtf8();
    // The inner find gives the first declaration and the outer one starts a character later, so
    // the first is kept and later ones are erased one per pass. If there is no declaration, the
    // inner find gives npos, 1 + npos wraps to 0, the outer find fails too and the loop ends.
    for (std::size_t at; (at = xml.find(kNs, 1 + xml.find(kNs))) != std::string::npos;) xml.erase(at, kNs.size());
    return xml;
}

// Null stands both for text that does not parse and for a tree that Xml2Dcm refuses. A test that
// must tell the two apart has to look at the log, as ForeignXml does with its message numbers.
std::unique_ptr<CSet> FromXml(const std::string& xml) {
    IXMLDOMDocument2Ptr document = NewDocument();
    if (!document->loadXML(CString::FromUtf8(xml))) return nullptr;
    return Xml2Dcm(document->get_documentElement());
}

// The caller names the VR instead of leaving it to the tag, so private elements can be given one
// too; the tests then look for the same VR in the vr attribute.
void Put(CSet* set, CTag tag, EVR vr, const CString& text) {
    CValue value(vr);
    value.Set(text);
    set->InsertValueImpl(tag, &value, set);
}

// The binary counterpart of Put: the bytes go in as one COther whose length is the vector's size,
// without padding, so odd lengths such as 1, 3 and 5 reach the conversion as they are.
void PutBytes(CSet* set, CTag tag, EVR vr, const std::vector<BYTE>& bytes) {
    CValue value(vr);
    value.Set(std::make_unique<COther>(static_cast<unsigned int>(bytes.size()), bytes.data()));
    set->InsertValueImpl(tag, &value, set);
}

// Builds frames that each hold the same bytes in a single fragment. With frames at 0 the list is
// empty, and the set still gets a pixel data element, one without frames. Bits Allocated and
// Number of Frames are not set here; the caller adds them if its case needs them.
void PutPixels(CSet* set, const std::vector<BYTE>& bytes, int frames) {
    auto pixelData = std::make_unique<CPixelData>();
    std::vector<std::unique_ptr<CFrame>> list;
    for (int i = 0; i < frames; ++i) {
        list.push_back(std::make_unique<CFrame>());
        list.back()->AddFragment(CFragment(bytes));
    }
    pixelData->SetFrames(&list, uidTSExplicitLittleEndian);
    set->InsertPixelData(std::move(pixelData));
}

// An absent element and an empty value both come back as an empty vector. A test that expects
// emptiness must first check that the element exists, as BinaryValues does with FindValue.
std::vector<BYTE> Bytes(const CSet& set, CTag tag) {
    const COther* other = set.GetOther(tag);
    if (!other) return {};
    const CFileStore store = other->GetLittleEndianFileStore(false);
    return std::vector<BYTE>(store.GetData(), store.GetData() + store.GetLength());
}

// The order of the members matters: the log's path is made from m_dir, so the folder must be
// constructed first, and it is destroyed last. Tests that loop over cases make their own folder
// and log inside the loop, so that messages of one case are not counted in the next.
class DicomXml : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

// In a private tag the high byte of the element number names the block and the low byte the index.
// So (0009,1002) belongs to the creator at (0009,0010) and becomes idx 02 of VENDOR_A, while
// (0009,1101) belongs to the creator at (0009,0011) and becomes idx 01 of VENDOR_B. The creator
// elements are not written themselves; their text becomes the bid.
TEST_F(DicomXml, ElementsAndBlocksInTheirForm) {
    CSet set;
    // The name goes in before the private elements yet is expected after their blocks, since the
    // output follows tag order and not the order of insertion.
    Put(&set, tagPatientName, EVR_PN, L"Doe^John");
    Put(&set, CTag(0x0009, 0x0010), EVR_LO, L"VENDOR_A");
    Put(&set, CTag(0x0009, 0x0011), EVR_LO, L"VENDOR_B");
    Put(&set, CTag(0x0009, 0x1001), EVR_SH, L"a1");
    Put(&set, CTag(0x0009, 0x1002), EVR_SH, L"a2");
    Put(&set, CTag(0x0009, 0x1101), EVR_SH, L"b1");
    auto item = std::make_unique<CSet>();
    Put(item.get(), CTag(0x0008, 0x0100), EVR_SH, L"T-1");
    auto sequence = std::make_unique<CSequence>();
    sequence->InsertSet(0, std::move(item));
    // An empty item must survive as an item of its own: it is written as an empty set element and
    // counted again when read.
    sequence->InsertSet(1, std::make_unique<CSet>());
    set.InsertValue(CTag(0x0040, 0xA043), std::move(sequence));
    PutBytes(&set, CTag(0x0011, 0x1005), EVR_OB, {1}); // no creator: no block, its own tag

    EXPECT_EQ(ToXml(set, 0),
              "<set" + kNs +
                  ">"
                  "<pblock group=\"0009\" bid=\"VENDOR_A\"><pel idx=\"01\" vr=\"SH\">a1</pel><pel idx=\"02\" "
                  "vr=\"SH\">a2</pel></pblock>"
                  "<pblock group=\"0009\" bid=\"VENDOR_B\"><pel idx=\"01\" vr=\"SH\">b1</pel></pblock>"
                  "<el tag=\"00100010\" vr=\"PN\">Doe^John</el>"
                  "<el tag=\"00111005\" vr=\"OB\">binary data, length 1 byte</el>"
                  "<seq tag=\"0040A043\"><set><el tag=\"00080100\" vr=\"SH\">T-1</el></set><set/></seq></set>");

    // The creators come back from the blocks, the element without one at its tag.
    const auto back = FromXml(ToXml(set, 0));
    ASSERT_TRUE(back);
    std::vector<std::string> found;
    // A sequence has no text to compare, so it is listed as "sq" and its items are checked below.
    // The value at (0011,1005) is expected empty, because with options 0 only the description of
    // its byte was written.
    for (const CElement& e : *back)
        found.push_back(e.GetTag().ToString().ToUtf8() + "=" + (e.GetSequence() ? "sq" : e.GetString().ToUtf8()));
    EXPECT_EQ(found, (std::vector<std::string>{"(0009, 0010)=VENDOR_A", "(0009, 0011)=VENDOR_B", "(0009, 1001)=a1",
                                               "(0009, 1002)=a2", "(0009, 1101)=b1", "(0010, 0010)=Doe^John",
                                               "(0011, 1005)=", "(0040, A043)=sq"}));
    const CSequence* items = back->GetSequence(CTag(0x0040, 0xA043));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->GetSize(), 2);
    EXPECT_EQ(items->GetAt(0).GetString(CTag(0x0008, 0x0100)), L"T-1");
    EXPECT_TRUE(items->GetAt(1).IsEmpty());
}

// Characters XML cannot hold: a form feed travels as TAB, the rest become
// U+FFFD with a warning that gives the code. Text is UTF-32 in memory:
// characters above U+FFFF pass, a lone surrogate does not.
TEST_F(DicomXml, TextsThatXmlCannotHold) {
    // Several literals are cut in two because a hexadecimal escape takes in each hex digit that
    // follows: "\x0Cb" would be the one character 0xCB, not a form feed and a "b". Where the next
    // letter is no hex digit, as in "\x1Fy", no cut is needed.
    const struct {
        std::wstring data;
        std::wstring xml; // the text of the element when read
        std::wstring back; // what reading gives
        // The codes are in decimal, in the order of the characters: 0x1F is "31" and 0xD800 is
        // "55296". A real TAB is listed as "9": since TAB in the XML stands for a form feed, it
        // would otherwise come back as one.
        std::vector<std::string> logged;
    } cases[] = {
        {L"a\x0C"
         L"b",
         L"a\tb",
         L"a\x0C"
         L"b",
         {}},
        {L"a\tb",
         L"a\xFFFD"
         L"b",
         L"a\xFFFD"
         L"b",
         {"9"}},
        {L"x\x01\x1Fy", L"x\xFFFD\xFFFDy", L"x\xFFFD\xFFFDy", {"1", "31"}},
        {L"\xD800z\xDFFF", L"\xFFFDz\xFFFD", L"\xFFFDz\xFFFD", {"55296", "57343"}},
        {L"\xFFFE\xFFFF", L"\xFFFD\xFFFD", L"\xFFFD\xFFFD", {"65534", "65535"}},
        {L"\U0001F600 \U0010FFFD\xE000\xFFFD",
         L"\U0001F600 \U0010FFFD\xE000\xFFFD",
         L"\U0001F600 \U0010FFFD\xE000\xFFFD",
         {}},
        {L"line\r\nnext", L"line\r\nnext", L"line\r\nnext", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.data).ToUtf8());
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        CSet set;
        Put(&set, CTag(0x0008, 0x0081), EVR_ST, CString(c.data));
        IXMLDOMDocument2Ptr document = NewDocument();
        IXMLDOMElementPtr element = Dcm2Xml(set, document, {});
        ASSERT_TRUE(element);
        document->appendChild(element);
        // This looks at the node in memory, before any serializing. The check on the text read
        // back covers more: an XML parser turns a raw CR LF into LF, so the "line\r\nnext" case
        // passes only if the CR is carried through the document's text in some other form.
        EXPECT_EQ(element->get_text().Str(), c.xml);
        // Through the text of the document, as a file carries it.
        const auto back = FromXml(document->get_xml().ToUtf8());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetString(CTag(0x0008, 0x0081)).Str(), c.back);
        std::vector<std::string> codes;
        // The code is the last word of the logged line, so what follows the last blank is taken.
        for (const std::string& line : log.Logged(12882)) codes.push_back(line.substr(line.rfind(' ') + 1));
        EXPECT_EQ(codes, c.logged);
    }
}

// OB, OW and UN as base64 or as a description, which reads back as an
// empty value with a warning that names the tag, never as an exception.
TEST_F(DicomXml, BinaryValues) {
    const struct {
        std::vector<BYTE> bytes;
        EVR vr;
        unsigned long options;
        std::string text;
        // Whether the bytes survive the round trip. The element and its VR must survive in either
        // case; only the value may be lost.
        bool kept;
    } cases[] = {
        {{1, 2, 3}, EVR_OB, 0, "binary data, length 3 bytes", false},
        {{7}, EVR_UN, 0, "binary data, length 1 byte", false},
        {{1, 2, 3}, EVR_OB, dcm2xmlBinaryData, "AQID", true},
        {{0x34, 0x12, 0xFF, 0xFF}, EVR_OW, dcm2xmlBinaryData | dcm2xmlPixelData, "NBL//w==", true},
        {{0, 1, 2, 3, 4}, EVR_UN, dcm2xmlBinaryData, "AAECAwQ=", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        CSet set;
        PutBytes(&set, CTag(0x0018, 0x1011), c.vr, c.bytes);
        const std::string xml = ToXml(set, c.options);
        // The closing ">" and "</el>" make this match the element's whole text, so a longer value
        // that merely contains the expected one does not pass.
        EXPECT_NE(xml.find(">" + c.text + "</el>"), std::string::npos) << xml;
        const auto back = FromXml(xml);
        ASSERT_TRUE(back);
        ASSERT_NE(back->FindValue(CTag(0x0018, 0x1011)), nullptr);
        EXPECT_EQ(back->FindValue(CTag(0x0018, 0x1011))->GetVR(), c.vr);
        // The OW case shows that bytes travel in little-endian order, without swapping within
        // words: 34 12 FF FF is "NBL//w==" and comes back as the same four bytes.
        EXPECT_EQ(Bytes(*back, CTag(0x0018, 0x1011)), c.kept ? c.bytes : std::vector<BYTE>());
        const auto warnings = log.Logged(12866);
        ASSERT_EQ(warnings.size(), c.kept ? 0u : 1u);
        if (!c.kept) {
            EXPECT_NE(warnings[0].find("(0018, 1011)"), std::string::npos) << warnings[0];
        }
    }
}

// Native pixel data goes whole, whatever its width, frame after frame;
// Number of Frames cuts it apart again. What comes back can be written.
TEST_F(DicomXml, PixelData) {
    // One frame of these four bytes is "ChQeKA==". Two frames are joined before encoding, giving
    // "ChQeKAoUHig=" with padding only at the end; encoding frame by frame would put padding in
    // the middle.
    const std::vector<BYTE> pixels = {10, 20, 30, 40};
    const struct {
        unsigned int bitsAllocated; // 0: absent
        int frames;
        unsigned long options;
        std::string text; // "" for no text node
        // Zero where no bytes were written, either because only the description was or because
        // there was no frame. The description case has Number of Frames 2 in its set and still
        // gives no frames.
        int framesBack;
    } cases[] = {
        {8, 2, 0, "pixel data, 2 frame(s), length 8 byte(s)", 0},
        {8, 2, dcm2xmlPixelData, "ChQeKAoUHig=", 2},
        {0, 1, dcm2xmlPixelData, "ChQeKA==", 1},
        {16, 1, dcm2xmlPixelData, "ChQeKA==", 1},
        {16, 3, dcm2xmlPixelData, "ChQeKAoUHigKFB4o", 3},
        {32, 1, dcm2xmlPixelData, "ChQeKA==", 1},
        {8, 0, dcm2xmlPixelData, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " " + std::to_string(c.bitsAllocated));
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        CSet set;
        if (c.bitsAllocated) set.InsertValue(tagBitsAllocated, c.bitsAllocated);
        // Number of Frames is left out for a single frame, so these cases also check that pixel
        // data without it is read as one frame.
        if (c.frames > 1) set.InsertValue(CTag(0x0028, 0x0008), c.frames);
        PutPixels(&set, pixels, c.frames);
        const std::string xml = ToXml(set, c.options);
        const std::string element =
            c.text.empty() ? "<el tag=\"7FE00010\" vr=\"OW\"/>" : "<el tag=\"7FE00010\" vr=\"OW\">" + c.text + "</el>";
        EXPECT_NE(xml.find(element), std::string::npos) << xml;

        const auto back = FromXml(xml);
        ASSERT_TRUE(back);
        const CPixelData* pixelData = back->GetPixelData();
        ASSERT_TRUE(pixelData) << "pixel data without bytes is still pixel data";
        EXPECT_EQ(pixelData->GetTransferSyntax(), uidTSExplicitLittleEndian);
        ASSERT_EQ(pixelData->GetFrameCount(), c.framesBack);
        for (int f = 0; f < c.framesBack; ++f) {
            const CFileStore bytes = pixelData->GetFrame(f).GetLittleEndianFileStore(true);
            EXPECT_EQ(std::vector<BYTE>(bytes.GetData(), bytes.GetData() + bytes.GetLength()), pixels) << f;
        }
        PART10INFO info;
        info.m_sopClassUID = CGUID(L"1.2.840.10008.5.1.4.1.1.7");
        info.m_sopInstanceUID = CGUID(L"1.2.3.4");
        // Writing the set that was read back, including the cases with no frames, shows that the
        // result is a complete set and not just one that compares well.
        EXPECT_TRUE(NTest::WritePart10(*back, info, uidTSExplicitLittleEndian, dir / "back.dcm"));
        EXPECT_EQ(log.Logged(10364), std::vector<std::string>{});
    }
}

// Frames that Number of Frames does not divide evenly stay one frame, so
// that no byte is lost.
TEST_F(DicomXml, PixelDataFramesThatDoNotDivide) {
    // Four bytes leave a remainder when cut into 3; 0 and -2 are no possible counts, and "x" is no
    // number. Each must fall back to one frame of 4 bytes, with no division by the bad count.
    for (const char* frames : {"3", "0", "-2", "x"}) {
        SCOPED_TRACE(frames);
        const auto set = FromXml("<set" + kNs + "><el tag=\"00280008\" vr=\"IS\">" + frames +
                                 "</el><el tag=\"7FE00010\" vr=\"OW\">ChQeKA==</el></set>");
        ASSERT_TRUE(set);
        ASSERT_TRUE(set->GetPixelData());
        ASSERT_EQ(set->GetPixelData()->GetFrameCount(), 1);
        EXPECT_EQ(set->GetPixelData()->GetFrame(0).GetLength(), 4u);
    }
}

// Elements in any order read as in ascending order: the set comes out
// sorted, a tag given twice keeps its last value, private blocks take
// their block numbers in document order, items are read the same way.
TEST_F(DicomXml, ElementsInAnyOrder) {
    std::string descending, ascending;
    // The tags run from (0011,2000) to (0011,2BB7), as 2999 is 0xBB7. Putting each element in
    // front of the string makes one list that starts with v2999, while the other starts with v0.
    for (int k = 0; k < 3000; ++k) {
        const std::string tag = FormatString(L"0011%04X", 0x2000 + k).ToUtf8();
        const std::string el = "<el tag='" + tag + "' vr='LO'>v" + std::to_string(k) + "</el>";
        descending = el + descending;
        ascending += el;
    }
    // Block B comes before A, and idx 05 before 01. Blocks are numbered as met and not by name, so
    // B gets creator element 0010 and its idx 05 becomes (0009,1005); A gets 0011 and its idx 02
    // becomes (0009,1102).
    const std::string blocks = "<pblock group='0009' bid='B'><pel idx='05' vr='SH'>b5</pel><pel idx='01' "
                               "vr='SH'>b1</pel></pblock><pblock group='0009' bid='A'><pel idx='02' "
                               "vr='SH'>a2</pel></pblock>";
    // The two elements stand in descending order, so the item's first element is (0008,1150) only
    // if items are sorted like the outer set.
    const std::string item = "<seq tag='00082112'><set><el tag='00081155' vr='UI'>1.2</el><el tag='00081150' "
                             "vr='UI'>1.1</el></set></seq>";
    const auto mixed = FromXml("<set" + kNs + ">" + "<el tag='7FE00010' vr='OB'>AQI=</el>" + descending +
                               "<el tag='00100010' vr='PN'>First</el>" + item + blocks +
                               "<el tag='00100010' vr='PN'>Last^Wins</el><el tag='00080060' vr='CS'>MR</el></set>");
    ASSERT_TRUE(mixed);
    std::vector<CTag> tags;
    for (const CElement& e : *mixed) tags.push_back(e.GetTag());
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
    // is_sorted accepts equal neighbours, so a tag kept twice would pass it; this check rules that
    // out.
    EXPECT_EQ(std::adjacent_find(tags.begin(), tags.end()), tags.end());
    // The nine besides the 3000 are the modality, the sequence, two creators, three block
    // elements, one patient name and the pixel data. Keeping both names would make ten.
    EXPECT_EQ(mixed->GetSize(), 3000 + 9);
    EXPECT_EQ(mixed->GetString(CTag(0x0010, 0x0010)), L"Last^Wins");
    EXPECT_EQ(mixed->GetString(CTag(0x0011, 0x2000)), L"v0");
    EXPECT_EQ(mixed->GetString(CTag(0x0011, 0x2BB7)), L"v2999");
    EXPECT_EQ(mixed->GetString(CTag(0x0009, 0x0010)), L"B");
    EXPECT_EQ(mixed->GetString(CTag(0x0009, 0x1005)), L"b5");
    EXPECT_EQ(mixed->GetString(CTag(0x0009, 0x0011)), L"A");
    EXPECT_EQ(mixed->GetString(CTag(0x0009, 0x1102)), L"a2");
    const CSet& first = mixed->GetSequence(CTag(0x0008, 0x2112))->GetAt(0);
    EXPECT_EQ(first.begin()->GetTag(), CTag(0x0008, 0x1150));

    // The same set as from its elements in ascending order.
    const auto sorted =
        FromXml("<set" + kNs + "><el tag='00080060' vr='CS'>MR</el>" + item + blocks +
                "<el tag='00100010' vr='PN'>Last^Wins</el>" + ascending + "<el tag='7FE00010' vr='OB'>AQI=</el></set>");
    ASSERT_TRUE(sorted);
    // With both options the bytes themselves are compared. Without them, values of equal length
    // would give the same description and differences in content would go unseen.
    EXPECT_EQ(ToXml(*mixed, dcm2xmlBinaryData | dcm2xmlPixelData), ToXml(*sorted, dcm2xmlBinaryData | dcm2xmlPixelData));
}

// The transfer syntax of pixel data holds for its set and the sets below.
TEST_F(DicomXml, TransferSyntaxOfPixelData) {
    // The ts attribute stands on the outer set only, and the nested item comes before the outer
    // pixel data, so the item must take its syntax from the attribute above it.
    const auto set = FromXml("<set" + kNs +
                             " ts=\"1.2.840.10008.1.2.4.50\"><seq tag=\"00082112\"><set><el tag=\"7FE00010\" "
                             "vr=\"OB\">/9j/2Q==</el></set></seq><el tag=\"7FE00010\" vr=\"OB\">/9j/2Q==</el></set>");
    ASSERT_TRUE(set);
    for (const CSet* s : std::vector<const CSet*>{set.get(), &set->GetSequence(CTag(0x0008, 0x2112))->GetAt(0)}) {
        const CPixelData* pixelData = s->GetPixelData();
        ASSERT_TRUE(pixelData);
        EXPECT_EQ(pixelData->GetTransferSyntax(), CGUID(L"1.2.840.10008.1.2.4.50"));
        ASSERT_EQ(pixelData->GetFrameCount(), 1);
        const CFileStore bytes = pixelData->GetFrame(0).GetLittleEndianFileStore(true);
        EXPECT_EQ(std::vector<BYTE>(bytes.GetData(), bytes.GetData() + bytes.GetLength()),
                  (std::vector<BYTE>{0xFF, 0xD8, 0xFF, 0xD9}));
    }
    // Written again, the syntax is named once, at the outer set.
    EXPECT_EQ(ToXml(*set, dcm2xmlPixelData),
              "<set" + kNs +
                  " ts=\"1.2.840.10008.1.2.4.50\"><seq tag=\"00082112\"><set><el tag=\"7FE00010\" "
                  "vr=\"OB\">/9j/2Q==</el></set></seq><el tag=\"7FE00010\" vr=\"OB\">/9j/2Q==</el></set>");
}

// XML from elsewhere: what is read, what is dropped, what fails the set.
TEST_F(DicomXml, ForeignXml) {
    const struct {
        std::string name;
        std::string xml;
        std::vector<std::string> elements; // "tag vr text"; "null" for no set
        // With 0 the log is not looked at, which does not mean that nothing was logged.
        int loggedId;
    } cases[] = {
        {"other names read as el",
         "<set" + kNs + "><value tag='00080060' vr='CS'>MR</value></set>",
         {"(0008, 0060) CS MR"},
         0},
        {"pel outside a block", "<set" + kNs + "><pel idx='01' vr='SH'>x</pel></set>", {}, 0},
        {"el with a private tag: at that tag",
         "<set" + kNs + "><el tag='00091001' vr='SH'>x</el></set>",
         {"(0009, 1001) SH x"},
         0},
        {"unknown and missing VRs",
         "<set" + kNs + "><el tag='00180050' vr='XX'/><el tag='00180060'/></set>",
         {"(0018, 0050) UN ", "(0018, 0060) UN "},
         0},
        {"newer VRs",
         "<set" + kNs + "><el tag='00189075' vr='UC'>long text</el><el tag='00081190' vr='UR'>http://a/b</el></set>",
         {"(0008, 1190) UR http://a/b", "(0018, 9075) UC long text"},
         0},
        {"AT values",
         "<set" + kNs + "><el tag='00209165' vr='AT'>(0010, 0020)\\00100010</el></set>",
         {"(0020, 9165) AT (0010, 0020)\\(0010, 0010)"},
         0},
        {"comments and blanks",
         "<set" + kNs + "><!-- c --> <el tag='00080060' vr='CS'>CT</el> </set>",
         {"(0008, 0060) CS CT"},
         0},
        {"a sequence child that is no set",
         "<set" + kNs + "><seq tag='00082112'><item/><set/></seq></set>",
         {"(0008, 2112) SQ 1"},
         10404},
        {"a block group that does not scan",
         "<set" + kNs + "><pblock group='zz' bid='A'><pel idx='01' vr='SH'>x</pel></pblock></set>",
         {},
         0},
        {"the root is no set", "<dirnode" + kNs + "/>", {"null"}, 10404},
        {"a missing tag", "<set" + kNs + "><el vr='CS'>CT</el></set>", {"null"}, 10405},
        {"a missing idx",
         "<set" + kNs + "><pblock group='0009' bid='A'><pel vr='SH'>x</pel></pblock></set>",
         {"null"},
         10405},
        {"a missing group", "<set" + kNs + "><pblock bid='A'/></set>", {"null"}, 10405},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        const auto set = FromXml(c.xml);
        std::vector<std::string> elements;
        if (!set) elements.push_back("null");
        // A named empty set gives both arms of the conditional below an object to refer to, so the
        // loop walks the set itself without a copy and simply does nothing when the set is null.
        const CSet none;
        for (const CElement& e : set ? *set : none) {
            const std::string text = e.GetSequence() ? std::to_string(e.GetSequence()->GetSize())
                                                     : e.GetValue().GetUnformattedString().ToUtf8();
            // For UN the text is left out but the blank before it stays, hence expected strings
            // such as "(0018, 0050) UN " with a blank at the end. For a sequence the text is its
            // number of items.
            elements.push_back(e.GetTag().ToString().ToUtf8() + " " + EVR__ToString(e.GetVR()).ToUtf8() + " " +
                               (e.GetVR() == EVR_UN ? "" : text));
        }
        EXPECT_EQ(elements, c.elements);
        if (c.loggedId) {
            EXPECT_EQ(log.Logged(c.loggedId).size(), 1u);
        }
    }
}

// A null document or a null element must give a null result and one logged message, not a crash.
// The set passed along is valid, though empty, so the document is the only thing at fault in the
// first call.
TEST_F(DicomXml, DomErrorsAreLogged) {
    CSet set;
    EXPECT_FALSE(Dcm2Xml(set, nullptr, {}));
    EXPECT_EQ(m_log.Logged(10402).size(), 1u);
    EXPECT_FALSE(Xml2Dcm(nullptr));
    EXPECT_EQ(m_log.Logged(10405).size(), 1u);
}

} // namespace
