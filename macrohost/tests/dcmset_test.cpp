// DICOM data sets as scripts see them: values read by VR from files that
// DCMTK's dump2dcm wrote, values written back by the writable view and
// checked by dcmdump.
#include "macrohost/dcmset.h"
#include "macrohost/dcmsetobjects.h"
#include "macrohost/eval.h"
#include "macrohost/tests/scripttest.h"
#include "modelcore/fileutil.h"
#include "modelcore/image.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

namespace {

const char* const kDump = "(0008,0016) UI =SecondaryCaptureImageStorage\n"
                          "(0008,0018) UI 1.2.3.4.5.6\n"
                          "(0010,0010) PN Doe^Jane\n"
                          "(0010,0020) LO ID-1\n"
                          "(0018,9087) FD 0.1\n"
                          "(0018,9089) FD 1234567\n"
                          "(0018,9219) SS -5\n"
                          "(0028,0009) AT (0018,1063)\n"
                          "(0028,0010) US 512\n"
                          "(0028,0011) US\n"
                          "(0040,9225) FD\n"
                          "(0028,9001) UL 100000\n"
                          "(0042,0011) OB 01\\02\\03\\04\n";

struct CFixture {
    NTest::CTempDir dir;
    NDcm::PART10INFO info;
    NDcm::CSet set;
    CFixture() {
        NTest::WriteFile(dir / "in.dump", kDump);
        EXPECT_EQ(NTest::Run("dump2dcm -q +te " + dir / "in.dump" + " " + dir / "in.dcm"), 0);
        EXPECT_TRUE(NDFileUtil::LoadFile(&info, &set, CString::FromUtf8(dir / "in.dcm"), NDcm::CTag()));
    }
};

// Runs a script over the set registered under "dcmset"; its log lines.
std::vector<std::string> RunOver(CFixture& f, bool writable, const CString& script) {
    static int runs = 0;
    NTest::CLogCapture log(f.dir / ("log" + std::to_string(++runs) + ".txt"));
    Held<COstrelScript> host;
    EXPECT_TRUE(host->Init(COstrelScript::JSCRIPT, 0));
    CScrDcmSet readOnly;
    CScrDcmSetWritable writer;
    if (writable) {
        writer.SetDcmSet(&f.set);
        EXPECT_EQ(writer.GetDcmSet(), &f.set);
        EXPECT_TRUE(writer.Register(host.get(), L"dcmset"));
    } else {
        EXPECT_TRUE(readOnly.Init(&f.set));
        EXPECT_TRUE(readOnly.Register(host.get(), L"dcmset"));
    }
    ref_ptr<COstrelScriptError> error;
    EXPECT_TRUE(host->ParseAndRun(script, &error)) << Text(error);
    return log.Logged(10826);
}

TEST(ScriptDcmSet, ReadsEachValueAsTextByItsVR) {
    CFixture f;
    const struct {
        const char* tag;
        const char* value;
        const char* vr;
    } cases[] = {
        {"0x00280010", "512", "US"},
        {"0x00189087", "0.1", "FD"},
        {"0x00189089", "1.23457e+06", "FD"},
        {"0x00189219", "-5", "SS"},
        {"0x00289001", "100000", "UL"},
        {"0x00280009", "(0018, 1063)", "AT"},
        {"0x00420011", "Non-string DICOM Value of typeOB", "OB"},
        {"0x00100010", "Doe^Jane", "PN"},
        {"0x00100020", "ID-1", "LO"},
        {"0x00100030", "", ""}, // absent
    };
    for (bool writable : {false, true}) {
        CString script;
        for (const auto& c : cases)
            script += CString(L"log.Info(dcmset.GetValue(") + CString(c.tag) + L") + '|' + dcmset.GetVR(" +
                      CString(c.tag) + L"));\n";
        const std::vector<std::string> lines = RunOver(f, writable, script);
        ASSERT_EQ(lines.size(), std::size(cases));
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], std::string("Script info: ") + cases[i].value + "|" + cases[i].vr) << cases[i].tag;
    }
}

TEST(ScriptDcmSet, WritesOnlyValuesThatFitTheAttribute) {
    CFixture f;
    const struct {
        const char* call;
        bool written;
    } cases[] = {
        {"0x00280010, 70000", false}, // US too large
        {"0x00280010, -1", false}, // US negative
        {"0x00280010, 'abc'", false}, // no number
        {"0x00280010, 65535", true}, // US largest
        {"0x00189219, -32769", false}, // SS too small
        {"0x00189219, -32768", true}, // SS smallest
        {"0x00289001, -1", false}, // UL negative
        {"0x00189087, 2.5", false}, // FD refused
        {"0x00280009, 0x00100010", false}, // AT refused
        {"0x00420011, 'x'", false}, // OB refused
        {"0x00100020, 12", true}, // text from a number
        {"0x00100010, 'Roe^Richard'", true},
        {"0x00181030, 1.5", false}, // absent: only integers and texts
        {"0x00181030, 'Protocol A'", true},
        {"0x00200013, 7", true},
    };
    CString script;
    for (const auto& c : cases) script += CString(L"log.Info(String(dcmset.SetValue(") + CString(c.call) + L")));\n";
    const std::vector<std::string> lines = RunOver(f, true, script);
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], std::string("Script info: ") + (cases[i].written ? "true" : "false")) << cases[i].call;

    ASSERT_TRUE(NDFileUtil::SaveFile(CString::FromUtf8(f.dir / "out.dcm"), f.set, f.info));
    std::string dump;
    ASSERT_EQ(NTest::Run("dcmdump -q " + f.dir / "out.dcm", &dump), 0);
    for (const char* expected : {"(0028,0010) US 65535", "(0018,9219) SS -32768", "(0028,9001) UL 100000",
                                 "(0018,9087) FD 0.1", "(0010,0020) LO [12]", "(0010,0010) PN [Roe^Richard]",
                                 "(0018,1030) LO [Protocol A]", "(0020,0013) IS [7]", "(0028,0009) AT (0018,1063)"})
        EXPECT_NE(dump.find(expected), std::string::npos) << expected << "\n" << dump;
}

TEST(ScriptDcmSet, AnImageShowsItsObjectsValues) {
    CFixture f;
    auto copy = std::make_unique<NDcm::CSet>();
    copy->Copy(f.set);
    CDImage image(std::move(copy));
    NTest::CLogCapture log(f.dir / "image.txt");
    auto* host = new COstrelScript;
    host->AddRef();
    ASSERT_TRUE(host->Init(COstrelScript::JSCRIPT, 0));
    CScrDcmSetImage wrapper;
    wrapper.SetImage(&image);
    ASSERT_TRUE(wrapper.Register(host, L"image"));
    ref_ptr<COstrelScriptError> error;
    EXPECT_TRUE(host->ParseAndRun(L"log.Info(image.GetValue(0x00280010) + image.GetVR(0x00280010));", &error))
        << Text(error);
    EXPECT_EQ(log.Logged(10826), std::vector<std::string>{"Script info: 512US"});
    host->Release();
}

TEST(ScriptDcmSet, ObjectsWithoutDataFail) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    // Straight through the COM objects: E_FAIL and the output untouched.
    Held<CScrClassDcmSet> set;
    Held<CScrClassDcmSetImage> image;
    Held<CScrClassDcmSetWritable> writable;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    BSTR vr = nullptr;
    EXPECT_EQ(set->GetValue(0x00100010, &v), E_FAIL);
    EXPECT_EQ(writable->GetVR(0x00100010, &vr), E_FAIL);
    EXPECT_EQ(image->GetValue(0x00100010, &v), E_FAIL);
    EXPECT_EQ(image->GetVR(0x00100010, &vr), E_FAIL);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(vr, nullptr);
    EXPECT_EQ(log.Logged(10825), std::vector<std::string>{"ScrClassDcmSetImage::GetValue() called without image"});
    EXPECT_EQ(log.Logged(10824), std::vector<std::string>{"ScrClassDcmSetImage::GetVR() called without image"});
    VARIANT_BOOL ok = VARIANT_TRUE;
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(writable->SetValue(0x00100010, value, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);

    // A set registered before it has data: the script fails until it gets one.
    NDcm::CSet data;
    data.InsertValue(NDcm::CTag(0x0010, 0x0020), CString(L"ID-9"));
    for (bool attached : {false, true}) {
        Held<COstrelScriptEval> eval;
        ASSERT_TRUE(eval->Init(COstrelScript::JSCRIPT, CString(), 0));
        CScrDcmSet wrapper;
        ASSERT_TRUE(wrapper.Init(nullptr));
        ASSERT_TRUE(wrapper.Register(eval.get(), L"dcmset"));
        if (attached) wrapper.SetDcmSet(&data);
        ref_ptr<COstrelScriptError> error;
        ASSERT_TRUE(
            eval->ParseAndRun(L"function Rule::Evaluate() { return dcmset.GetValue(0x00100020) == 'ID-9'; }", &error));
        bool answer = false;
        EXPECT_EQ(eval->Evaluate(&answer, &error), attached) << Text(error);
        if (!attached) {
            EXPECT_EQ(Text(error), "Script error Unspecified error(16389) in line 1, column 1:function "
                                   "Rule::Evaluate() { return dcmset.GetValue(0x00100020) == 'ID-9'; }");
        }
        EXPECT_EQ(answer, attached);
    }
}

// A named item's members as JScript reads them, each rule evaluated three
// times: the first read of a name makes its member, later reads answer it
// without the proxy's trap, and must answer as the trap does.
TEST(ScrDcmSet, MembersReadAgainAnswerAsTheFirstRead) {
    NDcm::CSet data;
    data.InsertValue(NDcm::CTag(0x0008, 0x0060), CString(L"CT"));
    const wchar_t* const rules[] = {
        L"return dcmset.GetValue(0x00080060) == 'CT';",
        // names are not case-sensitive
        L"return dcmset.getvalue(0x00080060) == 'CT' && dcmset.GETVR(0x00080060) == 'CS';",
        // one function per name and object
        L"return dcmset.GetValue === dcmset.GetValue && dcmset.GetValue !== dcmset.GetVR;",
        // an unknown name is a function that fails as the object refuses it
        L"if (typeof dcmset.Nonesuch != 'function') return false;"
        L"try { dcmset.Nonesuch(1); return false; } catch (e) { return e.number == -2146827850; }",
        // a name the script gave a value of its own still reads as the member
        L"dcmset.GetVR = 5; return typeof dcmset.GetVR == 'function' && dcmset.GetVR(0x00080060) == 'CS';",
        // and so does a name defined on the item itself
        L"dcmset.GetVR(0x00080060); Object.defineProperty(dcmset, 'GetVR', {value: 5});"
        L"return typeof dcmset.GetVR == 'function';",
        // other keys read the item's own properties
        L"return dcmset[0] === undefined && dcmset[Symbol.iterator] === undefined;",
    };
    for (const wchar_t* rule : rules) {
        Held<COstrelScriptEval> eval;
        ASSERT_TRUE(eval->Init(COstrelScript::JSCRIPT, CString(), 0));
        CScrDcmSet wrapper;
        ASSERT_TRUE(wrapper.Init(&data));
        ASSERT_TRUE(wrapper.Register(eval.get(), L"dcmset"));
        ref_ptr<COstrelScriptError> error;
        ASSERT_TRUE(eval->ParseAndRun(CString(L"function Rule::Evaluate() { ") + rule + L" }", &error)) << Text(error);
        for (int call = 0; call < 3; ++call) {
            bool answer = false;
            EXPECT_TRUE(eval->Evaluate(&answer, &error)) << Text(error);
            EXPECT_TRUE(answer) << CString(rule).ToUtf8() << " (call " << call << ")";
        }
    }
}

} // namespace
