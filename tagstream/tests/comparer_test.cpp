// The comparer: values of every kind ordered and tested for equality,
// binary and pixel data byte by byte in little-endian order, data sets and
// nested sequences walked with each difference reported to its hook.
#include "platform/file.h"
#include "tagstream/comparer.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/compiledlocale.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// glibc's setlocale() builds the composite locale name with argz and can
// lose it when a category is changed and set back, as these tests do more
// than once in one process; nothing of ours allocates through argz.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

// Named: the unity build joins the tests' anonymous namespaces.
namespace comparer_test {

using namespace NDcm;

CValue Text(EVR vr, const wchar_t* text) {
    CValue value(vr);
    EXPECT_TRUE(value.Set(CString(text))) << EVR__ToString(vr).ToUtf8() << " " << CString(text).ToUtf8();
    return value;
}

// Each hook call as a line of text.
class CRecorder : public CComparer {
public:
    std::vector<std::string> calls;
    bool acceptOtherVR = false;

protected:
    void OnUnequalTag(CTag x, CTag y) override { Add("tag " + Str(x.ToString()) + " " + Str(y.ToString())); }
    bool OnUnequalVR(EVR a, EVR b) override {
        Add("vr " + Str(EVR__ToString(a)) + " " + Str(EVR__ToString(b)));
        return acceptOtherVR;
    }
    void OnUnequalContent(const CValue& a, const CValue& b) override {
        Add("content " + Str(a.GetUnformattedString()) + " " + Str(b.GetUnformattedString()));
    }
    void OnUnequalSequenceSetCount(const CSequence* s, const CSequence* t) override {
        Add("items " + std::to_string(s->GetSize()) + " " + std::to_string(t->GetSize()));
    }
    void OnUnequalPixelDataFrameCount(const CPixelData* p, const CPixelData* q) override {
        Add("frames " + std::to_string(p->GetFrameCount()) + " " + std::to_string(q->GetFrameCount()));
    }
    void OnUnequalPixelDataFrameByteSize(const CPixelData*, const CPixelData*, int frame) override {
        Add("frame size " + std::to_string(frame));
    }
    void OnUnequalPixelDataFrameBytes(const CPixelData*, const CPixelData*, int frame) override {
        Add("frame bytes " + std::to_string(frame));
    }

private:
    static std::string Str(const CString& s) { return s.ToUtf8(); }
    void Add(std::string call) { calls.push_back(std::move(call)); }
};

struct SValueCase {
    EVR vr;
    const wchar_t* a;
    const wchar_t* b;
    int order; // CComparer::CompareValues(a, b)
    bool noCase; // equal for CComparerNoCase
};

// Value texts go through CValue::Set, which trims the padding blanks of
// multi-valued texts on both sides and of single-valued texts at the end.
const SValueCase kValueCases[] = {
    // Code strings compare their characters, case included.
    {EVR_CS, L"A\\B", L"a\\b", -1, true},
    {EVR_CS, L"A", L"A\\B", -1, false},
    {EVR_CS, L"", L"A", -1, false},
    {EVR_CS, L"", L"", 0, true},
    {EVR_CS, L"ORIGINAL ", L" ORIGINAL", 0, true},
    {EVR_CS, L"A \\ B", L"A\\B", 0, true},
    {EVR_CS, L"A\\B", L"A\\B\\", -1, false},
    {EVR_LO, L"SMITH  JONES", L"SMITH JONES", -1, false},
    {EVR_LT, L"report  ", L"report", 0, true},
    {EVR_LT, L" report", L"report", -1, false},
    {EVR_LT, L"a\\b", L"a\\c", -1, false}, // one value, backslash and all
    {EVR_LO, L"007", L"7", -1, false},
    {EVR_PN, L"Doe^John", L"DOE^JOHN", 1, true},
    {EVR_AE, L"STORESCP", L"storescp", -1, true},
    // Numbers in text.
    {EVR_DS, L"1.0", L"1", 0, true},
    {EVR_DS, L"1.5\\2", L"1.50\\2.0", 0, true},
    {EVR_DS, L"1e3", L"1000", 0, true},
    {EVR_DS, L"2", L"10", -1, false},
    {EVR_DS, L"-0.5", L"0.25", -1, false},
    {EVR_DS, L"abc", L"xyz", -1, false}, // no number: told apart by the text
    {EVR_DS, L"5x", L"5", 1, false},
    {EVR_DS, L"", L"0", -1, false},
    {EVR_IS, L"007", L"7", 0, true},
    {EVR_IS, L"+7", L"7", 0, true},
    {EVR_IS, L"10", L"9", 1, false},
    {EVR_IS, L"-1", L"1", -1, false},
    {EVR_IS, L"1\\2", L"1\\3", -1, false},
    {EVR_IS, L"12abc", L"12", 1, false},
    {EVR_IS, L"99999999999999999999", L"99999999999999999998", 1, false},
    // UIDs by their characters, never as numbers.
    {EVR_UI, L"1.2.840.10008.1.2", L"1.2.840.10008.1.2", 0, true},
    {EVR_UI, L"1.2.840.10008.1.2", L"1.2.840.10008.1.2.1", -1, false},
    {EVR_UI, L"1.2.3", L"1.2.03", 1, false},
    {EVR_UI, L"1.2.10", L"1.2.9", -1, false},
    // Dates and times as points in time, whole seconds.
    {EVR_DA, L"20240229", L"2024.02.29", 0, true},
    {EVR_DA, L"20240101", L"20231231", 1, false},
    {EVR_DA, L"20240101\\20240102", L"20240101", 1, false},
    {EVR_DA, L"2024-02-29", L"20240229", -1, false}, // unreadable before readable
    {EVR_DA, L"20240230", L"20240230", 0, true},
    {EVR_DA, L"20240230", L"20240231", -1, false}, // unreadable: by the text
    {EVR_DA, L"18991229", L"18991230", -1, false},
    {EVR_TM, L"1230", L"123000", 0, true},
    {EVR_TM, L"12:30:15", L"123015", 0, true},
    {EVR_TM, L"123015.25", L"123015", 0, true},
    {EVR_TM, L"0900", L"1000", -1, false},
    {EVR_DT, L"20240229", L"20240229000000", 0, true},
    {EVR_DT, L"20240229120000", L"20240229120001", -1, false},
    {EVR_DT, L"18991229180000", L"18991229060000", 1, false},
    // Binary numbers.
    {EVR_US, L"1\\2", L"1\\2", 0, true},
    {EVR_US, L"65535", L"1", 1, false},
    {EVR_SS, L"-1", L"1", -1, false},
    {EVR_SL, L"-100000", L"-99999", -1, false},
    {EVR_UL, L"4294967295", L"0", 1, false},
    {EVR_FD, L"1.5", L"1.25", 1, false},
    {EVR_FL, L"0.1", L"0.1", 0, true},
    {EVR_FD, L"nan", L"nan", 0, true},
    {EVR_FD, L"nan", L"0", -1, false},
    {EVR_AT, L"1048592", L"1048608", -1, false}, // (0010,0010) before (0010,0020)
    {EVR_AT, L"4294901760", L"1", 1, false}, // (FFFF,0000): unsigned
    {EVR_SV, L"4294967296", L"0", 1, false},
    {EVR_UV, L"18446744073709551615", L"4294967295", 1, false},
};

TEST(Comparer, ValuesOfEachVR) {
    for (const SValueCase& c : kValueCases) {
        SCOPED_TRACE(EVR__ToString(c.vr).ToUtf8() + " '" + CString(c.a).ToUtf8() + "' '" + CString(c.b).ToUtf8() + "'");
        const CValue a = Text(c.vr, c.a), b = Text(c.vr, c.b);
        CComparer comparer;
        EXPECT_EQ(comparer.CompareValues(a, b), c.order);
        EXPECT_EQ(comparer.CompareValues(b, a), -c.order);
        EXPECT_EQ(comparer.IsEqualValue(a, b), c.order == 0);
        EXPECT_EQ(CComparerNoCase().IsEqualValue(a, b), c.noCase);
    }
}

TEST(Comparer, TextOfTheCharacterSetFollowsTheLocale) {
    // The test's locales for this test only: while LOCPATH is set, every
    // newlocale of the C library (glibc 2.36) loses its copy of it, and a
    // later test's would be reported as a leak.
    NTest::CScopedEnv env;
    env.Set("LOCPATH", LV_TEST_LOCALES);
    const std::string previous = std::setlocale(LC_COLLATE, nullptr);
    ASSERT_NE(std::setlocale(LC_COLLATE, "en_US.UTF-8"), nullptr);
    CComparer comparer;
    // A dictionary puts apple before Banana; the character codes do not.
    EXPECT_EQ(comparer.CompareValues(Text(EVR_LO, L"apple"), Text(EVR_LO, L"Banana")), -1);
    EXPECT_EQ(comparer.CompareValues(Text(EVR_PN, L"\u00c9mile"), Text(EVR_PN, L"Fran")), -1);
    EXPECT_EQ(comparer.CompareValues(Text(EVR_CS, L"apple"), Text(EVR_CS, L"Banana")), 1);
    // Texts that differ in case only are still different.
    EXPECT_FALSE(comparer.IsEqualValue(Text(EVR_SH, L"mr"), Text(EVR_SH, L"MR")));
    CComparerNoCase noCase;
    EXPECT_TRUE(noCase.IsEqualValue(Text(EVR_SH, L"mr"), Text(EVR_SH, L"MR")));
    EXPECT_EQ(noCase.CompareValues(Text(EVR_LO, L"APPLE"), Text(EVR_LO, L"banana")), -1);
    std::setlocale(LC_COLLATE, previous.c_str());
}

TEST(Comparer, ValuesOfDifferentVR) {
    CRecorder recorder;
    const CValue sh = Text(EVR_SH, L"A"), cs = Text(EVR_CS, L"A");
    // Ordered by VR code, the smaller code after: SH 0x4853, CS 0x5343.
    EXPECT_EQ(recorder.CompareValues(sh, cs), 1);
    EXPECT_EQ(recorder.CompareValues(cs, sh), -1);

    CValue us(EVR_US), ss(EVR_SS);
    us.Set(7);
    ss.Set(7);
    EXPECT_FALSE(recorder.IsEqualValue(us, ss));
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"vr US SS"});
    recorder.acceptOtherVR = true;
    EXPECT_TRUE(recorder.IsEqualValue(us, ss));

    // Contents without an order.
    EXPECT_EQ(recorder.CompareValues(CValue(), CValue()), -1);
    EXPECT_EQ(recorder.CompareValues(CValue(EVR_SQ), CValue(EVR_SQ)), -1);
}

std::unique_ptr<COther> Bytes(std::initializer_list<BYTE> bytes) {
    const std::vector<BYTE> data(bytes);
    return std::make_unique<COther>(static_cast<unsigned int>(data.size()), data.data());
}

CValue Binary(EVR vr, std::initializer_list<BYTE> bytes) {
    CValue value(vr);
    EXPECT_TRUE(value.Set(Bytes(bytes)));
    return value;
}

TEST(Comparer, BinaryDataByteForByte) {
    CRecorder recorder;
    // A padding byte of any value does not count; a real length difference does.
    EXPECT_TRUE(recorder.IsEqualValue(Binary(EVR_OB, {1, 2, 3}), Binary(EVR_OB, {1, 2, 3, 0xEE})));
    EXPECT_FALSE(recorder.IsEqualValue(Binary(EVR_OB, {1, 2, 3, 4}), Binary(EVR_OB, {1, 2, 3, 4, 0, 0})));
    EXPECT_FALSE(recorder.IsEqualValue(Binary(EVR_UN, {1, 2, 3, 4}), Binary(EVR_UN, {1, 2, 3, 5})));
    EXPECT_TRUE(recorder.IsEqualValue(Binary(EVR_OB, {}), Binary(EVR_OB, {})));
    EXPECT_TRUE(recorder.calls.empty()); // no hook for binary data

    // Big-endian words equal the same words little endian.
    CValue bigEndian(EVR_OW);
    auto words = Bytes({0x12, 0x34, 0x56, 0x78});
    words->SetFileStore(words->GetLittleEndianFileStore(false), true);
    bigEndian.Set(std::move(words));
    EXPECT_TRUE(recorder.IsEqualValue(bigEndian, Binary(EVR_OW, {0x34, 0x12, 0x78, 0x56})));
    EXPECT_FALSE(recorder.IsEqualValue(bigEndian, Binary(EVR_OW, {0x12, 0x34, 0x56, 0x78})));

    EXPECT_TRUE(recorder.IsEqualOther(nullptr, nullptr));
    const COther one(1);
    EXPECT_FALSE(recorder.IsEqualOther(&one, nullptr));
}

TEST(Comparer, BinaryDataLeftInAFile) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const std::string path = dir / "words.bin";
    std::ofstream(path, std::ios::binary) << "head" << std::string("\x12\x34\x56\x78", 4);
    auto file = std::make_shared<CFile>();
    ASSERT_TRUE(file->Open(CString::FromUtf8(path), CFile::modeRead | CFile::shareDenyNone));

    CComparer comparer;
    COther inFile;
    inFile.SetFileStore(CFileStore(file, 4, 4), true);
    const auto inMemory = Bytes({0x34, 0x12, 0x78, 0x56});
    EXPECT_TRUE(comparer.IsEqualOther(&inFile, inMemory.get()));
    EXPECT_FALSE(inFile.IsReadIntoMemory()); // compared without keeping the bytes

    // Bytes the file does not hold are not equal to anything, zeros included.
    COther cut;
    cut.SetFileStore(CFileStore(file, 6, 4), false);
    const COther zeros(4);
    EXPECT_FALSE(comparer.IsEqualOther(&cut, &zeros));
    EXPECT_FALSE(comparer.IsEqualOther(&cut, &cut));
    EXPECT_EQ(log.Logged(13617).size(), 2u);
}

// Pixel data of frames, each given as its fragments' bytes.
std::unique_ptr<CPixelData> Pixels(std::initializer_list<std::initializer_list<std::vector<BYTE>>> frames,
                                   bool littleEndian = true) {
    std::vector<std::unique_ptr<CFrame>> list;
    for (const auto& fragments : frames) {
        auto frame = std::make_unique<CFrame>();
        for (const auto& bytes : fragments) frame->AddFragment(CFragment(bytes, littleEndian));
        list.push_back(std::move(frame));
    }
    auto pixels = std::make_unique<CPixelData>();
    pixels->SetFrames(&list, CGUID(L"1.2.840.10008.1.2.1"));
    return pixels;
}

TEST(Comparer, PixelDataFrameByFrame) {
    const auto base = Pixels({{{1, 2}}, {{3, 4, 5, 6}}});
    struct SCase {
        const char* what;
        std::unique_ptr<CPixelData> other;
        std::vector<std::string> calls;
    };
    SCase cases[] = {
        {"same frames", Pixels({{{1, 2}}, {{3, 4, 5, 6}}}), {}},
        {"fragments split otherwise", Pixels({{{1}, {2}}, {{3, 4, 5}, {6}}}), {}},
        {"big-endian words", Pixels({{{2, 1}}, {{4, 3, 6, 5}}}, false), {}},
        {"three frames", Pixels({{{1, 2}}, {{3, 4, 5, 6}}, {{7}}}), {"frames 2 3"}},
        {"second frame longer", Pixels({{{1, 2}}, {{3, 4, 5, 6, 7}}}), {"frame size 1"}},
        {"second frame differs", Pixels({{{1, 2}}, {{3, 4, 5, 7}}}), {"frame bytes 1"}},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRecorder recorder;
        EXPECT_EQ(recorder.IsEqualPixelData(base.get(), c.other.get()), c.calls.empty());
        EXPECT_EQ(recorder.calls, c.calls);
    }
    CComparer comparer;
    CPixelData none, alsoNone;
    EXPECT_TRUE(comparer.IsEqualPixelData(&none, &alsoNone));
    EXPECT_FALSE(comparer.IsEqualPixelData(&none, nullptr));

    // Values of Pixel Data compared directly compare their frames, whatever the VR says.
    CValue a(EVR_OW, true), b(EVR_OW, true);
    a.Set(Pixels({{{1, 2}}}));
    b.Set(Pixels({{{1, 2}}}));
    EXPECT_TRUE(comparer.IsEqualValue(a, b));
    b.Set(Pixels({{{1, 3}}}));
    EXPECT_FALSE(comparer.IsEqualValue(a, b));
    EXPECT_FALSE(comparer.IsEqualValue(a, Binary(EVR_OW, {1, 2})));
}

void Put(CSet* set, CTag tag, EVR vr, const wchar_t* text) {
    CValue value = Text(vr, text);
    ASSERT_TRUE(set->InsertValueImpl(tag, &value, set));
}

// Referenced Image Sequence with one item per SOP Instance UID, each item
// holding a Source Image Sequence of one item with the given Modality.
std::unique_ptr<CSet> Study(std::initializer_list<const wchar_t*> instances, const wchar_t* modality = L"CT") {
    auto set = std::make_unique<CSet>();
    Put(set.get(), CTag(0x0008, 0x0000), EVR_UL, L"100");
    Put(set.get(), tagStudyDate, EVR_DA, L"20240229");
    Put(set.get(), tagPatientName, EVR_PN, L"Doe^John");
    Put(set.get(), tagPatientID, EVR_LO, L"P1");
    auto images = std::make_unique<CSequence>();
    for (const wchar_t* uid : instances) {
        auto item = std::make_unique<CSet>();
        Put(item.get(), tagSOPInstanceUID, EVR_UI, uid);
        auto sources = std::make_unique<CSequence>();
        auto source = std::make_unique<CSet>();
        Put(source.get(), tagModality, EVR_CS, modality);
        sources->InsertSet(0, std::move(source));
        item->InsertValue(tagSourceImageSequence, std::move(sources));
        images->InsertSet(images->GetSize(), std::move(item));
    }
    set->InsertValue(tagReferencedImageSequence, std::move(images));
    set->InsertPixelData(Pixels({{{1, 2, 3, 4}}}));
    return set;
}

CSet& Item(CSet* set, CTag sequence, int index) {
    return const_cast<CSequence*>(set->GetSequence(sequence))->GetAt(index);
}

TEST(Comparer, DataSetsAndNestedSequences) {
    const auto base = Study({L"1.2.3.1", L"1.2.3.2"});
    struct SCase {
        const char* what;
        std::unique_ptr<CSet> other;
        std::vector<std::string> calls;
        CTag current; // after the comparison
    };
    std::vector<SCase> cases;
    cases.push_back({"equal", Study({L"1.2.3.1", L"1.2.3.2"}), {}, tagPixelData});

    auto groupLength = Study({L"1.2.3.1", L"1.2.3.2"});
    Put(groupLength.get(), CTag(0x0008, 0x0000), EVR_UL, L"999");
    Put(groupLength.get(), CTag(0x0010, 0x0000), EVR_UL, L"40");
    cases.push_back({"other group lengths", std::move(groupLength), {}, tagPixelData});

    auto name = Study({L"1.2.3.1", L"1.2.3.2"});
    Put(name.get(), tagPatientName, EVR_PN, L"Doe^Jane");
    cases.push_back({"other name", std::move(name), {"content Doe^John Doe^Jane"}, tagPatientName});

    auto vr = Study({L"1.2.3.1", L"1.2.3.2"});
    Put(vr.get(), tagPatientID, EVR_SH, L"P1");
    cases.push_back({"other VR", std::move(vr), {"vr LO SH"}, tagPatientID});

    auto more = Study({L"1.2.3.1", L"1.2.3.2"});
    Put(more.get(), CTag(0x0010, 0x0030), EVR_DA, L"19700101");
    cases.push_back({"one element more", std::move(more), {"tag (7FE0, 0010) (0010, 0030)"}, tagPixelData});

    auto items = Study({L"1.2.3.1"});
    cases.push_back({"one item fewer", std::move(items), {"items 2 1"}, tagReferencedImageSequence});

    auto inner = Study({L"1.2.3.1", L"1.2.3.2"});
    Put(&Item(&Item(inner.get(), tagReferencedImageSequence, 1), tagSourceImageSequence, 0), tagModality, EVR_CS,
        L"MR");
    cases.push_back({"innermost item differs", std::move(inner), {"content CT MR"}, tagModality});

    auto pixels = Study({L"1.2.3.1", L"1.2.3.2"});
    pixels->InsertPixelData(Pixels({{{1, 2, 3, 5}}}));
    cases.push_back({"other pixels", std::move(pixels), {"frame bytes 0"}, tagPixelData});

    for (SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRecorder recorder;
        EXPECT_EQ(recorder.GetCurrentTag(), CTag(0xFFFE, 0xFFFF));
        EXPECT_EQ(recorder.IsEqualSet(*base, *c.other), c.calls.empty());
        EXPECT_EQ(recorder.calls, c.calls);
        EXPECT_EQ(recorder.GetCurrentTag().ToString(), c.current.ToString());
    }
}

TEST(Comparer, SetThatEndsFirst) {
    CSet shorter, longer;
    Put(&shorter, tagModality, EVR_CS, L"CT");
    Put(&longer, tagModality, EVR_CS, L"CT");
    Put(&longer, tagPatientID, EVR_LO, L"P1");
    CRecorder recorder;
    EXPECT_FALSE(recorder.IsEqualSet(shorter, longer));
    EXPECT_FALSE(recorder.IsEqualSet(longer, shorter));
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"tag (FFFE, FFFF) (0010, 0020)", "tag (0010, 0020) (FFFE, FFFF)"}));
    EXPECT_EQ(recorder.GetCurrentTag(), tagModality);

    // A copy carries the current tag; empty sets are equal.
    CRecorder copy(recorder);
    EXPECT_EQ(copy.GetCurrentTag(), tagModality);
    EXPECT_TRUE(copy.IsEqualSet(CSet(), CSet()));
    EXPECT_TRUE(copy.IsEqualSequence(nullptr, nullptr));
    CSequence empty;
    EXPECT_FALSE(copy.IsEqualSequenceSet(&empty, &empty, 0));
}

TEST(Comparer, NoCaseInsideSets) {
    const auto base = Study({L"1.2.3.1"});
    const auto upper = Study({L"1.2.3.1"}, L"ct");
    Put(upper.get(), tagPatientName, EVR_PN, L"DOE^JOHN");
    EXPECT_FALSE(CComparer().IsEqualSet(*base, *upper));
    EXPECT_TRUE(CComparerNoCase().IsEqualSet(*base, *upper));
}

} // namespace comparer_test
