// Links from children to their owners, emptiness, finding children by UID
// (images also by the image they were made from), the study's path, the
// key-series flag, and the user data of studies and images.
#include "modeltest.h"

#include "tagstream/sequence.h"

#include <gtest/gtest.h>

using NTest::MakeImage;
using NTest::MakeObject;
using NTest::MakeSet;

namespace {

// Moving a unique_ptr into the tree hands over ownership but leaves the object at its address, so
// the raw pointers taken here stay usable. Each may be used only while its owner is alive, or
// while the unique_ptr that a Remove call returned still holds it.
TEST(TreeLinks, OwnersAreLinkedWhileTheyHoldTheirChildren) {
    CDPatient patient;
    EXPECT_TRUE(patient.IsEmpty());
    auto study = std::make_unique<CDStudy>();
    CDStudy* s = study.get();
    patient.AddStudy(std::move(study));
    EXPECT_FALSE(patient.IsEmpty());
    // No series is made by hand. AddIOD has to supply one for the image, which GetSeries(0)
    // returns and RemoveSeries later finds as 2.1. The ASSERT stops the test here, because the
    // indexed getters below need both objects in place.
    ASSERT_TRUE(s->AddIOD(MakeImage(L"1.1", L"2.1", L"1")));
    ASSERT_TRUE(s->AddIOD(MakeObject<CDPresentationState>(L"1.9", L"PR", L"2.9")));
    CDSeries* series = s->GetSeries(0);
    CDImage* image = series->GetImage(0);
    CDPresentationState* state = s->GetPresentationState(0);
    EXPECT_EQ(s->GetPatient(), &patient);
    EXPECT_EQ(series->GetStudy(), s);
    EXPECT_EQ(series->GetPatient(), &patient);
    EXPECT_EQ(image->GetSeries(), series);
    EXPECT_EQ(image->GetStudy(), s);
    EXPECT_EQ(image->GetPatient(), &patient);
    EXPECT_EQ(state->GetStudy(), s);

    // Taken out, each child is detached and its owner is no longer found.
    std::unique_ptr<CDPresentationState> removedState = s->RemovePresentationState(CGUID(L"1.9"));
    EXPECT_EQ(removedState->GetStudy(), nullptr);
    std::unique_ptr<CDImage> removedImage = series->RemoveImage(CGUID(L"1.1"));
    EXPECT_EQ(removedImage->GetSeries(), nullptr);
    EXPECT_EQ(removedImage->GetStudy(), nullptr);
    // Taking out the last image leaves the emptied series in the study; it is not dropped along
    // with its image, and RemoveSeries must still be able to return it.
    EXPECT_TRUE(series->IsEmpty());
    std::unique_ptr<CDSeries> removedSeries = s->RemoveSeries(CGUID(L"2.1"));
    ASSERT_TRUE(removedSeries);
    EXPECT_EQ(removedSeries->GetStudy(), nullptr);
    EXPECT_EQ(removedSeries->GetPatient(), nullptr);
    // This test sets no study UID itself, so 1.2.3 has to come from the objects that MakeImage and
    // MakeObject built.
    std::unique_ptr<CDStudy> removedStudy = patient.RemoveStudy(CGUID(L"1.2.3"));
    ASSERT_TRUE(removedStudy);
    EXPECT_EQ(removedStudy->GetPatient(), nullptr);
    EXPECT_TRUE(patient.IsEmpty());
}

TEST(TreeLinks, SeriesAreFoundByTheirUID) {
    CDStudy study;
    // One text serves as both image and series UID, so three images give three series in the order
    // added: index 1 is 2.2 and index 2 is 2.3.
    for (const wchar_t* series : {L"2.1", L"2.2", L"2.3"}) study.AddIOD(MakeImage(series, series));
    EXPECT_EQ(study.FindSeries(CGUID(L"2.4")), nullptr);
    EXPECT_EQ(study.FindSeries(CGUID(L"2.2")), study.GetSeries(1));
    EXPECT_EQ(study.FindChildIndex(CGUID(L"2.3")), 2);
    EXPECT_EQ(study.FindChildIndex(CGUID(L"2.4")), -1);
}

// An image made from image 1.1 (and 1.7 for a second source), its pixel
// data in Explicit VR Little Endian unless another syntax is given.
std::unique_ptr<CDImage> MakeDerived(const wchar_t* sop, const wchar_t* lossy, int sources,
                                     const wchar_t* syntax = L"1.2.840.10008.1.2.1") {
    // A null lossy leaves the attribute out, which is a different case from the value 00: only
    // when it is absent does the transfer syntax decide.
    auto image = MakeImage(sop, L"2.1", L"2");
    image->SetTransferSyntax(CGUID(syntax));
    auto items = std::make_unique<NDcm::CSequence>();
    for (int i = 0; i < sources; ++i) {
        // The first item names 1.1 whatever the number of sources. With two sources the wanted UID
        // is therefore present, and a failed search comes from the count.
        items->InsertSet(i, MakeSet({{NDcm::tagReferencedSOPClassUID, L"1.2.840.10008.5.1.4.1.1.4"},
                                     {NDcm::tagReferencedSOPInstanceUID, i == 0 ? L"1.1" : L"1.7"}}));
    }
    image->InsertValue(NDcm::tagSourceImageSequence, std::move(items));
    if (lossy) image->InsertValue(NDcm::tagLossyImageCompression, CString(lossy));
    return image;
}

TEST(TreeLinks, ImagesAreFoundByTheImageTheyWereMadeFromOnlyWhenAsked) {
    CDSeries series;
    series.AddImage(MakeImage(L"1.5", L"2.1", L"1"));
    series.AddImage(MakeDerived(L"1.6", L"01", 1));
    const CDSeries& constSeries = series;
    // The search runs through a const reference here and through the object itself further down,
    // so both ways of calling it are covered.
    EXPECT_EQ(constSeries.FindImage(CGUID(L"1.1"), false), nullptr);
    EXPECT_EQ(constSeries.FindImage(CGUID(L"1.1"), true), series.GetImage(1));
    EXPECT_EQ(series.FindImage(CGUID(L"1.5"), true), series.GetImage(0));
    EXPECT_EQ(series.FindImage(CGUID(), true), nullptr);

    // Only a lossy image names its source, and only one source; without
    // Lossy Image Compression the transfer syntax tells.
    struct {
        const wchar_t* lossy;
        int sources;
        const wchar_t* syntax;
        bool found;
    } cases[] = {
        {L"01", 1, L"1.2.840.10008.1.2.1", true},
        {L"00", 1, L"1.2.840.10008.1.2.1", false},
        {L"01", 2, L"1.2.840.10008.1.2.1", false},
        {nullptr, 1, L"1.2.840.10008.1.2.4.50", true},
    };
    for (const auto& c : cases) {
        CDStudy study;
        study.AddIOD(MakeDerived(L"1.6", c.lossy, c.sources, c.syntax));
        EXPECT_EQ(study.FindImage(CGUID(L"1.1"), true) != nullptr, c.found) << c.sources;
        // The image's own UID must be found in every case. That shows the image did enter the
        // study, so a null from the source search is a real refusal.
        EXPECT_EQ(study.FindImage(CGUID(L"1.6"), false) != nullptr, true);
    }
}

class CCountedUserData : public CDStudy::IUserData {
public:
    // The counter belongs to the test and is written by the destructor, so it must outlive the
    // object; the test declares its counters outside the block that holds the study.
    explicit CCountedUserData(int* destroyed) : m_destroyed(destroyed) {}
    ~CCountedUserData() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

TEST(TreeLinks, AStudyOwnsItsUserDataAndDestroysItOnce) {
    int first = 0;
    int second = 0;
    {
        CDStudy study;
        EXPECT_EQ(study.GetUserData(), nullptr);
        study.SetUserData(std::make_unique<CCountedUserData>(&first));
        // The study already owns this object, so wrapping the bare pointer below makes a second
        // unique_ptr over it. The study has to see that both are the same and give one up without
        // deleting; otherwise first would already be 1.
        CDStudy::IUserData* held = study.GetUserData();
        // Handing the study the object it holds changes nothing.
        study.SetUserData(std::unique_ptr<CDStudy::IUserData>(held));
        EXPECT_EQ(first, 0);
        EXPECT_EQ(study.GetUserData(), held);
        study.SetUserData(std::make_unique<CCountedUserData>(&second));
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 0);
    }
    // Leaving the block destroyed the study and its second object. The first one went when it was
    // replaced and must not be counted again.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

class CImageData : public CDImage::CUserData {
public:
    explicit CImageData(bool* destroyed) : m_destroyed(destroyed) {}

protected:
    // A protected destructor keeps outside code from deleting the object or putting it on the
    // stack; it goes when its last reference is released.
    ~CImageData() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

TEST(TreeLinks, AnImageHoldsOneReferenceToItsUserData) {
    bool firstGone = false;
    bool secondGone = false;
    auto image = MakeImage(L"1.1", L"2.1");
    // This handle holds one reference. The image adds one, which makes 2, and setting the same
    // object again must leave the count at 2.
    ref_ptr<CImageData> first(new CImageData(&firstGone));
    image->SetUserData(first.get());
    image->SetUserData(first.get());
    EXPECT_EQ(first->GetRefCount(), 2) << "ours and the image's";
    EXPECT_EQ(image->GetUserData(), first.get());
    // No ref_ptr of the test holds this object, so the image's reference is the only one. Setting
    // nullptr below destroys it, and the pointer must not be used after that.
    auto* second = new CImageData(&secondGone);
    image->SetUserData(second);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 1);
    image->SetUserData(nullptr);
    EXPECT_TRUE(secondGone);
    EXPECT_EQ(image->GetUserData(), nullptr);
    // The image takes its reference again, and its destruction has to release it: the count goes
    // from 2 to 1 and the object lives on in first.
    image->SetUserData(first.get());
    image.reset();
    EXPECT_FALSE(firstGone);
    EXPECT_EQ(first->GetRefCount(), 1);
    // Assigning an empty handle drops the last reference, so the flag is set within this
    // statement.
    first = ref_ptr<CImageData>();
    EXPECT_TRUE(firstGone);
}

// A series class that presents the images of a key-object note.
class CKeySeries : public CDSeries {
public:
    CKeySeries() { SetKeySeries(true); }
};

TEST(TreeLinks, PathAndKeySeriesFlag) {
    CDStudy study;
    EXPECT_TRUE(study.GetPath().IsEmpty());
    study.SetPath(L"/store/SDY00001");
    EXPECT_EQ(study.GetPath().ToUtf8(), "/store/SDY00001");
    EXPECT_FALSE(CDSeries().IsKeySeries());
    EXPECT_TRUE(CKeySeries().IsKeySeries());
}

} // namespace
