// Image stacks: the axial series of pydicom's dicomdirtests against a
// pydicom/numpy computation of its cut lines on localizers moved by
// dcmodify, the same stack from its DICOM-XML form, the slice-location
// rules and plane tests as tables of made series, frames of reference and
// the process's factory.
#include "basecraft/vecmath.h"
#include "filetest.h"
#include "modelcore/image.h"
#include "modelcore/imagestack.h"
#include "modelcore/series.h"
#include "modeltest.h"
#include "platform/xmldom.h"
#include "tagstream/dicomxml.h"
#include "tagstream/set.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kDir = NTest::kPydicomFiles + "dicomdirtests/98892001/";
// The axial series in instance order, slice locations falling.
const char* const kAxial[] = {"CT5N/2062", "CT5N/2392", "CT5N/2693", "CT5N/3023", "CT5N/3353"};

// End points of one cut, in the same order as the fields of CDIntersectionData they are compared
// with.
struct CPeerLine {
    double x1, y1, x2, y2;
};

// The start value -2 differs from -1, which a stack answers when it has no slice range, so output
// without a "slices" line cannot pass for a real answer. Cuts are keyed by the slice's instance
// UID.
struct CPeer {
    int first = -2, last = -2;
    std::map<std::string, CPeerLine> lines;
};

// What pydicom and numpy make of the stack's cuts on the target.
CPeer PeerCuts(const std::string& target, const std::vector<std::string>& slices) {
    // The target comes first, then the slices in the caller's order. The indices that come back
    // count in that order, so it must be the order of the images in the stack.
    std::string command = std::string(LV_PYDICOM_PYTHON) + " " + LV_STACK_PEER + " '" + target + "'";
    for (const std::string& s : slices) command += " '" + s + "'";
    std::string out;
    // The error stream is merged into the output so that a Python traceback shows up in the
    // failure message.
    EXPECT_EQ(NTest::Run(command + " 2>&1", &out), 0) << out;
    CPeer peer;
    for (const std::string& line : NTest::NonEmptyLines(out)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        // A "slices" line carries the first and last slice index. Any other line is read as a
        // word, a UID and four coordinates, x1 y1 x2 y2.
        if (kind == "slices") {
            in >> peer.first >> peer.last;
        } else {
            std::string uid;
            CPeerLine l{};
            in >> uid >> l.x1 >> l.y1 >> l.x2 >> l.y2;
            peer.lines[uid] = l;
        }
    }
    return peer;
}

// Cuts are matched by instance UID, so their order does not matter. The ASSERT macros leave this
// helper but not the calling test. With an empty peer the stack must still return true and give an
// empty list: no cut is an answer, unlike a target without a plane.
void ExpectSameCuts(const CDImageStack& stack, const CDImage& target, const CPeer& peer) {
    RGQ<CDIntersectionData> lines;
    ASSERT_TRUE(stack.ComputeIntersectionsWith(&lines, &target));
    ASSERT_EQ(lines.GetSize(), static_cast<int>(peer.lines.size()));
    EXPECT_EQ(stack.IntersectsWith(&target), !peer.lines.empty());
    for (int i = 0; i < lines.GetSize(); ++i) {
        const CDIntersectionData& line = *lines[i];
        const std::string uid = line.m_instanceUID.ToString().ToUtf8();
        // Checked before the lookup below, since at() throws for a UID the peer did not report.
        ASSERT_EQ(peer.lines.count(uid), 1u) << uid;
        const CPeerLine& p = peer.lines.at(uid);
        EXPECT_NEAR(line.m_x1, p.x1, 1e-6) << uid;
        EXPECT_NEAR(line.m_y1, p.y1, 1e-6) << uid;
        EXPECT_NEAR(line.m_x2, p.x2, 1e-6) << uid;
        EXPECT_NEAR(line.m_y2, p.y2, 1e-6) << uid;
    }
}

// The axial series, a sagittal and a coronal localizer of the same frame of
// reference moved to cross it, an axial image parallel to it, and a
// sagittal without frame of reference.
class DicomdirStack : public ::testing::Test {
protected:
    void SetUp() override {
        // Paths and images are added in the same loop, so index i means the same slice for the
        // peer script and for the series.
        for (const char* name : kAxial) {
            m_slices.push_back(kDir + name);
            m_series.AddImage(std::make_unique<CDImage>(CString::FromUtf8(kDir + name)));
        }
        Modified(kDir + "CT2N/6293", m_sagittal, "-m '(0020,0032)=-68\\-134\\12'");
        Modified(kDir + "CT2N/6924", m_coronal, "-m '(0020,0032)=-73\\-139\\12'");
        // The new instance and series UIDs make this copy a stranger to the axial series. It can
        // then be accepted through its frame of reference alone, which it keeps.
        Modified(kDir + "CT5N/2062", m_parallel,
                 "-m '(0020,0032)=-72.2\\-143\\30' -m '(0008,0018)=2.25.4242' -m '(0020,000e)=2.25.4243'");
        // Starts from the sagittal file modified above, so that step has to come first; the two
        // files differ just in the erased Frame of Reference UID.
        Modified(m_sagittal, m_noFrame, "-e '(0020,0052)'");
    }

    // Copying by content leaves the sample file untouched, and dcmodify then edits the copy. A
    // failed ASSERT returns from this helper, not from SetUp.
    void Modified(const std::string& from, const std::string& to, const std::string& options) {
        NTest::WriteFile(to, NTest::ReadFile(from));
        std::string out;
        ASSERT_EQ(NTest::Run("dcmodify -nb " + options + " '" + to + "' 2>&1", &out), 0) << out;
    }

    // Must stay declared before the paths below: members are initialised in declaration order, and
    // the initialisers of those paths use this directory.
    NTest::CTempDir m_dir;
    const std::string m_sagittal = m_dir / "sagittal.dcm";
    const std::string m_coronal = m_dir / "coronal.dcm";
    const std::string m_parallel = m_dir / "parallel.dcm";
    const std::string m_noFrame = m_dir / "noframe.dcm";
    std::vector<std::string> m_slices;
    CDSeries m_series;
};

TEST_F(DicomdirStack, SlicesIndicesAndCutLinesAgreeWithNumpy) {
    ref_ptr<CDImageStack> stack(new CDImageStack(&m_series, true));
    ASSERT_EQ(stack->GetImageCount(), 5);
    EXPECT_EQ(stack->GetSeriesUID(), m_series.GetInstanceUID());
    EXPECT_EQ(stack->GetFrameOfReferenceUID(), CGUID(L"1.3.6.1.4.1.5962.1.1.0.0.0.1194734704.16302.0.4"));
    EXPECT_TRUE(stack->GetDescription().IsEmpty());
    EXPECT_EQ(stack->GetFirstImageIndex(), 0);
    EXPECT_EQ(stack->GetLastImageIndex(), 4);
    // A stack made from a series remembers for each slice the image it came from. With none of the
    // five left out, slice and image index coincide.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(stack->GetSlice(i).m_imageIndex, i);

    const CPeer sagittal = PeerCuts(m_sagittal, m_slices);
    // The slice range follows the slice locations, not the storage order. As the locations fall
    // along this series, it runs opposite to the image range checked above.
    EXPECT_EQ(stack->GetFirstSliceIndex(), sagittal.first);
    EXPECT_EQ(stack->GetLastSliceIndex(), sagittal.last);
    // Guards against an empty comparison: two empty lists would agree as well.
    ASSERT_EQ(sagittal.lines.size(), 5u) << "every axial slice meets the moved sagittal plane";
    ExpectSameCuts(*stack, CDImage(CString::FromUtf8(m_sagittal)), sagittal);

    const CPeer coronal = PeerCuts(m_coronal, m_slices);
    ASSERT_EQ(coronal.lines.size(), 5u);
    ExpectSameCuts(*stack, CDImage(CString::FromUtf8(m_coronal)), coronal);

    // A parallel plane meets no slice.
    const CDImage parallel(CString::FromUtf8(m_parallel));
    // The peer must find no line either, which makes the next call check for a successful answer
    // with an empty list.
    const CPeer none = PeerCuts(m_parallel, m_slices);
    EXPECT_TRUE(none.lines.empty());
    ExpectSameCuts(*stack, parallel, none);
    EXPECT_FALSE(stack->IntersectsWith(&parallel));
}

TEST_F(DicomdirStack, FrameOfReferenceChecks) {
    // Both stacks come from the same series and differ in the flag alone, so any difference in
    // their answers below is due to the check.
    ref_ptr<CDImageStack> checked(new CDImageStack(&m_series, true));
    ref_ptr<CDImageStack> unchecked(new CDImageStack(&m_series, false));
    // The four targets are an image of the stack's own series, one of another series in the same
    // frame, one whose frame was erased, and one of a different frame. The checking stack takes
    // the first two.
    const CDImage own(CString::FromUtf8(m_slices[2]));
    const CDImage sameFrame(CString::FromUtf8(m_sagittal));
    const CDImage noFrame(CString::FromUtf8(m_noFrame));
    const CDImage otherFrame(CString::FromUtf8(NTest::kPydicomFiles + "dicomdirtests/77654033/CT2/17106"));
    EXPECT_TRUE(checked->CheckFrameOfReference(&own));
    EXPECT_TRUE(checked->CheckFrameOfReference(&sameFrame));
    EXPECT_FALSE(checked->CheckFrameOfReference(&noFrame));
    EXPECT_FALSE(checked->CheckFrameOfReference(&otherFrame));
    for (const CDImage* image : {&own, &sameFrame, &noFrame, &otherFrame})
        EXPECT_TRUE(unchecked->CheckFrameOfReference(image));

    // An image of the same series needs no frame of reference, not even the stack's.
    CDSeries series;
    // The first argument is the instance UID and the second the series UID, as the sibling and
    // stranger below show by sharing or changing the second.
    auto image = NTest::MakeImage(L"2.25.1", L"2.25.2");
    series.AddImage(std::move(image));
    ref_ptr<CDImageStack> frameless(new CDImageStack(&series, true));
    EXPECT_TRUE(frameless->GetFrameOfReferenceUID().ToString().IsEmpty());
    const auto sibling = NTest::MakeImage(L"2.25.3", L"2.25.2");
    const auto stranger = NTest::MakeImage(L"2.25.4", L"2.25.5");
    // Neither side has a frame of reference here. Equal series UIDs are enough, while two empty
    // frames do not count as a match for the stranger.
    EXPECT_TRUE(frameless->CheckFrameOfReference(sibling.get()));
    EXPECT_FALSE(frameless->CheckFrameOfReference(stranger.get()));
    // An image without a series UID and without a frame has nothing to be matched by, so the
    // checking stack turns it down.
    const auto noSeries = NTest::MakeImage(L"2.25.6", nullptr);
    EXPECT_FALSE(checked->CheckFrameOfReference(noSeries.get()));
}

// The DICOM-XML form of the series, as Dcm2Xml writes each image's set:
// a "stack" element with the shared values and one "slice" per image.
class CStackXml {
public:
    CStackXml() {
        EXPECT_EQ(NPlat::CreateDOMDocument(false, &m_doc), S_OK);
        m_root = m_doc->createElement(L"stack");
        m_doc->appendChild(m_root);
    }
    // The shared set from these values, as a set of the toolkit.
    void Shared(const NDcm::CSet& set) { m_root->appendChild(NDcm::Dcm2Xml(set, m_doc, {})); }
    void Slice(const NDcm::CSet& set) {
        IXMLDOMElementPtr slice = m_doc->createElement(L"slice");
        slice->appendChild(NDcm::Dcm2Xml(set, m_doc, {}));
        m_root->appendChild(slice);
    }
    // The slice nodes are selected anew on each call, so a slice appended after one Build is part
    // of the next. The tests below rely on this when they add a broken slice to a document already
    // built once.
    ref_ptr<CDImageStack> Build(bool check = true) {
        return ref_ptr<CDImageStack>(new CDImageStack(m_root, m_root->selectNodes(L"slice"), L"Axial", check));
    }
    IXMLDOMDocument2Ptr m_doc;
    IXMLDOMElementPtr m_root;
};

TEST_F(DicomdirStack, XmlFormGivesTheSameStack) {
    ref_ptr<CDImageStack> fromSeries(new CDImageStack(&m_series, true));
    CStackXml xml;
    // Series and frame UID are put into the shared set, which is where the stack looks for its own
    // UIDs; geometry and location stay with the slices.
    NDcm::CSet shared;
    shared.InsertValue(NDcm::tagSeriesInstanceUID, m_series.GetInstanceUID());
    shared.InsertValue(NDcm::tagFrameOfReferenceUID, m_series.GetFrameOfReferenceUID());
    xml.Shared(shared);
    for (int i = 0; i < m_series.GetImageCount(); ++i) {
        NDcm::CSet set;
        m_series.GetImage(i)->CopyValuesTo(&set);
        xml.Slice(set);
    }
    ref_ptr<CDImageStack> fromXml = xml.Build();
    EXPECT_EQ(fromXml->GetDescription(), CString(L"Axial"));
    EXPECT_EQ(fromXml->GetSeriesUID(), fromSeries->GetSeriesUID());
    EXPECT_EQ(fromXml->GetFrameOfReferenceUID(), fromSeries->GetFrameOfReferenceUID());
    ASSERT_EQ(fromXml->GetImageCount(), 5);
    // Slices read from XML have no image in a series behind them, hence -1. The slice range is
    // still known, because it comes from the locations in the sets.
    EXPECT_EQ(fromXml->GetFirstImageIndex(), -1);
    EXPECT_EQ(fromXml->GetFirstSliceIndex(), fromSeries->GetFirstSliceIndex());
    EXPECT_EQ(fromXml->GetLastSliceIndex(), fromSeries->GetLastSliceIndex());
    for (int i = 0; i < 5; ++i) {
        const CDSlicePlane &a = fromXml->GetSlice(i), &b = fromSeries->GetSlice(i);
        EXPECT_EQ(a.m_instanceUID, b.m_instanceUID);
        // Positions and normals have gone through text and arithmetic, so they are compared with a
        // tolerance, whereas UIDs and pixel counts must match exactly.
        EXPECT_TRUE(IsEqualAbsoluteEps(a.m_position, b.m_position));
        EXPECT_TRUE(IsEqualAbsoluteEps(a.m_normal, b.m_normal));
        EXPECT_EQ(a.m_rows, b.m_rows);
        EXPECT_EQ(a.m_columns, b.m_columns);
        EXPECT_DOUBLE_EQ(a.m_columnSpacing, b.m_columnSpacing);
        EXPECT_DOUBLE_EQ(a.m_rowSpacing, b.m_rowSpacing);
    }
    ExpectSameCuts(*fromXml, CDImage(CString::FromUtf8(m_sagittal)), PeerCuts(m_sagittal, m_slices));
}

// A made CT image: a slice of an axial series at height z.
std::unique_ptr<NDcm::CSet> Slice(const wchar_t* uid, const wchar_t* z, const wchar_t* location,
                                  const wchar_t* orientation = L"1\\0\\0\\0\\1\\0",
                                  const wchar_t* sopClass = L"1.2.840.10008.5.1.4.1.1.2",
                                  const wchar_t* type = L"ORIGINAL\\PRIMARY\\AXIAL") {
    // The image is 64 columns by 32 rows. Pixel Spacing gives the distance between rows first, 0.5
    // mm, then between columns, 0.25 mm, so the slice measures 16 by 16 mm. A null location stands
    // for an image without a slice location. The sets share one series UID and have no frame of
    // reference.
    auto set = NTest::MakeSet({{NDcm::tagSOPClassUID, sopClass},
                               {NDcm::tagSOPInstanceUID, uid},
                               {NDcm::tagSeriesInstanceUID, L"2.25.50"},
                               {NDcm::tagImageType, type},
                               {NDcm::CTag(0x0020, 0x1041), location},
                               {NDcm::tagColumns, L"64"},
                               {NDcm::tagRows, L"32"},
                               {NDcm::CTag(0x0028, 0x0030), L"0.5\\0.25"},
                               {NDcm::CTag(0x0020, 0x0037), orientation}});
    // The corner lies at x = -8, y = -4, so the slice reaches from -8 to 8 along x and from -4 to
    // 12 along y; the caller varies just the height.
    set->InsertValue(NDcm::CTag(0x0020, 0x0032), CString(L"-8\\-4\\") + z);
    return set;
}

// AddImageAtEnd keeps the order of the vector, which the expected indices count on. The series is
// destroyed on return, so callers work with what the stack itself holds. The frame check is off
// because the made sets name no frame.
ref_ptr<CDImageStack> StackOf(std::vector<std::unique_ptr<NDcm::CSet>> sets) {
    CDSeries series;
    for (auto& set : sets) series.AddImageAtEnd(std::make_unique<CDImage>(std::move(set)), CGUID());
    return ref_ptr<CDImageStack>(new CDImageStack(&series, false));
}

TEST(ImageStack, SliceLocationRange) {
    // Twenty slices from -50 to 45, stored from the top down.
    std::vector<std::unique_ptr<NDcm::CSet>> reverse;
    for (int i = 0; i < 20; ++i) {
        // Image 0 lies at 45 and image 19 at 45 - 95 = -50. The lowest location thus has index 19,
        // the expected first slice, and the highest has index 0, the expected last.
        const CString z = FormatString(L"%d", 45 - 5 * i);
        reverse.push_back(Slice(FormatString(L"2.25.%d", 100 + i), z, z));
    }
    ref_ptr<CDImageStack> stack = StackOf(std::move(reverse));
    EXPECT_EQ(stack->GetImageCount(), 20);
    EXPECT_EQ(stack->GetFirstSliceIndex(), 19);
    EXPECT_EQ(stack->GetLastSliceIndex(), 0);
    EXPECT_EQ(stack->GetLastImageIndex(), 19);

    // First is the index of the lowest location, last that of the highest. For 5, L, -5, 0 these
    // are index 2 and index 0; the localizer is counted but takes no part in the range. For 2, 1,
    // 2, 1 the earlier of equal locations wins, giving 1 and 0. One ordinary slice without a
    // location makes both -1.
    const struct {
        const char* name;
        std::vector<const wchar_t*> locations; // null: none; "L": a localizer at 0
        int count, first, last;
    } cases[] = {
        {"second without location", {L"1", nullptr, L"3"}, 3, -1, -1},
        {"first without location", {nullptr, L"2", L"3"}, 3, -1, -1},
        {"localizer in the middle", {L"5", L"L", L"-5", L"0"}, 4, 2, 0},
        {"localizer first", {L"L", L"5", L"-5"}, 3, 2, 1},
        {"equal locations keep the earlier slice", {L"2", L"1", L"2", L"1"}, 4, 1, 0},
        {"one slice", {L"7"}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<NDcm::CSet>> sets;
        int n = 0;
        for (const wchar_t* location : c.locations) {
            // The counter keeps the instance UIDs apart within a stack: 2.25.200, 2.25.201 and so
            // on.
            const CString uid = FormatString(L"2.25.%d", 200 + n++);
            // The conversion to CString makes this a comparison of text instead of pointers. The
            // localizer gets no slice location either, so these cases also show that its missing
            // location does not spoil the range as that of an ordinary slice does.
            if (location && CString(location) == L"L")
                sets.push_back(Slice(uid, L"0", nullptr, L"1\\0\\0\\0\\1\\0", L"1.2.840.10008.5.1.4.1.1.2",
                                     L"ORIGINAL\\PRIMARY\\LOCALIZER"));
            else
                sets.push_back(Slice(uid, location ? location : L"0", location));
        }
        ref_ptr<CDImageStack> s = StackOf(std::move(sets));
        EXPECT_EQ(s->GetImageCount(), c.count) << c.name;
        EXPECT_EQ(s->GetFirstSliceIndex(), c.first) << c.name;
        EXPECT_EQ(s->GetLastSliceIndex(), c.last) << c.name;
    }
}

TEST(ImageStack, ImagesWithoutUsablePlanesAreLeftOut) {
    // Each set makes a stack of its own, so the repeated instance UID does no harm. The cases vary
    // the SOP class, the orientation and the UID. Row direction 1,0,0 with column direction
    // 0.03,1,0 has the dot product 0.03 and is refused, while 0.02 passes: the limit for
    // perpendicular directions lies between them.
    const struct {
        const char* name;
        std::unique_ptr<NDcm::CSet> set;
        bool kept;
    } cases[] = {
        {"CT", Slice(L"2.25.1", L"0", L"0"), true},
        {"MR", Slice(L"2.25.1", L"0", L"0", L"1\\0\\0\\0\\1\\0", L"1.2.840.10008.5.1.4.1.1.4"), true},
        {"secondary capture", Slice(L"2.25.1", L"0", L"0", L"1\\0\\0\\0\\1\\0", L"1.2.840.10008.5.1.4.1.1.7"), false},
        {"enhanced CT", Slice(L"2.25.1", L"0", L"0", L"1\\0\\0\\0\\1\\0", L"1.2.840.10008.5.1.4.1.1.2.1"), false},
        {"dot product 0.03", Slice(L"2.25.1", L"0", L"0", L"1\\0\\0\\0.03\\1\\0"), false},
        {"dot product 0.02", Slice(L"2.25.1", L"0", L"0", L"1\\0\\0\\0.02\\1\\0"), true},
        {"zero row direction", Slice(L"2.25.1", L"0", L"0", L"0\\0\\0\\0\\1\\0"), false},
        {"no instance UID", Slice(L"", L"0", L"0"), false},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<NDcm::CSet>> sets;
        sets.push_back(std::move(const_cast<std::unique_ptr<NDcm::CSet>&>(c.set)));
        ref_ptr<CDImageStack> stack = StackOf(std::move(sets));
        EXPECT_EQ(stack->GetImageCount(), c.kept ? 1 : 0) << c.name;
        if (!c.kept) {
            // An empty stack answers 0 for both ends, not the -1 of a stack whose slices lack a
            // location. Callers have to look at the image count before using these indices.
            EXPECT_EQ(stack->GetFirstSliceIndex(), 0) << c.name;
            EXPECT_EQ(stack->GetLastSliceIndex(), 0) << c.name;
        }
    }
    // A tiny spacing makes no plane either.
    auto tiny = Slice(L"2.25.1", L"0", L"0");
    // Replaces the usable spacing; the second value stays ordinary, so one tiny value is enough to
    // drop the image.
    tiny->InsertValue(NDcm::CTag(0x0028, 0x0030), CString(L"0.000001\\0.5"));
    std::vector<std::unique_ptr<NDcm::CSet>> sets;
    sets.push_back(std::move(tiny));
    EXPECT_EQ(StackOf(std::move(sets))->GetImageCount(), 0);
}

TEST(ImageStack, CutLinesOfMadeSlices) {
    // An axial stack of 64 x 32 pixels and a sagittal image through x = 0.
    std::vector<std::unique_ptr<NDcm::CSet>> sets;
    sets.push_back(Slice(L"2.25.1", L"-2", L"-2"));
    sets.push_back(Slice(L"2.25.2", L"2", L"2"));
    ref_ptr<CDImageStack> stack = StackOf(std::move(sets));
    // The rows of this image run along +y and its columns down -z, so its plane is x = 0, which
    // cuts both axial slices through the middle.
    auto sagittal = Slice(L"2.25.9", L"0", nullptr, L"0\\1\\0\\0\\0\\-1");
    sagittal->InsertValue(NDcm::CTag(0x0020, 0x0032), CString(L"0\\-4\\10"));
    const CDImage target(std::move(sagittal));
    RGQ<CDIntersectionData> lines;
    ASSERT_TRUE(stack->ComputeIntersectionsWith(&lines, &target));
    ASSERT_EQ(lines.GetSize(), 2);
    // The slices' columns are 0.25 mm apart along x, their rows 0.5 mm
    // along y: x = 0 is column 32, crossed at the top and bottom edge. The
    // target's columns run 0.25 mm along y from y = -4, its rows 0.5 mm
    // down from z = 10.
    const double expected[2][4] = {{0, 24, 64, 24}, {0, 16, 64, 16}};
    // A slice spans y = -4 to 12, that is 16 / 0.25 = 64 target columns, hence x from 0 to 64. The
    // slice at z = -2 lies (10 + 2) / 0.5 = 24 rows below the target's top, the one at z = 2 lies
    // (10 - 2) / 0.5 = 16 rows below.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(lines[i]->m_x1, expected[i][0], 1e-9);
        EXPECT_NEAR(lines[i]->m_y1, expected[i][1], 1e-9);
        EXPECT_NEAR(lines[i]->m_x2, expected[i][2], 1e-9);
        EXPECT_NEAR(lines[i]->m_y2, expected[i][3], 1e-9);
    }
    EXPECT_EQ(lines[0]->m_instanceUID, CGUID(L"2.25.1"));

    // An image without a plane: no answer, and the list is emptied.
    const CDImage secondary(Slice(L"2.25.8", L"0", L"0", L"0\\1\\0\\0\\0\\-1", L"1.2.840.10008.5.1.4.1.1.7"));
    // The list still holds the two cuts from above, so the size check after this call shows that
    // old results are cleared even when the answer is false.
    EXPECT_FALSE(stack->ComputeIntersectionsWith(&lines, &secondary));
    EXPECT_EQ(lines.GetSize(), 0);
    EXPECT_FALSE(stack->IntersectsWith(&secondary));
}

TEST(ImageStack, XmlNumbersAndMissingNodes) {
    // A leading blank and an exponent are read. A comma, a missing or empty second number, a blank
    // before the backslash, infinity, hexadecimal and plain words raise the number exception
    // instead of silently dropping the slice.
    const struct {
        const wchar_t* spacing;
        bool throws;
    } spacings[] = {
        {L"0.5\\0.5", false}, {L" 0.5\\5e-1", false}, {L"0.5\\0,5", true},   {L"0.5\\", true}, {L"0.5 \\0.5", true},
        {L"inf\\0.5", true},  {L"0x1\\0.5", true},    {L"0.5\\\\0.5", true}, {L"abc", true},
    };
    for (const auto& c : spacings) {
        CStackXml xml;
        NDcm::CSet shared;
        // Even an empty shared set is appended, so the document keeps the layout of shared set
        // first, slices after.
        xml.Shared(shared);
        auto set = Slice(L"2.25.1", L"0", L"0");
        xml.Slice(*set);
        // Written as text over the value the writer put there.
        NDcm::BindDicomXmlPrefixes(xml.m_root);
        IXMLDOMNodePtr el = xml.m_root->selectSingleNode(L"slice/dicom:set/dicom:el[@tag='00280030']");
        ASSERT_TRUE(el);
        el->put_text(c.spacing);
        if (c.throws) {
            // A try block is used in place of EXPECT_THROW because the message is checked too. An
            // exception of another type is not caught here and fails the test.
            try {
                xml.Build();
                ADD_FAILURE() << CString(c.spacing).ToUtf8() << " was read";
            } catch (const CExceptionNumberRead& e) {
                EXPECT_EQ(e.GetMessage(), CString(L"Invalid number format"));
            }
        } else {
            EXPECT_EQ(xml.Build()->GetImageCount(), 1) << CString(c.spacing).ToUtf8();
        }
    }

    // Shared values stand for every slice; a slice lacking a value is left out.
    CStackXml xml;
    // The slice brings its own 32 rows and a spacing of 0\0, yet the stack must show 8 rows and a
    // spacing of 1: a shared value takes precedence over that of the slice. Columns are not
    // shared, so they come from the slice.
    NDcm::CSet shared;
    shared.InsertValue(NDcm::CTag(0x0028, 0x0030), CString(L"1\\1"));
    shared.InsertValue(NDcm::tagRows, CString(L"8"));
    xml.Shared(shared);
    auto complete = Slice(L"2.25.1", L"0", L"0");
    complete->InsertValue(NDcm::CTag(0x0028, 0x0030), CString(L"0\\0"));
    xml.Slice(*complete);
    auto noPosition = Slice(L"2.25.2", L"1", L"1");
    // Nothing in the shared set replaces the position, so this slice has no plane and just the
    // complete one remains.
    noPosition->RemoveValue(NDcm::CTag(0x0020, 0x0032));
    xml.Slice(*noPosition);
    ref_ptr<CDImageStack> stack = xml.Build();
    ASSERT_EQ(stack->GetImageCount(), 1);
    EXPECT_EQ(stack->GetSlice(0).m_rows, 8);
    EXPECT_EQ(stack->GetSlice(0).m_columnSpacing, 1);
    EXPECT_EQ(stack->GetSlice(0).m_imageIndex, -1);
    // The slices do carry a series UID, but the stack takes its own from the shared set, which has
    // none here.
    EXPECT_TRUE(stack->GetSeriesUID().ToString().IsEmpty());

    // A slice node without its set, or no node list: the DOM's pointer error.
    xml.m_root->appendChild(xml.m_doc->createElement(L"slice"));
    // Build selects the slices again and so meets the empty element just appended.
    EXPECT_THROW(xml.Build(), _com_error);
    EXPECT_THROW(ref_ptr<CDImageStack>(new CDImageStack(xml.m_root, nullptr, L"", true)), _com_error);
}

// Adds one default-made stack per call, so a test can tell from the list's size how many factory
// calls were made, and from the counter which factory got them.
class CCountingFactory : public CDImageStack::CFactory {
public:
    void CreateImageStacks(RGR<CDImageStack>* stacks, const CDStudy*) override {
        ++m_calls;
        stacks->Add(new CDImageStack);
    }
    int m_calls = 0;
};

// Creating a factory object is enough to register it and destroying it ends that. The list is not
// emptied between calls, so its size follows the calls that reached a factory: 0, then 1 and 2 for
// the first two factories, still 2 with none registered, 3 after the third, and 3 at the end.
TEST(ImageStack, FactoryRegistration) {
    RGR<CDImageStack> stacks;
    CDImageStack::ComputeImageStacks(&stacks, nullptr);
    EXPECT_EQ(stacks.GetSize(), 0) << "no factory yet";
    {
        CCountingFactory first;
        CDImageStack::ComputeImageStacks(&stacks, nullptr);
        EXPECT_EQ(first.m_calls, 1);
        {
            CCountingFactory second;
            CDImageStack::ComputeImageStacks(&stacks, nullptr);
            EXPECT_EQ(second.m_calls, 1);
            EXPECT_EQ(first.m_calls, 1) << "the later factory replaces the earlier";
        }
        // The replaced factory's destruction left the registration alone,
        // the destroyed one is never called again.
        CDImageStack::ComputeImageStacks(&stacks, nullptr);
        EXPECT_EQ(first.m_calls, 1);
        EXPECT_EQ(stacks.GetSize(), 2);
        // A new factory can register although the replaced one is still alive.
        CCountingFactory third;
        CDImageStack::ComputeImageStacks(&stacks, nullptr);
        EXPECT_EQ(third.m_calls, 1);
    }
    CDImageStack::ComputeImageStacks(&stacks, nullptr);
    EXPECT_EQ(stacks.GetSize(), 3);

    // The format belongs to the class, not to one stack, and its four texts come back as given,
    // with placeholders and tag references unexpanded.
    CDImageStack::SetDescriptionFormat(L"@0008103E@", L"Image %1", L"Images %1-%2", L"@00200013@");
    const CDImageStack::FORMAT format = CDImageStack::GetDescriptionFormat();
    EXPECT_EQ(format.m_description, CString(L"@0008103E@"));
    EXPECT_EQ(format.m_singleImage, CString(L"Image %1"));
    EXPECT_EQ(format.m_multipleImages, CString(L"Images %1-%2"));
    EXPECT_EQ(format.m_imageNumber, CString(L"@00200013@"));
}

} // namespace
