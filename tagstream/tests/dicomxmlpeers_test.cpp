// DICOM-XML with peers: pydicom's sample files go through XML (the binary
// values and the one frame of at most 8 bits in base64) and come back as
// what dcmdump shows of the file written directly; the XML satisfies
// xmllint. pydicom's DICOMDIR goes through XML and is written again, and
// pydicom's FileSet and dciodvfy see the same file set.
#include "basecraft/guidts.h"
#include "basecraft/xmlutil.h"
#include "tagstream/dicomdir.h"
#include "tagstream/dicomxml.h"
#include "tagstream/pixeldata.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/tests/dicomdirfixture.h"
#include "tagstream/tests/part10files.h"
#include "testsupport/dciodvfy.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace dicomxmlpeers_test {

using namespace NDcm;

namespace fs = std::filesystem;

IXMLDOMDocument2Ptr NewDocument() { return NGXml::CreateDocumentX(CString(), false, false, false); }

std::vector<std::string> Lines(const std::string& command) {
    std::string out;
    NTest::Run(command, &out);
    return NTest::NonEmptyLines(out);
}

// dcmdump's data set, values whole and in UTF-8 (so that the escape
// sequences a writer picks for the same characters do not count), without
// group lengths, value lengths and the basic offset table of encapsulated
// pixel data. Blanks around the backslashes of multi-valued texts are not
// significant, and the value layer does not keep them in texts it is given;
// line ends are compared as lines, since texts are written with CR LF; an
// empty Specific Character Set is dropped by the writer.
std::string DataSet(const std::string& path, bool utf8 = true) {
    std::string out;
    if (NTest::Run(std::string("dcmdump -q +L ") + (utf8 ? "+U8 '" : "'") + path + "' 2>&1", &out) != 0)
        return "dcmdump failed: " + out;
    out = std::regex_replace(out, std::regex(R"(\r\n)"), "\n");
    std::istringstream lines(out.substr(std::min(out.size(), out.find("# Dicom-Data-Set"))));
    static const std::regex groupLength(R"(^\s*\([0-9a-f]{4},0000\))");
    static const std::regex multiValued(R"(^(\s*\([0-9a-f]{4},[0-9a-f]{4}\) [A-Z]{2} )\[(.*\\.*)\] *#)");
    static const std::regex blanks(R"( *\\ *)");
    static const std::regex valueLength(R"( *# *(\d+|u/l), )");
    static const std::regex emptyCharset(R"(^\(0008,0005\) CS \(no value available\))");
    static const std::regex delimiter(R"(^\s*\(fffe,e0[0d]d\))");
    static const std::regex lengthForm(R"(^(\s*\([0-9a-f]{4},[0-9a-f]{4}\) (?:SQ \(Sequence|na \(Item)) with (?:explicit|undefined) length( #=\d+))");
    std::string kept;
    bool offsetTable = false;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, groupLength) || std::regex_search(line, emptyCharset)) continue;
        line = std::regex_replace(line, valueLength, " # ");
        // The first item of encapsulated pixel data is the basic offset
        // table, which the writer fills where a file may leave it empty.
        if (offsetTable && line.find("(fffe,e000) pi") != std::string::npos) {
            kept += "(basic offset table)\n";
            offsetTable = false;
            continue;
        }
        if (line.find("(7fe0,0010) OB (PixelSequence") != std::string::npos) offsetTable = true;
        // Sequences and items are written with defined lengths where a file
        // may have undefined ones: their form and delimiters are not compared.
        if (std::regex_search(line, delimiter)) continue;
        if (std::regex_search(line, m, lengthForm)) {
            kept += m[1].str() + m[2].str() + ")\n";
            continue;
        }
        if (std::regex_search(line, m, multiValued))
            line = m[1].str() + "[" + std::regex_replace(m[2].str(), blanks, "\\") + "] #" + m.suffix().str();
        kept += line + "\n";
    }
    return kept;
}

// Sets that XML carries whole: no pixel data, or one frame (of one
// fragment) of at most 8 bits.
bool FitsXml(const CSet& set) {
    const CPixelData* pixelData = set.GetPixelData();
    if (!pixelData || pixelData->IsEmpty()) return true;
    unsigned int bitsAllocated = 0;
    set.GetValue(tagBitsAllocated, &bitsAllocated);
    return pixelData->GetFrameCount() == 1 && bitsAllocated <= 8 && pixelData->GetFrame(0).GetFragmentCount() == 1;
}

class XmlPeers : public NTest::CDicomDirTest {};

// Each of pydicom's samples that pydicom reads goes through XML and is
// written again: dcmdump shows the data set of the original. A file our
// writer refuses counts against the test, but for the refusals the README
// gives (a deflated set is written in Explicit VR Little Endian instead).
TEST_F(XmlPeers, PydicomFilesThroughXml) {
    std::ifstream cases(LV_PART10_CASES);
    int compared = 0;
    for (std::string path; std::getline(cases, path);) {
        SCOPED_TRACE(path);
        CSet set;
        PART10INFO info;
        EXPECT_TRUE(NTest::ReadPart10(path, &set, &info));
        if (!FitsXml(set)) continue;
        const std::string viaXml = m_dir / "xml.dcm", xmlPath = m_dir / "set.xml";
        fs::remove(viaXml);

        IXMLDOMDocument2Ptr document = NewDocument();
        IXMLDOMElementPtr element = Dcm2Xml(set, document, CBitMaskT<unsigned long>::FromBits(3));
        ASSERT_TRUE(element);
        document->appendChild(element);
        document->save(CString::FromUtf8(xmlPath));
        std::string out;
        EXPECT_EQ(NTest::Run("xmllint --noout '" + xmlPath + "' 2>&1", &out), 0) << out;

        IXMLDOMDocument2Ptr loaded = NGXml::CreateDocumentX(CString::FromUtf8(xmlPath), false, false, false);
        const std::unique_ptr<CSet> back = Xml2Dcm(loaded->get_documentElement());
        ASSERT_TRUE(back);
        const CGUID syntax = info.m_transferSyntaxUID == uidTSDeflatedExplicitLittleEndian
                                 ? CGUID(uidTSExplicitLittleEndian)
                                 : info.m_transferSyntaxUID;
        ASSERT_TRUE(NTest::WritePart10(*back, info, syntax, viaXml));
        std::string original = DataSet(path);
        if (syntax != info.m_transferSyntaxUID)
            original = std::regex_replace(original, std::regex("Deflated Explicit VR Little Endian"),
                                          "Little Endian Explicit");
        bool utf8 = true;
        if (original.rfind("dcmdump failed", 0) == 0) {
            // dcmdump stops at what follows the data set of one file
            // (SC_rgb_jpeg.dcm) and converts no ISO 2022 Japanese text: the
            // set as it was read, written directly, stands for the original,
            // both as the writer encodes them.
            utf8 = original.find("character encoding") == std::string::npos;
            const std::string direct = m_dir / "direct.dcm";
            fs::remove(direct);
            ASSERT_TRUE(NTest::WritePart10(set, info, syntax, direct));
            original = DataSet(direct, utf8);
        }
        EXPECT_EQ(DataSet(viaXml, utf8), original);
        ++compared;

        if (fs::path(path).filename() == "priv_SQ.dcm") {
            const std::string xml = NTest::ReadFile(xmlPath);
            EXPECT_NE(xml.find("<pblock group=\"3F03\" bid=\"aaabbbccc MEDICAL SYSTEMS\"><pel idx=\"01\" vr=\"UN\">"),
                      std::string::npos);
            EXPECT_EQ(back->GetString(CTag(0x3F03, 0x0010)), L"aaabbbccc MEDICAL SYSTEMS");
            EXPECT_EQ(back->GetBlockIDForPrivateTag(CTag(0x3F03, 0x1001)), L"aaabbbccc MEDICAL SYSTEMS");
        }
    }
    EXPECT_GT(compared, 45);
}

// What pydicom's FileSet lists: each instance with its path.
std::vector<std::string> FileSetListing(const std::string& index) {
    auto lines = Lines(std::string(LV_PYDICOM_PYTHON) +
                       " -W ignore -c 'import sys\nfrom pydicom.fileset import FileSet\n"
                       "for i in FileSet(sys.argv[1]): print(i.SOPInstanceUID, i.path)' " +
                       index + " 2>&1");
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(XmlPeers, DicomDirThroughXml) {
    fs::copy(NTest::kDicomDirSamples, m_dir.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string before = m_dir / "DICOMDIR.before";
    fs::copy_file(Index(), before);
    CDicomDir dir(Root());
    ASSERT_TRUE(dir.Read());

    IXMLDOMDocument2Ptr document = NewDocument();
    IXMLDOMElementPtr root = Dcm2Xml(dir, document);
    ASSERT_TRUE(root);
    document->appendChild(root);
    const std::string xmlPath = m_dir / "dicomdir.xml";
    document->save(CString::FromUtf8(xmlPath));
    std::string out;
    EXPECT_EQ(NTest::Run("xmllint --noout '" + xmlPath + "' 2>&1", &out), 0) << out;

    // A document of its own, whose XPath prefixes the reader binds.
    IXMLDOMDocument2Ptr loaded = NGXml::CreateDocumentX(CString::FromUtf8(xmlPath), false, false, false);
    CDicomDir again(Root());
    ASSERT_TRUE(Xml2Dcm(&again, loaded->get_documentElement()));
    EXPECT_EQ(NTest::Tree(*again.GetRootNode()), NTest::Tree(*dir.GetRootNode()));
    again.SetFileSetID(dir.GetFileSetID());
    ASSERT_TRUE(again.Write());

    const auto expected = FileSetListing(before);
    EXPECT_GT(expected.size(), 20u);
    fs::remove(before);
    EXPECT_EQ(FileSetListing(Index()), expected);
    EXPECT_EQ(NTest::Dciodvfy(Index()).ErrorText(), "");
}

TEST_F(XmlPeers, DicomDirXmlThatDoesNotFit) {
    const struct {
        std::string xml;
        int loggedId;
    } cases[] = {
        {"<set xmlns='x-schema:DicomSchema.xml'/>", 10406},
        {"<dirnode xmlns='x-schema:DicomSchema.xml'/>", 0},
        {"<dirnode xmlns='x-schema:DicomSchema.xml'><set xmlns=''/></dirnode>", 0}, // the set outside the namespace
        {"<dirnode xmlns='x-schema:DicomSchema.xml'><set/><dirnode><set><el tag='00041430' "
         "vr='CS'>NOSUCH</el></set></dirnode></dirnode>",
         10407},
        {"<dirnode xmlns='x-schema:DicomSchema.xml'><set><el vr='CS'/></set></dirnode>", 10408},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        IXMLDOMDocument2Ptr document = NewDocument();
        ASSERT_TRUE(document->loadXML(CString::FromUtf8(c.xml)));
        CDicomDir dicomDir(Root());
        // A root record that has no valid child still counts as read.
        const bool read = Xml2Dcm(&dicomDir, document->get_documentElement());
        EXPECT_EQ(read, c.loggedId == 10407);
        if (c.loggedId) {
            EXPECT_EQ(log.Logged(c.loggedId).size(), 1u);
        }
    }
}

} // namespace dicomxmlpeers_test
