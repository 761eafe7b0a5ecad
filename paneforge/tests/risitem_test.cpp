// The RIS item over both trees: RIS studies, series and images of the RIS
// layer's own classes, and a loaded study with a key-image note; UIDs,
// parents, children, lookups (a note's virtual series too), labels, and
// moving loaded images between series.
#include "keystudy.h"

#include "basecraft/guidgen.h"
#include "modelcore/keynote.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "paneforge/framework/uiutils.h"
#include "paneforge/viewing/thumbnails/risitem.h"
#include "tagstream/tags.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// RisText and RisUid turn the library's strings and UIDs into std::string, so that expectations
// compare with plain literals and a failed one prints readable text.
std::string RisText(const CString& s) { return s.ToUtf8(); }
std::string RisUid(const CGUID& uid) { return uid.ToString().ToUtf8(); }

// The images of a loaded series, in order.
std::string RisImages(const CDSeries* series) {
    // The UIDs are joined by single blanks with none at the end, so one string comparison checks
    // count, membership and order at once. An empty series gives an empty string.
    std::string out;
    for (int i = 0; i < series->GetImageCount(); ++i)
        out += (out.empty() ? "" : " ") + RisUid(series->GetImage(i)->GetInstanceUID());
    return out;
}

// A RIS study 2.25.500 with series 2.25.510 (MR, "Head") of images 2.25.511 and 2.25.512.
struct CRisTestTree {
    // These references keep the tree alive for the whole test, so the raw pointers that the
    // expectations compare with, such as tree.study.get(), stay valid as long as the struct does.
    ref_ptr<CRRisStudy> study{new CRRisStudy()};
    ref_ptr<CRRisSeries> series{new CRRisSeries()};
    ref_ptr<CRRisImage> images[2] = {ref_ptr<CRRisImage>(new CRRisImage()), ref_ptr<CRRisImage>(new CRRisImage())};

    CRisTestTree() {
        study->SetDcmSet(NTest::MakeSet({{NDcm::tagStudyInstanceUID, L"2.25.500"}}).release());
        series->SetDcmSet(NTest::MakeSet({{NDcm::tagSeriesInstanceUID, L"2.25.510"},
                                          {NDcm::tagModality, L"MR"},
                                          {NDcm::tagSeriesDescription, L"Head"}})
                              .release());
        // The link is made in both directions, here and for the images below, because the test
        // walks down with FindChild and GetChild and up again with GetParent.
        series->SetStudy(ref_ptr<IRisStudy>(study.get()));
        study->SeriesAdd(ref_ptr<IRisSeries>(series.get()));
        const wchar_t* uids[] = {L"2.25.511", L"2.25.512"};
        for (int i = 0; i < 2; ++i) {
            // Each image repeats the series UID in its own set, since the test reads that tag from
            // an image item. Instance numbers start at 1: index 0 gives "1", index 1 gives "2".
            images[i]->SetDcmSet(NTest::MakeSet({{NDcm::tagSOPInstanceUID, uids[i]},
                                                 {NDcm::tagSeriesInstanceUID, L"2.25.510"},
                                                 {NDcm::tagInstanceNumber, i ? L"2" : L"1"}})
                                     .release());
            images[i]->SetSeries(ref_ptr<IRisSeries>(series.get()));
            series->ImageAdd(ref_ptr<IRisImage>(images[i].get()));
        }
    }
};

TEST(RisItem, RisTreeAnswersLikeTheLoadedOne) {
    CRisTestTree tree;
    // The cast picks the constructor. The static type of the pointer decides the item's type,
    // which is why even a null pointer has one in the next test.
    const CRisItem study(static_cast<IRisStudy*>(tree.study.get()));
    ASSERT_TRUE(study.IsValid());
    EXPECT_EQ(study.GetType(), CRisItem::typeRisStudy);
    EXPECT_EQ(RisUid(study.GetInstanceUID()), "2.25.500");
    EXPECT_EQ(study.AsRisStudy(), tree.study.get());
    EXPECT_EQ(study.AsStudy(), nullptr);
    ASSERT_EQ(study.GetChildCount(), 1);

    const CRisItem series = study.FindChild(CGUID(L"2.25.510"));
    EXPECT_EQ(series.GetType(), CRisItem::typeRisSeries);
    EXPECT_EQ(RisUid(series.GetInstanceUID()), "2.25.510");
    EXPECT_EQ(RisUid(study.GetChild(0).GetInstanceUID()), "2.25.510");
    EXPECT_EQ(series.GetParent().AsRisStudy(), tree.study.get());
    EXPECT_EQ(RisText(series.GetString(NDcm::tagModality)), "MR");
    // A tag stands between @ signs as eight hex digits, and the text around it is copied. The
    // modality appears in its display form here, while GetString above returns the stored code
    // "MR".
    EXPECT_EQ(RisText(series.GetLabel(L"@0008103E@ (@00080060@)")), "Head (Magnetic Resonance)");
    // Misses give an invalid item: an unknown UID, index 1 where the only child has index 0, and
    // the parent of a study, which is the top of the tree.
    EXPECT_FALSE(study.FindChild(CGUID(L"2.25.999")).IsValid());
    EXPECT_FALSE(study.GetChild(1).IsValid());
    EXPECT_FALSE(study.GetParent().IsValid());

    ASSERT_EQ(series.GetChildCount(), 2);
    const CRisItem image = series.FindChild(CGUID(L"2.25.512"));
    EXPECT_EQ(image.GetType(), CRisItem::typeRisImage);
    EXPECT_EQ(RisUid(image.GetInstanceUID()), "2.25.512");
    EXPECT_EQ(RisUid(image.GetUID(NDcm::tagSeriesInstanceUID)), "2.25.510");
    EXPECT_EQ(image.GetParent().AsRisSeries(), tree.series.get());
    EXPECT_EQ(image.GetChildCount(), 0);
    // For an image the label is GetImageLabel's text, although the pattern asks for the series
    // description.
    EXPECT_EQ(RisText(image.GetLabel(L"@0008103E@")), RisText(NLVUilUtils::GetImageLabel(tree.images[1].get())));

    // Copies count the RIS object; the last one lets it go.
    const int before = tree.series->GetRefCount();
    {
        // The copy adds one reference and the assignment a second, hence before + 2. Assigning an
        // empty item over the second gives one back at once, and the end of the block gives back
        // the other.
        CRisItem copy = series;
        CRisItem assigned;
        assigned = copy;
        EXPECT_EQ(tree.series->GetRefCount(), before + 2);
        assigned = CRisItem();
        EXPECT_EQ(tree.series->GetRefCount(), before + 1);
    }
    EXPECT_EQ(tree.series->GetRefCount(), before);
}

TEST(RisItem, NullObjectsKeepTheirTypeButAreNotValid) {
    const CRisItem items[] = {CRisItem(static_cast<IRisStudy*>(nullptr)), CRisItem(static_cast<IRisImage*>(nullptr)),
                              CRisItem(static_cast<CDSeries*>(nullptr)), CRisItem()};
    // Runs parallel to items: entry i is the type expected of items[i]. Only the
    // default-constructed item has typeNone.
    const CRisItem::EType types[] = {CRisItem::typeRisStudy, CRisItem::typeRisImage, CRisItem::typeSeries,
                                     CRisItem::typeNone};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i].GetType(), types[i]);
        EXPECT_FALSE(items[i].IsValid());
        EXPECT_FALSE(items[i].GetInstanceUID().IsValid());
        EXPECT_EQ(items[i].GetChildCount(), 0);
        EXPECT_FALSE(items[i].GetParent().IsValid());
        EXPECT_FALSE(items[i].FindChild(CGUID(L"2.25.1")).IsValid());
        EXPECT_EQ(items[i].GetSequence(NDcm::tagSOPInstanceUID), nullptr);
    }
    // A pattern without tags comes back unchanged, even from an item with no object behind it.
    EXPECT_EQ(RisText(CRisItem().GetLabel(L"plain")), "plain");
}

// Fixture with the study of NTest::KeyStudy() and one key-image note added to it. The study owns
// the note, so m_note is a plain pointer that is valid only while m_study lives.
class LoadedRisItem : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        m_study = NTest::KeyStudy();
        std::unique_ptr<CDKeyNote> note = CDKeyNote::CreateInstance(m_study->GetNewSeriesNumber(), 1);
        // The pointer has to be taken before the move, after which note is empty.
        m_note = note.get();
        m_study->AddKeyNote(std::move(note));
    }
    CDSeries* Series(const wchar_t* uid) { return m_study->FindSeries(CGUID(uid)); }

    std::unique_ptr<CDStudy> m_study;
    CDKeyNote* m_note = nullptr;
};

TEST_F(LoadedRisItem, StudySeriesAndImages) {
    const CRisItem study(m_study.get());
    EXPECT_EQ(study.GetType(), CRisItem::typeStudy);
    EXPECT_EQ(RisUid(study.GetInstanceUID()), "2.25.100");
    // The note's virtual series is not counted here, although FindChild reaches it further down.
    EXPECT_EQ(study.GetChildCount(), m_study->GetSeriesCount());
    // Values of a study or series come from its first image (labels in their display form).
    EXPECT_EQ(RisText(study.GetString(NDcm::tagModality)), "OT");
    EXPECT_EQ(RisText(study.GetLabel(L"@00200010@/@00080060@")), "S1/Other");

    const CRisItem series = study.FindChild(CGUID(L"2.25.110"));
    ASSERT_EQ(series.AsSeries(), Series(L"2.25.110"));
    EXPECT_EQ(series.GetParent().AsStudy(), m_study.get());
    EXPECT_EQ(series.GetChildCount(), 3);
    // Asked for an image's tag, the series answers from its first image, 2.25.1001.
    EXPECT_EQ(RisUid(series.GetUID(NDcm::tagSOPInstanceUID)), "2.25.1001");
    EXPECT_EQ(RisUid(series.GetChild(2).GetInstanceUID()), "2.25.1003");

    CRisItem image = series.FindChild(CGUID(L"2.25.1002"));
    ASSERT_NE(image.AsImage(), nullptr);
    EXPECT_EQ(image.GetParent().AsSeries(), Series(L"2.25.110"));
    EXPECT_TRUE(image.HasValue(NDcm::tagModality));
    EXPECT_FALSE(image.HasValue(NDcm::tagSeriesDescription));
    EXPECT_FALSE(series.HasValue(NDcm::tagModality)) << "only an image answers";
    EXPECT_EQ(RisText(image.GetLabel(L"@00080060@")), RisText(NLVUilUtils::GetImageLabel(image.AsImage())));

    // A key-image note's virtual series is found by its UID too.
    ASSERT_NE(m_note->GetVirtualSeries(), nullptr);
    const CGUID virtualUid = m_note->GetVirtualSeries()->GetInstanceUID();
    // This check gives the next one its meaning: since the study's own lookup does not know the
    // UID, FindChild must have gone through the notes.
    ASSERT_FALSE(m_study->FindSeries(virtualUid)) << "the note's series is no series of the study";
    EXPECT_EQ(study.FindChild(virtualUid).AsSeries(), m_note->GetVirtualSeries());

    // An empty series shows no values and has no representative.
    CDSeries empty;
    // The brackets in the second pattern show that the tag gives nothing while the text around it
    // is still copied.
    EXPECT_EQ(RisText(CRisItem(&empty).GetString(NDcm::tagModality)), "");
    EXPECT_EQ(RisText(CRisItem(&empty).GetLabel(L"[@00080060@]")), "[]");
}

TEST_F(LoadedRisItem, InsertChildMovesImagesBetweenSeries) {
    CRisItem first(Series(L"2.25.110"));
    CRisItem second(Series(L"2.25.120"));
    // The item stays bound to the same loaded image through the moves below. Its parent is looked
    // up anew, so after the move GetParent answers with series 2.25.120.
    const CRisItem image = first.FindChild(CGUID(L"2.25.1002"));

    // Before itself: nothing changes.
    first.InsertChild(image, CGUID(L"2.25.1002"));
    EXPECT_EQ(RisImages(Series(L"2.25.110")), "2.25.1001 2.25.1002 2.25.1003");

    // Within the series, before another image.
    first.InsertChild(image, CGUID(L"2.25.1001"));
    EXPECT_EQ(RisImages(Series(L"2.25.110")), "2.25.1002 2.25.1001 2.25.1003");

    // Into the other series, before its image, then at the end (an unknown UID).
    second.InsertChild(image, CGUID(L"2.25.1021"));
    // The image is moved and not copied: 2.25.1002 leaves this series as it enters the other.
    EXPECT_EQ(RisImages(Series(L"2.25.110")), "2.25.1001 2.25.1003");
    EXPECT_EQ(RisImages(Series(L"2.25.120")), "2.25.1002 2.25.1021");
    EXPECT_EQ(image.GetParent().AsSeries(), Series(L"2.25.120"));
    second.InsertChild(first.FindChild(CGUID(L"2.25.1003")), CGUID(L"2.25.999"));
    EXPECT_EQ(RisImages(Series(L"2.25.110")), "2.25.1001");
    EXPECT_EQ(RisImages(Series(L"2.25.120")), "2.25.1002 2.25.1021 2.25.1003");

    // Only a loaded series takes, and only a loaded image in a series.
    CRisItem(m_study.get()).InsertChild(first.GetChild(0), CGUID());
    // A series offered as the child is refused, just as the study was refused as the receiver on
    // the line before.
    first.InsertChild(second, CGUID());
    // This image has a UID of its own but belongs to no series, so the refusal is due to the
    // missing series and not to a missing UID.
    CDImage loose(NTest::MakeSet({{NDcm::tagSOPInstanceUID, L"2.25.1099"}}));
    second.InsertChild(CRisItem(&loose), CGUID());
    EXPECT_EQ(RisImages(Series(L"2.25.110")), "2.25.1001");
    EXPECT_EQ(RisImages(Series(L"2.25.120")), "2.25.1002 2.25.1021 2.25.1003");
}

} // namespace
