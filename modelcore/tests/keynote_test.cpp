// Key-image notes: the document they write, their title, description and
// observer, their image references with the evidence and the key series,
// and what DCMTK, dicom3tools and pydicom read of a note we write.
#include "dcmtkstudy.h"
#include "keystudy.h"

#include "basecraft/guidgen.h"
#include "modelcore/keynote.h"
#include "modelcore/serieskey.h"
#include "modelcore/srcontent.h"
#include "tagstream/sequence.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace NSrContent;
using NTest::Image;

namespace {

std::string Str(const CString& text) { return text.ToUtf8(); }

// The top-level content items as "VALUE TYPE:code", in order; image items
// as "IMAGE:<instance>[frames]".
std::string Content(const CDKeyNote& note) {
    std::string out;
    const NDcm::CSequence* content = note.GetSequence(tagContentSequence);
    if (!content) return "<none>";
    for (int i = 0; i < content->GetSize(); ++i) {
        const NDcm::CSet& item = content->GetAt(i);
        std::string entry = Str(item.GetString(tagValueType));
        if (const NDcm::CSequence* names = item.GetSequence(tagConceptNameCodeSequence); names && names->GetSize())
            entry += ":" + Str(names->GetAt(0).GetString(tagCodeValue));
        if (const NDcm::CSequence* refs = item.GetSequence(tagReferencedSOPSequence)) {
            for (int r = 0; r < refs->GetSize(); ++r) {
                entry += ":" + Str(refs->GetAt(r).GetString(NDcm::tagReferencedSOPInstanceUID));
                const CString frames = refs->GetAt(r).GetString(tagReferencedFrameNumber);
                if (!frames.IsEmpty()) entry += "[" + Str(frames) + "]";
            }
        }
        out += (out.empty() ? "" : " ") + entry;
    }
    return out;
}

// The evidence as "study/series/instance" triples.
std::string Evidence(const CDKeyNote& note) {
    const NDcm::CSequence* evidence = note.GetSequence(tagCurrentRequestedProcedureEvidenceSequence);
    if (!evidence) return "<none>";
    std::string out;
    for (int s = 0; s < evidence->GetSize(); ++s) {
        const NDcm::CSet& study = evidence->GetAt(s);
        const NDcm::CSequence* series = study.GetSequence(tagReferencedSeriesSequence);
        for (int r = 0; series && r < series->GetSize(); ++r) {
            const NDcm::CSequence* sops = series->GetAt(r).GetSequence(tagReferencedSOPSequence);
            for (int i = 0; sops && i < sops->GetSize(); ++i)
                out += (out.empty() ? "" : " ") + Str(study.GetString(NDcm::tagStudyInstanceUID)) + "/" +
                       Str(series->GetAt(r).GetString(NDcm::tagSeriesInstanceUID)) + "/" +
                       Str(sops->GetAt(i).GetString(NDcm::tagReferencedSOPInstanceUID));
        }
    }
    return out;
}

// The cache as "instance:frame" entries.
std::string Frames(const CDKeyNote& note) {
    RG<CDImageFrame> frames;
    note.GetReferencedFrames(&frames);
    std::string out;
    for (const CDImageFrame& f : frames)
        out += (out.empty() ? "" : " ") + Str(f.m_image->GetInstanceUID().ToString()) + ":" + std::to_string(f.m_frame);
    return out;
}

std::string KeySeries(const CDKeyNote& note) {
    const CDSeries* series = note.GetVirtualSeries();
    if (!series) return "<null>";
    std::string out;
    for (int i = 0; i < series->GetImageCount(); ++i)
        out += (out.empty() ? "" : " ") + Str(series->GetImage(i)->GetInstanceUID().ToString());
    return out;
}

class KeyNote : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        m_study = NTest::KeyStudy();
        std::unique_ptr<CDKeyNote> note = CDKeyNote::CreateInstance(m_study->GetNewSeriesNumber(), 1);
        m_note = note.get();
        ASSERT_TRUE(m_note->GetInstanceUID().IsValid());
        m_study->AddKeyNote(std::move(note));
    }

    const CDImage* I(const wchar_t* sop) const { return Image(*m_study, sop); }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    std::unique_ptr<CDStudy> m_study;
    CDKeyNote* m_note = nullptr;
};

TEST_F(KeyNote, NewNoteHasRootContentAndNoTexts) {
    EXPECT_EQ(Str(m_note->GetModality()), "KO");
    EXPECT_EQ(Str(m_note->GetClassUID().ToString()), "1.2.840.10008.5.1.4.1.1.88.59");
    EXPECT_EQ(Str(m_note->GetString(tagValueType)), "CONTAINER");
    EXPECT_EQ(Str(m_note->GetString(tagContinuityOfContent)), "SEPARATE");
    const NDcm::CSequence* templates = m_note->GetSequence(tagContentTemplateSequence);
    ASSERT_TRUE(templates && templates->GetSize() == 1);
    EXPECT_EQ(Str(templates->GetAt(0).GetString(tagTemplateIdentifier)), "2010");
    // The template's mapping resource is the DICOM Content Mapping Resource.
    EXPECT_EQ(Str(templates->GetAt(0).GetString(tagMappingResource)), "DCMR");
    EXPECT_EQ(Content(*m_note), "");
    EXPECT_EQ(Str(m_note->GetDescription()), "");
    EXPECT_EQ(Str(m_note->GetCreator()), "");
    const CDCodedItem label = m_note->GetLabel();
    EXPECT_EQ(Str(label.m_codeValue + L"/" + label.m_codingSchemeDesignator + L"/" + label.m_codeMeaning),
              "113000/DCM/Of Interest");
    EXPECT_EQ(m_note->GetDataStatus(), NDcm::dataCreated);

    // In the study: empty, no frames, an empty key series; outside: not empty, no series.
    EXPECT_TRUE(m_note->IsEmpty());
    EXPECT_EQ(m_note->GetKeyFrameCount(), 0);
    ASSERT_NE(m_note->GetVirtualSeries(), nullptr);
    EXPECT_TRUE(m_note->GetVirtualSeries()->IsKeySeries());
    EXPECT_EQ(m_note->GetVirtualSeries()->GetImageCount(), 0);
    EXPECT_EQ(m_note->GetVirtualSeries()->GetInstanceUID(), m_note->GetUID(NDcm::tagSeriesInstanceUID));
    std::unique_ptr<CDKeyNote> loose = CDKeyNote::CreateInstance(1, 1);
    EXPECT_FALSE(loose->IsEmpty());
    EXPECT_EQ(loose->GetVirtualSeries(), nullptr);
    EXPECT_FALSE(loose->InsertImageRef(I(L"2.25.1002")));
    EXPECT_EQ(Content(*loose), "");
}

TEST_F(KeyNote, TextItemsKeepTheirPlaceAndGoWhenEmptied) {
    m_note->SetDescription(L"first");
    m_note->SetCreator(L"Doe^Jane");
    m_note->SetDescription(L"second");
    EXPECT_EQ(Content(*m_note), "TEXT:113012 PNAME:121008");
    EXPECT_EQ(Str(m_note->GetDescription()), "second");
    EXPECT_EQ(Str(m_note->GetCreator()), "Doe^Jane");
    m_note->SetDescription(CString());
    EXPECT_EQ(Content(*m_note), "PNAME:121008");
    EXPECT_EQ(Str(m_note->GetDescription()), "");
}

TEST_F(KeyNote, OnlyDcmCodesWithoutVersionAreDescriptionOrObserver) {
    struct {
        const wchar_t* designator;
        const wchar_t* version;
        const char* description;
    } cases[] = {{L"DCM", nullptr, "found"}, {L"DCM", L"01", ""}, {L"99X", nullptr, ""}};
    for (const auto& c : cases) {
        auto names = std::make_unique<NDcm::CSequence>();
        CDCodedItem code;
        code.m_codeValue = L"113012";
        code.m_codingSchemeDesignator = c.designator;
        code.m_codeMeaning = L"Key Object Description";
        if (c.version) code.m_codingSchemeVersion = c.version;
        code.WriteTo(names.get());
        auto item = std::make_unique<NDcm::CSet>();
        item->InsertValue(tagValueType, L"TEXT");
        item->InsertValue(tagRelationshipType, L"CONTAINS");
        item->InsertValue(tagConceptNameCodeSequence, std::move(names));
        item->InsertValue(tagTextValue, L"found");
        auto content = std::make_unique<NDcm::CSequence>();
        Append(content.get(), std::move(item));
        m_note->InsertValue(tagContentSequence, std::move(content));
        EXPECT_EQ(Str(m_note->GetDescription()), c.description) << Str(CString(c.designator));
        // Setting the description then adds an item of its own beside the foreign one.
        m_note->SetDescription(L"own");
        EXPECT_EQ(Content(*m_note), c.description[0] ? "TEXT:113012" : "TEXT:113012 TEXT:113012");
    }
}

TEST_F(KeyNote, LabelNeedsCodeAndMeaning) {
    CDCodedItem noMeaning;
    noMeaning.m_codeValue = L"113001";
    noMeaning.m_codingSchemeDesignator = L"DCM";
    EXPECT_FALSE(m_note->SetLabel(noMeaning));
    EXPECT_EQ(m_log.Logged(10204), std::vector<std::string>{"could not set Key Note Label"});
    EXPECT_EQ(Str(m_note->GetLabel().m_codeValue), "113000");

    CDCodedItem rejected = noMeaning;
    rejected.m_codeMeaning = L"Rejected for Quality Reasons";
    EXPECT_TRUE(m_note->SetLabel(rejected));
    EXPECT_EQ(Str(m_note->GetLabel().m_codeMeaning), "Rejected for Quality Reasons");

    m_note->ClearLabel();
    const NDcm::CSequence* names = m_note->GetSequence(tagConceptNameCodeSequence);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->GetSize(), 0);
    EXPECT_FALSE(m_note->GetLabel().IsValid());
}

TEST_F(KeyNote, SeriesDescriptionJoinsItsPartsAndIsCutTo64) {
    m_note->SetCreator(L"Doe^Jane");
    m_note->InsertSeriesDescription();
    const std::string plain = Str(m_note->GetString(NDcm::tagSeriesDescription));
    EXPECT_EQ(plain.rfind("Of Interest, ", 0), 0u) << plain;
    EXPECT_EQ(plain.find(", , "), std::string::npos) << plain;
    EXPECT_EQ(plain.substr(plain.size() - 10), ", Doe^Jane") << plain;

    m_note->SetDescription(CString(std::wstring(80, L'd')));
    m_note->InsertSeriesDescription();
    const CString cut = m_note->GetString(NDcm::tagSeriesDescription);
    EXPECT_EQ(cut.GetLength(), 64);
    EXPECT_EQ(Str(cut), "Of Interest, " + std::string(51, 'd'));
}

// In other scripts the description is cut where its bytes in the
// character set the note is written in reach the 64 of LO: dciodvfy finds
// no error, and pydicom reads a beginning of the whole text whose bytes
// come close to 64.
TEST_F(KeyNote, SeriesDescriptionIsCutTo64BytesInEveryScript) {
    ASSERT_TRUE(m_note->InsertImageRef(I(L"2.25.1002")));
    const struct {
        const char* name;
        const wchar_t* charset; // the note's before the description, if any
        const char* description;
    } cases[] = {
        {"Japanese", L"", "胸部単純撮影で右上葉に結節影を認める経過観察が必要と思われる所見あり再検査予定"},
        {"Japanese in a note of ISO 2022", L"\\ISO 2022 IR 87",
         "胸部単純撮影で右上葉に結節影を認める経過観察が必要と思われる所見あり再検査予定"},
        {"Chinese", L"GB18030", "胸部平片显示右上肺叶有结节影建议随访观察并在三个月后复查以确认病变性质"},
        {"Korean", L"\\ISO 2022 IR 149", "흉부 단순 촬영에서 우상엽에 결절 음영이 보이며 경과 관찰이 필요한 소견입니다 재검사 예정"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.charset) m_note->InsertValue(NDcm::tagSpecificCharacterSet, CString(c.charset));
        m_note->SetCreator(L"Doe^Jane");
        m_note->SetDescription(CString::FromUtf8(c.description));
        m_note->InsertSeriesDescription();
        const std::string path = m_dir / "ko.dcm";
        ASSERT_TRUE(NTest::WriteWithStudy(*m_note, path));
        EXPECT_EQ(NTest::IodErrors(path), "");
        std::string read;
        ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) +
                                 " -c \"import pydicom,sys; ds=pydicom.dcmread(sys.argv[1]); "
                                 "print(len(ds.get_item(0x0008103E).value)); print(ds.SeriesDescription)\" '" +
                                 path + "' 2>&1",
                             &read),
                  0)
            << read;
        const std::size_t line = read.find('\n');
        ASSERT_NE(line, std::string::npos) << read;
        const int bytes = std::atoi(read.substr(0, line).c_str());
        EXPECT_LE(bytes, 64) << read;
        EXPECT_GE(bytes, 58) << read;
        const std::string text = read.substr(line + 1, read.size() - line - 2);
        EXPECT_EQ(("Of Interest, " + std::string(c.description)).rfind(text, 0), 0u) << text;
        EXPECT_GT(text.size(), std::string("Of Interest, ").size()) << text;
    }
}

TEST_F(KeyNote, PrototypeGivesContentAndNewIdentity) {
    std::unique_ptr<CDKeyNote> note = CDKeyNote::CreateInstance(CString::FromUtf8(LV_KEYNOTE_PROTOTYPE), 7, 2);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(Str(note->GetLabel().m_codeMeaning), "Of Interest");
    EXPECT_EQ(Str(note->GetString(NDcm::tagSeriesNumber)), "7");
    EXPECT_EQ(Str(note->GetModality()), "KO");
    EXPECT_NE(note->GetInstanceUID(), m_note->GetInstanceUID());
    EXPECT_TRUE(note->GetSequence(tagContentSequence));

    EXPECT_EQ(CDKeyNote::CreateInstance(CString::FromUtf8(m_dir / "missing/KeyNotePrototype.xml"), 1, 1), nullptr);
    const std::vector<std::string> logged = m_log.Logged(10202);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("KeyNotePrototype.xml: error reading keynote protype: "), std::string::npos);
}

// Each step of a sequence of edits, with what the content, the cache, the
// evidence and the key series show afterwards.
TEST_F(KeyNote, ReferenceEditsKeepContentEvidenceCacheAndKeySeriesInStep) {
    struct {
        const char* step;
        bool insert;
        const wchar_t* image;
        int frame;
        bool result;
        const char* content;
        const char* frames;
        const char* evidence;
        const char* keySeries;
    } steps[] = {
        {"frame 2 of five", true, L"2.25.1001", 2, true, "IMAGE:2.25.1001[3]", "2.25.1001:2",
         "2.25.100/2.25.110/2.25.1001", "2.25.1001"},
        {"frame 4 of five", true, L"2.25.1001", 4, true, "IMAGE:2.25.1001[3\\5]", "2.25.1001:2 2.25.1001:4",
         "2.25.100/2.25.110/2.25.1001", "2.25.1001"},
        {"a one-frame image", true, L"2.25.1002", -1, true, "IMAGE:2.25.1001[3\\5] IMAGE:2.25.1002",
         "2.25.1001:2 2.25.1001:4 2.25.1002:0", "2.25.100/2.25.110/2.25.1001 2.25.100/2.25.110/2.25.1002",
         "2.25.1001 2.25.1002"},
        {"frame 2 again moves the item", true, L"2.25.1001", 2, true, "IMAGE:2.25.1002 IMAGE:2.25.1001[3\\5]",
         "2.25.1002:0 2.25.1001:2 2.25.1001:4", "2.25.100/2.25.110/2.25.1001 2.25.100/2.25.110/2.25.1002",
         "2.25.1002 2.25.1001"},
        {"both frames of two are the whole image", true, L"2.25.1003", 0, true,
         "IMAGE:2.25.1002 IMAGE:2.25.1001[3\\5] IMAGE:2.25.1003[1]", "2.25.1002:0 2.25.1001:2 2.25.1001:4 2.25.1003:0",
         "2.25.100/2.25.110/2.25.1001 2.25.100/2.25.110/2.25.1002 2.25.100/2.25.110/2.25.1003",
         "2.25.1002 2.25.1001 2.25.1003"},
        {"", true, L"2.25.1003", 1, true, "IMAGE:2.25.1002 IMAGE:2.25.1001[3\\5] IMAGE:2.25.1003",
         "2.25.1002:0 2.25.1001:2 2.25.1001:4 2.25.1003:0 2.25.1003:1",
         "2.25.100/2.25.110/2.25.1001 2.25.100/2.25.110/2.25.1002 2.25.100/2.25.110/2.25.1003",
         "2.25.1002 2.25.1001 2.25.1003"},
        {"removing a frame of a whole image lists the others", false, L"2.25.1003", 0, true,
         "IMAGE:2.25.1002 IMAGE:2.25.1001[3\\5] IMAGE:2.25.1003[2]", "2.25.1002:0 2.25.1001:2 2.25.1001:4 2.25.1003:1",
         "2.25.100/2.25.110/2.25.1001 2.25.100/2.25.110/2.25.1002 2.25.100/2.25.110/2.25.1003",
         "2.25.1002 2.25.1001 2.25.1003"},
        {"the only frame of a one-frame image", false, L"2.25.1002", 0, true,
         "IMAGE:2.25.1001[3\\5] IMAGE:2.25.1003[2]", "2.25.1001:2 2.25.1001:4 2.25.1003:1",
         "2.25.100/2.25.110/2.25.1001 2.25.100/2.25.110/2.25.1003", "2.25.1001 2.25.1003"},
        {"one of two listed frames", false, L"2.25.1001", 2, true, "IMAGE:2.25.1003[2] IMAGE:2.25.1001[5]",
         "2.25.1003:1 2.25.1001:4", "2.25.100/2.25.110/2.25.1001 2.25.100/2.25.110/2.25.1003", "2.25.1003 2.25.1001"},
        {"the last listed frame", false, L"2.25.1001", 4, true, "IMAGE:2.25.1003[2]", "2.25.1003:1",
         "2.25.100/2.25.110/2.25.1003", "2.25.1003"},
        {"an image of the other series", true, L"2.25.1021", -1, true, "IMAGE:2.25.1003[2] IMAGE:2.25.1021",
         "2.25.1003:1 2.25.1021:0", "2.25.100/2.25.110/2.25.1003 2.25.100/2.25.120/2.25.1021", "2.25.1003 2.25.1021"},
        {"the last image of its series", false, L"2.25.1003", -1, true, "IMAGE:2.25.1021", "2.25.1021:0",
         "2.25.100/2.25.120/2.25.1021", "2.25.1021"},
        {"a frame beyond the image changes nothing", false, L"2.25.1001", 9, true, "IMAGE:2.25.1021", "2.25.1021:0",
         "2.25.100/2.25.120/2.25.1021", "2.25.1021"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        const CDImage* image = I(s.image);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(s.insert ? m_note->InsertFrameRef(image, s.frame) : m_note->RemoveFrameRef(image, s.frame), s.result);
        EXPECT_EQ(Content(*m_note), s.content);
        EXPECT_EQ(Frames(*m_note), s.frames);
        EXPECT_EQ(Evidence(*m_note), s.evidence);
        EXPECT_EQ(KeySeries(*m_note), s.keySeries);
    }
    EXPECT_TRUE(m_note->IsImageReferenced(I(L"2.25.1021")));
    EXPECT_FALSE(m_note->IsEmpty());
    EXPECT_EQ(m_note->GetKeyFrameCount(), 1);
}

TEST_F(KeyNote, QueriesTellWholeImagesFromFrames) {
    ASSERT_TRUE(m_note->InsertFrameRef(I(L"2.25.1001"), 1));
    ASSERT_TRUE(m_note->InsertFrameRef(I(L"2.25.1003"), 0));
    ASSERT_TRUE(m_note->InsertFrameRef(I(L"2.25.1003"), 1));
    EXPECT_TRUE(m_note->IsFrameReferenced(I(L"2.25.1001"), 1));
    EXPECT_FALSE(m_note->IsFrameReferenced(I(L"2.25.1001"), 0));
    EXPECT_FALSE(m_note->IsImageReferenced(I(L"2.25.1001")));
    EXPECT_TRUE(m_note->IsImageReferenced(I(L"2.25.1003")));
    EXPECT_TRUE(m_note->IsFrameReferenced(I(L"2.25.1003"), 1));
    EXPECT_FALSE(m_note->IsFrameReferenced(I(L"2.25.1021"), 0));
    EXPECT_EQ(m_note->GetKeyFrameCount(), 3);

    // An image of another study is refused and changes nothing.
    CDStudy other;
    other.AddIOD(NTest::KeyImage(L"2.25.9001", L"2.25.910", L"1", nullptr));
    const std::string before = Content(*m_note);
    EXPECT_FALSE(m_note->InsertImageRef(Image(other, L"2.25.9001")));
    EXPECT_FALSE(m_note->RemoveImageRef(Image(other, L"2.25.9001")));
    EXPECT_EQ(Content(*m_note), before);

    // Removing everything leaves no image item, no evidence and an empty key series.
    m_note->RemoveAllRefs();
    EXPECT_EQ(Content(*m_note), "");
    EXPECT_EQ(Evidence(*m_note), "");
    EXPECT_TRUE(m_note->IsEmpty());
    EXPECT_EQ(KeySeries(*m_note), "");
}

// Edits one after another, with no query between them to rebuild the cache.
TEST_F(KeyNote, BackToBackRemovalsKeepAnImageThatIsStillReferenced) {
    const CDImage* five = I(L"2.25.1001");
    for (int frame : {1, 2, 3}) ASSERT_TRUE(m_note->InsertFrameRef(five, frame));
    ASSERT_TRUE(m_note->RemoveFrameRef(five, 1));
    ASSERT_TRUE(m_note->RemoveFrameRef(five, 2));
    EXPECT_EQ(Content(*m_note), "IMAGE:2.25.1001[4]");
    EXPECT_EQ(Evidence(*m_note), "2.25.100/2.25.110/2.25.1001");
    EXPECT_EQ(KeySeries(*m_note), "2.25.1001");

    // The one frame of a one-frame image is the whole image: no frame number,
    // which the standard forbids for an image that is not multi-frame.
    ASSERT_TRUE(m_note->InsertFrameRef(I(L"2.25.1002"), 0));
    EXPECT_EQ(Content(*m_note), "IMAGE:2.25.1001[4] IMAGE:2.25.1002");
    EXPECT_TRUE(m_note->IsImageReferenced(I(L"2.25.1002")));
}

// Content made by other programs: shared references, unknown images, frames
// out of range, images that arrive later.
TEST_F(KeyNote, ForeignContentIsReadAsFarAsItMakesSense) {
    auto reference = [](const wchar_t* sop, const wchar_t* frames) {
        auto ref = std::make_unique<NDcm::CSet>();
        ref->InsertValue(NDcm::tagReferencedSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.7"));
        ref->InsertValue(NDcm::tagReferencedSOPInstanceUID, CString(sop));
        if (frames) ref->InsertValue(tagReferencedFrameNumber, CString(frames));
        return ref;
    };
    auto item = std::make_unique<NDcm::CSet>();
    item->InsertValue(tagRelationshipType, L"CONTAINS");
    item->InsertValue(tagValueType, L"IMAGE");
    auto refs = std::make_unique<NDcm::CSequence>();
    Append(refs.get(), reference(L"2.25.1002", nullptr));
    Append(refs.get(), reference(L"2.25.1021", nullptr));
    Append(refs.get(), reference(L"2.25.4242", nullptr)); // not in the study
    Append(refs.get(), reference(L"2.25.1001", L"2\\9")); // 9 is no frame of five
    Append(refs.get(), reference(L"2.25.1003", L"7")); // nothing left: not in the key series
    Append(refs.get(), reference(L"2.25.1099", nullptr)); // loaded later
    item->InsertValue(tagReferencedSOPSequence, std::move(refs));
    auto content = std::make_unique<NDcm::CSequence>();
    Append(content.get(), std::move(item));
    m_note->InsertValue(tagContentSequence, std::move(content));

    EXPECT_EQ(Frames(*m_note), "2.25.1002:0 2.25.1021:0 2.25.1001:1");
    EXPECT_EQ(KeySeries(*m_note), "2.25.1002 2.25.1021 2.25.1001");
    EXPECT_EQ(m_log.Logged(10209),
              (std::vector<std::string>{"Key Note contained frame reference to non-existing frame 9",
                                        "Key Note contained frame reference to non-existing frame 7"}));

    // A new image changes the study's image count: the cache is built again, once each.
    m_study->AddIOD(NTest::KeyImage(L"2.25.1099", L"2.25.120", L"2", nullptr));
    EXPECT_EQ(Frames(*m_note), "2.25.1002:0 2.25.1021:0 2.25.1001:1 2.25.1099:0");

    // Editing one of the shared references splits it off into an item of its own.
    ASSERT_TRUE(m_note->InsertFrameRef(I(L"2.25.1001"), 3));
    EXPECT_EQ(Content(*m_note), "IMAGE:2.25.1002:2.25.1021:2.25.4242:2.25.1003[7]:2.25.1099 IMAGE:2.25.1001[2\\4\\9]");
    // Without an evidence sequence the content still changes, but the answer is false.
    m_note->RemoveValue(tagCurrentRequestedProcedureEvidenceSequence);
    EXPECT_FALSE(m_note->RemoveImageRef(I(L"2.25.1021")));
    EXPECT_EQ(Content(*m_note), "IMAGE:2.25.1002:2.25.4242:2.25.1003[7]:2.25.1099 IMAGE:2.25.1001[2\\4\\9]");

    // An image item without references ends the reading there.
    auto broken = std::make_unique<NDcm::CSequence>();
    Append(broken.get(), std::make_unique<NDcm::CSet>());
    broken->GetAt(0).InsertValue(tagRelationshipType, L"CONTAINS");
    broken->GetAt(0).InsertValue(tagValueType, L"IMAGE");
    m_note->InsertValue(tagContentSequence, std::move(broken));
    m_study->AddIOD(NTest::KeyImage(L"2.25.1100", L"2.25.120", L"3", nullptr));
    EXPECT_TRUE(m_note->IsEmpty());
    EXPECT_EQ(m_log.Logged(10207).size(), 1u);
}

TEST_F(KeyNote, StatusSetDirectly) {
    m_note->SetDataStatus(NDcm::dataChanged);
    EXPECT_EQ(m_note->GetDataStatus(), NDcm::dataChanged);
    m_note->SetDataStatus(NDcm::dataUnchanged);
    EXPECT_EQ(m_note->GetDataStatus(), NDcm::dataUnchanged);
    m_note->SetDescription(L"x");
    EXPECT_EQ(m_note->GetDataStatus(), NDcm::dataChanged);
    m_note->SetDataStatus(NDcm::dataCreated);
    EXPECT_EQ(m_note->GetDataStatus(), NDcm::dataCreated);
}

// The note of frames 2 and 4 of a five-frame image and a one-frame image,
// with a description, a title and a Japanese observer, as the peers read it.
TEST_F(KeyNote, PeersReadTheNoteWeWrite) {
    ASSERT_TRUE(m_note->InsertFrameRef(I(L"2.25.1001"), 2));
    ASSERT_TRUE(m_note->InsertFrameRef(I(L"2.25.1001"), 4));
    ASSERT_TRUE(m_note->InsertImageRef(I(L"2.25.1002")));
    CDCodedItem title;
    title.m_codeValue = L"113004";
    title.m_codingSchemeDesignator = L"DCM";
    title.m_codeMeaning = L"For Teaching";
    ASSERT_TRUE(m_note->SetLabel(title));
    m_note->SetDescription(L"Lesion at the hilum");
    const CString observer = CString::FromUtf8("Yamada^Tarou=山田^太郎=やまだ^たろう");
    m_note->SetCreator(observer);
    m_note->InsertSeriesDescription();
    const std::string path = m_dir / "ko.dcm";
    ASSERT_TRUE(NTest::WriteWithStudy(*m_note, path));

    EXPECT_EQ(NTest::IodErrors(path), "");
    std::string sr;
    ASSERT_EQ(NTest::Run("dsrdump -q +U8 +Pc +Pl +Pt '" + path + "' 2>&1", &sr), 0) << sr;
    EXPECT_NE(sr.find("TID 2010 (DCMR)"), std::string::npos) << sr;
    EXPECT_NE(sr.find("(113004,DCM,\"For Teaching\")"), std::string::npos) << sr;
    EXPECT_NE(sr.find("TEXT:(113012,DCM,\"Key Object Description\")=\"Lesion at the hilum\""), std::string::npos) << sr;
    EXPECT_NE(sr.find("PNAME:(121008,DCM,\"Person Observer Name\")"), std::string::npos) << sr;
    EXPECT_NE(sr.find(",,3,5)>"), std::string::npos) << sr;
    EXPECT_NE(sr.find("山田^太郎"), std::string::npos) << sr;
    std::string frames;
    NTest::Run("dcmdump -q +p +P 0008,1160 '" + path + "' 2>&1", &frames);
    EXPECT_NE(frames.find("[3\\5]"), std::string::npos) << frames;
    EXPECT_EQ(NTest::DumpValue(path, "0008,0005"), "ISO_IR 192");

    // The evidence lists just the two instances.
    std::string evidence;
    NTest::Run("dcmdump -q +p +P 0040,a375 '" + path + "' 2>&1 | grep -c '(0008,1155)'", &evidence);
    EXPECT_EQ(evidence, "2\n");

    std::string decoded;
    ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) +
                             " -c \"import pydicom,sys; ds=pydicom.dcmread(sys.argv[1]); "
                             "print([i for i in ds.ContentSequence if i.ValueType=='PNAME'][0].PersonName)\" '" +
                             path + "'",
                         &decoded),
              0)
        << decoded;
    EXPECT_EQ(decoded, observer.ToUtf8() + "\n");
}

} // namespace
