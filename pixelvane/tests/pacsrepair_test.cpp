// Presentation states from a PACS made fit for the groups: a state made by
// DCMTK's dcmpsmk and edited by pydicom into what a PACS sends (no series
// UID, per-image displayed areas, raw text objects) passes dciodvfy and
// dcmpschk once repaired, and two of one label share a series; the
// single steps against in-memory states.
#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "inkmarks/annotfactory.h"
#include "modelcore/image.h"
#include "modelcore/presentationstate.h"
#include "pixelvane/annot.h"
#include "pixelvane/pacsrepair.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include "testsupport/dciodvfy.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include "pixeltest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const std::string kPeer = std::string("PYTHONPATH=") + LV_PEER_DIR + " " + LV_PYDICOM_PYTHON + " " + LV_PACS_PEER;
const NDcm::CTag kDisplayedArea{0x0070, 0x005A};
const NDcm::CTag kGraphicAnnotation{0x0070, 0x0001};
const NDcm::CTag kTextObjects{0x0070, 0x0008};

class PacsRepair : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterAnnotFactory();
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"73");
    }
    // A state with the given study UID, label and optional series UID.
    static std::unique_ptr<CDPresentationState> State(const wchar_t* study, const wchar_t* label,
                                                      const wchar_t* series = nullptr) {
        auto set = std::make_unique<NDcm::CSet>();
        set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.11.1"));
        set->InsertValue(NDcm::tagSOPInstanceUID, CString(L"1.2.826.0.1.3680043.73.9.1"));
        set->InsertValue(NDcm::tagStudyInstanceUID, CString(study));
        if (series) set->InsertValue(NDcm::tagSeriesInstanceUID, CString(series));
        set->InsertValue(NDcm::CTag(0x0070, 0x0080), CString(label));
        return std::make_unique<CDPresentationState>(std::move(set));
    }
    static std::unique_ptr<CDImage> Image() {
        auto image = NTest::GreyImage({0, 1, 2, 3, 4, 5}, 12, false, PI_MONOCHROME2, nullptr, 3);
        image->InsertValue(NDcm::tagStudyInstanceUID, CString(L"1.2.826.0.1.3680043.73.3"));
        return image;
    }
};

TEST_F(PacsRepair, PacsStateOfDcmpsmkPassesThePeersAndStatesOfOneLabelShareASeries) {
    NTest::CTempDir dir;
    std::string out;
    ASSERT_EQ(NTest::Run(kPeer + " image " + dir.Path() + " 2>&1", &out), 0) << "pydicom is needed: " << out;
    ASSERT_EQ(NTest::Run("dcmpsmk " + dir / "img.dcm" + " " + dir / "mk.dcm" + " 2>&1", &out), 0)
        << "DCMTK's dcmpsmk is needed: " << out;
    ASSERT_EQ(NTest::Run(kPeer + " gsps " + dir.Path() + " 2>&1", &out), 0) << out;
    // The peers object to what the PACS sent.
    EXPECT_FALSE(NTest::Dciodvfy(dir / "pacs1.dcm").errors.empty());

    CDImage image(CString::FromUtf8(dir / "img.dcm"));
    ASSERT_TRUE(image.Load());
    CString series[2];
    for (int i = 0; i < 2; ++i) {
        const std::string name = "pacs" + std::to_string(i + 1);
        SCOPED_TRACE(name);
        NTest::CLogCapture log(dir / (name + ".log"));
        CDPresentationState state(CString::FromUtf8(dir / (name + ".dcm")));
        ASSERT_TRUE(state.Load());
        EXPECT_TRUE(CPacsRepairPR(&state, &image).DoRepair());
        series[i] = state.GetString(NDcm::tagSeriesInstanceUID);
        EXPECT_TRUE(CGUID::IsValidDicomUID(CGUID(series[i]))) << series[i].ToUtf8();

        // One displayed area for all images, the image's spacing in it.
        const NDcm::CSequence* areas = state.GetSequence(kDisplayedArea);
        ASSERT_TRUE(areas);
        ASSERT_EQ(areas->GetSize(), 1);
        EXPECT_FALSE(areas->GetAt(0).GetSequence(NDcm::tagReferencedImageSequence));
        EXPECT_EQ(areas->GetAt(0).GetString(NDcm::CTag(0x0070, 0x0101)), L"0.5\\0.25");
        // The empty text went.
        const NDcm::CSequence* annotations = state.GetSequence(kGraphicAnnotation);
        ASSERT_TRUE(annotations);
        ASSERT_EQ(annotations->GetSize(), 1);
        EXPECT_EQ(annotations->GetAt(0).GetString(NDcm::CTag(0x0070, 0x0002)), L"PACS") << "other attributes pass";
        const NDcm::CSequence* texts = annotations->GetAt(0).GetSequence(kTextObjects);
        ASSERT_TRUE(texts);
        ASSERT_EQ(texts->GetSize(), 2);
        EXPECT_EQ(texts->GetAt(0).GetString(NDcm::CTag(0x0070, 0x0006)), L"Hello");
        EXPECT_EQ(texts->GetAt(0).GetString(NDcm::CTag(0x0070, 0x0012)), L"CENTER");
        EXPECT_EQ(texts->GetAt(1).GetString(NDcm::CTag(0x0070, 0x0006)), L"L3:~:0:~:x:~:y") << "a spine label's form";
        EXPECT_EQ(log.Logged(13266).size(), 1u);

        const std::string repaired = dir / (name + "_repaired.dcm");
        ASSERT_TRUE(state.Save(CString::FromUtf8(repaired), NDcm::uidTSExplicitLittleEndian));
        ASSERT_EQ(NTest::Run("command -v dcmpschk >/dev/null"), 0) << "DCMTK's dcmpschk is needed";
        EXPECT_EQ(NTest::Run("dcmpschk " + repaired + " 2>&1", &out), 0) << out;
        EXPECT_EQ(out.find("Error"), std::string::npos) << out;
        const NTest::SIodVerdict verdict = NTest::Dciodvfy(repaired);
        EXPECT_TRUE(verdict.errors.empty()) << verdict.ErrorText();
    }
    EXPECT_EQ(series[0], series[1]) << "one label of one study: one series";
    EXPECT_NE(CPacsRepairPR::DeriveSeriesUID(L"1.2.826.0.1.3680043.73.2", L"ABD"), series[0]);
    EXPECT_NE(CPacsRepairPR::DeriveSeriesUID(L"1.2.826.0.1.3680043.73.4", L"ABC"), series[0]);
}

TEST_F(PacsRepair, UidsComeFromImageAndLabelAndValidOnesStay) {
    auto image = Image();
    const struct {
        const wchar_t* study;
        const wchar_t* series;
        const wchar_t* label;
        const wchar_t* wantStudy;
        bool seriesKept;
    } cases[] = {
        {L"not a uid", nullptr, L"ABC", L"1.2.826.0.1.3680043.73.3", false},
        {L"1.2.826.0.1.3680043.73.8", L"1.2.826.0.1.3680043.73.8.1", L"ABC", L"1.2.826.0.1.3680043.73.8", true},
        {L"1.2.826.0.1.3680043.73.8", L"ABC", L"ABC", L"1.2.826.0.1.3680043.73.8", false},
        {L"1.2.826.0.1.3680043.73.8", L"1.02.3", L"X'Y", L"1.2.826.0.1.3680043.73.8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.series ? c.series : L"(none)").ToUtf8());
        auto state = State(c.study, c.label, c.series);
        EXPECT_TRUE(CPacsRepairPR(state.get(), image.get()).DoRepair());
        EXPECT_EQ(state->GetString(NDcm::tagStudyInstanceUID), CString(c.wantStudy));
        const CString series = state->GetString(NDcm::tagSeriesInstanceUID);
        if (c.seriesKept) {
            EXPECT_EQ(series, CString(c.series));
        } else {
            EXPECT_EQ(series, CPacsRepairPR::DeriveSeriesUID(c.wantStudy, c.label));
            EXPECT_TRUE(CGUID::IsValidDicomUID(CGUID(series))) << series.ToUtf8();
            EXPECT_LE(series.GetLength(), 64);
        }
    }
}

TEST_F(PacsRepair, DisplayedAreaAndLutModulesFromTheImage) {
    NTest::CTempDir dir;
    // No spacing and no aspect ratio: 1\1.
    auto image = Image();
    image->InsertValue(NDcm::CTag(0x0028, 0x1052), CString(L"-50"));
    auto state = State(L"1.2.826.0.1.3680043.73.3", L"ABC", L"1.2.826.0.1.3680043.73.3.9");
    {
        NTest::CLogCapture log(dir / "luts.log");
        EXPECT_TRUE(CPacsRepairPR(state.get(), image.get()).DoRepair()) << "a missing slope does not fail";
        ASSERT_EQ(log.Logged(13261).size(), 3u) << "slope, type and LUT shape";
        EXPECT_NE(log.Logged(13261)[0].find("1053"), std::string::npos) << log.Logged(13261)[0];
        EXPECT_EQ(log.Logged(13263).size(), 1u) << "the intercept";
    }
    const NDcm::CSequence* areas = state->GetSequence(kDisplayedArea);
    ASSERT_TRUE(areas);
    EXPECT_EQ(areas->GetAt(0).GetString(NDcm::CTag(0x0070, 0x0102)), L"1\\1");
    EXPECT_EQ(state->GetString(NDcm::CTag(0x0028, 0x1052)), L"-50");
    EXPECT_EQ(state->GetString(NDcm::CTag(0x0028, 0x1053)), L"");

    // An aspect ratio of 2:1 (vertical:horizontal) as the image says it.
    auto tall = Image();
    tall->InsertValue(NDcm::CTag(0x0028, 0x0034), RG<CString>{L"2", L"1"});
    auto other = State(L"1.2.826.0.1.3680043.73.3", L"ABC");
    EXPECT_TRUE(CPacsRepairPR(other.get(), tall.get()).DoRepair());
    EXPECT_EQ(other->GetSequence(kDisplayedArea)->GetAt(0).GetString(NDcm::CTag(0x0070, 0x0102)), L"2\\1");
}

TEST_F(PacsRepair, TextObjectsAsTheFactoryMakesThem) {
    const struct {
        const wchar_t* keyword;
        const wchar_t* text;
        NVAnnot::EType type; // TYPE_UNKNOWN: none
    } cases[] = {
        {nullptr, L"Plain", NVAnnot::TYPE_TEXT},
        {L"NOPE", L"Unknown keyword", NVAnnot::TYPE_TEXT},
        {L"NOPE", L"", NVAnnot::TYPE_UNKNOWN},
        {nullptr, L"", NVAnnot::TYPE_UNKNOWN},
        {L"TEXT", L"T12:~:1:~:a:~:b", NVAnnot::TYPE_SPINELABEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        NDcm::CSet item;
        item.InsertValue(NDcm::CTag(0x0070, 0x0003), CString(L"PIXEL"));
        item.InsertValue(NDcm::CTag(0x0070, 0x0010), RG<double>{1, 1});
        item.InsertValue(NDcm::CTag(0x0070, 0x0011), RG<double>{9, 4});
        item.InsertValue(NDcm::CTag(0x0070, 0x0006), CString(c.text));
        if (c.keyword) item.InsertValue(NDcm::CTag(0x4105, 0x1001), CString(c.keyword));
        const ref_ptr<CVAnnot> annot = CPacsRepairPR::CreateTextAnnot(item);
        if (c.type == NVAnnot::TYPE_UNKNOWN) {
            EXPECT_FALSE(annot);
            continue;
        }
        ASSERT_TRUE(annot);
        EXPECT_EQ(annot->GetType(), c.type);
    }
}

} // namespace
