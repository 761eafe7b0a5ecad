// Presentation-state groups: image contexts saved as presentation states,
// judged by dcmpschk and dciodvfy, read back through a new group, and shown
// by dcmp2pgm beside numpy's rendering of the stored values; and states made
// by DCMTK's dcmpsmk and edited, loaded as the group reads them.
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/displayedarea.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/psgroup.h"
#include "basecraft/guidgen.h"
#include "basecraft/guidts.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include "testsupport/dciodvfy.h"
#include "testsupport/logcapture.h"
#include "testsupport/pnm.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The start of each peer command. The tests append make, render or edit and the paths it works on.
const std::string kPeer = std::string(LV_PYDICOM_PYTHON) + " " + LV_PSGROUP_PEER;

// A study of the peer's three images: the three-frame MONOCHROME1 image
// in one series, the two single-frame images in another.
struct CStudyFiles {
    explicit CStudyFiles(const std::string& dir) {
        // The patient and study attributes a stored state takes from above.
        auto made = std::make_unique<CDStudy>();
        // The study UID is the one that the groups in the save tests are made with.
        made->SetInstanceUID(CGUID(CString(L"1.2.826.0.1.3680043.67.1")));
        made->InsertValue(NDcm::CTag(0x0008, 0x0020), L"20261215");
        made->InsertValue(NDcm::CTag(0x0008, 0x0030), L"110000");
        made->InsertValue(NDcm::CTag(0x0008, 0x0090), L"Referrer^Rita");
        made->InsertValue(NDcm::CTag(0x0020, 0x0010), L"67");
        made->InsertValue(NDcm::CTag(0x0008, 0x0050), L"A67");
        // Taken before the study is moved into the patient, which owns it from then on; the plain
        // pointers in this struct are valid as long as the patient is.
        study = made.get();
        patient.SetPatientName(L"Group^Test");
        patient.SetPatientID(L"P67");
        patient.InsertValue(NDcm::CTag(0x0010, 0x0030), L"19700101");
        patient.InsertValue(NDcm::CTag(0x0010, 0x0040), L"O");
        patient.AddStudy(std::move(made));
        std::string out;
        // The peer writes the image files before they are added by path below. A constructor
        // cannot hold an ASSERT, so this one records a failure and each test asks HasFailure()
        // right after making the files.
        EXPECT_EQ(NTest::Run(kPeer + " make " + dir + " 2>&1", &out), 0) << "numpy and pydicom are needed: " << out;
        multi = Add(dir + "/mf.dcm", L"1.2.826.0.1.3680043.67.1.2");
        single1 = Add(dir + "/sf1.dcm", L"1.2.826.0.1.3680043.67.1.3");
        // The same series UID as the line above, so Add puts both single-frame images into one
        // series.
        single2 = Add(dir + "/sf2.dcm", L"1.2.826.0.1.3680043.67.1.3");
    }
    // Finds the series by its UID or makes it, then appends the image. The image is owned by its
    // series; the returned pointer is only lent.
    CDImage* Add(const std::string& path, const wchar_t* seriesUID) {
        CDSeries* series = nullptr;
        for (int i = 0; i < study->GetSeriesCount(); ++i)
            if (study->GetSeries(i)->GetInstanceUID() == CGUID(seriesUID)) series = study->GetSeries(i);
        if (!series) {
            auto made = std::make_unique<CDSeries>();
            made->SetInstanceUID(CGUID(seriesUID));
            // The pointer is kept before the move, as made is empty afterwards.
            series = made.get();
            study->AddSeries(std::move(made));
        }
        auto image = std::make_unique<CDImage>(CString::FromUtf8(path));
        CDImage* raw = image.get();
        series->AddImage(std::move(image));
        return raw;
    }
    CDPatient patient;
    CDStudy* study;
    CDImage* multi;
    CDImage* single1;
    CDImage* single2;
};

// A window as a user would set it, from centre and width, so that the contexts count as modified
// and are saved.
CDWindowLevel MakeWindow(double center, double width) {
    return CDWindowLevel(CDMinMaxPrime::FromCW(center, width), WT_USER, L"user");
}

class PresentationStateGroup : public ::testing::Test {
protected:
    // The UID generator is set up once, before any test of the suite makes a state.
    static void SetUpTestSuite() { CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"67"); }
};

TEST_F(PresentationStateGroup, SavedStatesPassThePeersAndReadBackAsSaved) {
    NTest::CTempDir dir;
    CStudyFiles files(dir.Path());
    // Stops here when the peer could not write the images, which CStudyFiles can only record.
    ASSERT_FALSE(HasFailure());
    RGR<CVImageContext> contexts;
    for (int f = 0; f < 3; ++f) {
        ref_ptr<CVImageContext> c(new CVImageContext(files.multi, f, static_cast<IVContextLoader*>(nullptr)));
        // Frames 0 and 1 share a window and frame 2 differs, so one window for the whole image
        // would not do; three items are expected further down.
        c->SetWindowLevel(f < 2 ? MakeWindow(2048, 4000) : MakeWindow(1000, 1500));
        // A turn together with a mirror shows a mix-up of their order when the state is read back.
        c->SetOrient(CVOrient(1, true));
        c->SetZoom(CVZoom(CVZoom::ABSOLUTE, 2));
        // Panned past the image's far edges: dciodvfy misreads the negative
        // corners a pan past the near edges gives as huge unsigned numbers.
        c->SetImageOffset({-4, -2});
        contexts.Add(c.get());
    }
    // Both single-frame images get the same window, so their state can do with one item that names
    // no image.
    for (CDImage* image : {files.single1, files.single2}) {
        ref_ptr<CVImageContext> c(new CVImageContext(image, 0, static_cast<IVContextLoader*>(nullptr)));
        c->GetWindowLevel(true); // shown first, then levelled
        c->SetWindowLevel(MakeWindow(1500, 3000));
        contexts.Add(c.get());
    }
    // Unmodified: not saved.
    ref_ptr<CVImageContext> untouched(new CVImageContext(files.single1, 0, static_cast<IVContextLoader*>(nullptr)));
    // Contexts 0 to 2 are the frames, 3 and 4 the single images, and this one is 5, which the
    // read-back loop leaves out.
    contexts.Add(untouched.get());

    ref_ptr<CVPresentationStateGroup> group(
        new CVPresentationStateGroup(CGUID(CString(L"1.2.826.0.1.3680043.67.1")), L"SAVED", L"Saved views", L"Tester"));
    group->SetSeriesInfo(CGUID(CString(L"1.2.826.0.1.3680043.67.9")), 99, L"Views");
    EXPECT_TRUE(group->HasChanged());
    // Five modified contexts make two states: one for the three-frame image and one shared by the
    // two single-frame images of the other series.
    ASSERT_TRUE(group->SaveImageContexts(contexts, false));
    ASSERT_EQ(group->GetPresentationStateCount(), 2);
    ASSERT_TRUE(group->WriteTo(files.study));
    ASSERT_EQ(files.study->GetPresentationStateCount(), 2);

    const CDPresentationState* multiState = nullptr;
    const CDPresentationState* singleState = nullptr;
    // The order of the two states is not taken for granted: each is sorted by whether it refers to
    // the multi-frame image. If both did or neither did, one pointer would stay null and the
    // assertion after the loop would stop the test.
    for (int i = 0; i < 2; ++i) {
        const CDPresentationState* state = files.study->GetPresentationState(i);
        int number = 0;
        EXPECT_TRUE(state->GetSet()->GetValue(NDcm::CTag(0x0020, 0x0013), &number));
        EXPECT_EQ(number, i + 1) << "consecutive instance numbers";
        (state->RefersImage(files.multi->GetSeries()->GetInstanceUID(), files.multi->GetInstanceUID(), 0)
             ? multiState
             : singleState) = state;
    }
    ASSERT_TRUE(multiState && singleState);
    // One window for both single frames, with no image references; one per
    // frame for the multi-frame image, whose windows differ.
    const NDcm::CSequence* voi = singleState->GetSet()->GetSequence(NDcm::CTag(0x0028, 0x3110));
    ASSERT_TRUE(voi);
    EXPECT_EQ(voi->GetSize(), 1);
    EXPECT_FALSE(voi->GetAt(0).GetSequence(NDcm::CTag(0x0008, 0x1140)));
    ASSERT_TRUE(multiState->GetSet()->GetSequence(NDcm::CTag(0x0028, 0x3110)));
    EXPECT_EQ(multiState->GetSet()->GetSequence(NDcm::CTag(0x0028, 0x3110))->GetSize(), 3);

    // The multi-frame state comes first; the table of rendered frames below relies on that order.
    const std::string paths[] = {dir / "multi_ps.dcm", dir / "single_ps.dcm"};
    ASSERT_TRUE(const_cast<CDPresentationState*>(multiState)->Save(CString::FromUtf8(paths[0]), NDcm::uidTSExplicitLittleEndian));
    ASSERT_TRUE(const_cast<CDPresentationState*>(singleState)->Save(CString::FromUtf8(paths[1]), NDcm::uidTSExplicitLittleEndian));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::string out;
        ASSERT_EQ(NTest::Run("command -v dcmpschk >/dev/null"), 0) << "DCMTK's dcmpschk is needed";
        EXPECT_EQ(NTest::Run("dcmpschk " + path + " 2>&1", &out), 0) << out;
        // The text is searched too, so that a reported error counts even when the exit code is 0.
        EXPECT_EQ(out.find("Error"), std::string::npos) << out;
        const NTest::SIodVerdict verdict = NTest::Dciodvfy(path);
        EXPECT_TRUE(verdict.errors.empty()) << verdict.ErrorText();
    }

    // Read back through a group made from the stored states.
    ref_ptr<CVPresentationStateGroup> back(new CVPresentationStateGroup(files.study->GetPresentationState(0)));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(back->IsMemberOfGroup(files.study->GetPresentationState(i)));
        back->AddPresentationState(files.study->GetPresentationState(i));
    }
    back->AddPresentationState(files.study->GetPresentationState(0));
    EXPECT_EQ(back->GetPresentationStateCount(), 2) << "a state is held once";
    EXPECT_EQ(back->GetLabel(), L"SAVED");
    // Just the five saved contexts; each is compared with a new one that gets its values through
    // the group.
    for (int i = 0; i < 5; ++i) {
        const CVImageContext* saved = contexts[i];
        SCOPED_TRACE(i);
        // The new context has the same image and frame but the group as its loader, so what it
        // shows comes from the stored states and not from the saved context.
        ref_ptr<CVImageContext> loaded(new CVImageContext(saved->GetImage(), saved->GetFrameIndex(), back.get()));
        const CDWindowLevel& w = loaded->GetWindowLevel(true);
        EXPECT_DOUBLE_EQ(w.GetCenter(), saved->GetWindowLevel(false).GetCenter());
        EXPECT_DOUBLE_EQ(w.GetWidth(), saved->GetWindowLevel(false).GetWidth());
        EXPECT_EQ(loaded->GetInverted(), saved->GetInverted()) << "MONOCHROME1 is not flipped twice";
        EXPECT_EQ(loaded->GetOrient(), saved->GetOrient());
        EXPECT_EQ(loaded->GetZoom(), saved->GetZoom());
        EXPECT_EQ(loaded->GetImageOffset().cx, saved->GetImageOffset().cx);
        EXPECT_EQ(loaded->GetImageOffset().cy, saved->GetImageOffset().cy);
    }

    // dcmp2pgm shows each frame as numpy renders the stored values.
    ASSERT_EQ(NTest::Run("command -v dcmp2pgm >/dev/null"), 0) << "DCMTK's dcmp2pgm is needed";
    // Frame numbers start at 1 here, as the -f option counts them, while the contexts above count
    // from 0.
    const struct {
        std::string image, state;
        int frame;
    } shows[] = {{dir / "mf.dcm", paths[0], 1}, {dir / "mf.dcm", paths[0], 2}, {dir / "mf.dcm", paths[0], 3},
                 {dir / "sf1.dcm", paths[1], 1}, {dir / "sf2.dcm", paths[1], 1}};
    for (const auto& s : shows) {
        SCOPED_TRACE(s.image + " frame " + std::to_string(s.frame));
        std::string out;
        const std::string theirs = dir / "dcmp2pgm.pgm", numpy = dir / "numpy.pgm";
        ASSERT_EQ(NTest::Run("dcmp2pgm -p " + s.state + " -f " + std::to_string(s.frame) + " " + s.image + " " +
                                 theirs + " 2>&1",
                             &out),
                  0)
            << out;
        // The same image, state and frame, rendered by numpy as the second opinion.
        ASSERT_EQ(NTest::Run(kPeer + " render " + s.image + " " + s.state + " " + std::to_string(s.frame) + " " +
                                 numpy + " 2>&1",
                             &out),
                  0)
            << out;
        const std::string a = NTest::ReadFile(theirs), b = NTest::ReadFile(numpy);
        const std::string pa = NTest::PnmSamples(theirs), pb = NTest::PnmSamples(numpy);
        // Cutting the samples off the end leaves the header. Equal headers mean the same format,
        // width, height and maximum, so the samples can then be compared one by one.
        ASSERT_EQ(a.substr(0, a.size() - pa.size()), b.substr(0, b.size() - pb.size())) << "the same size";
        int worst = 0;
        // The cast matters where char is signed: 127 and 128 differ by 1, but as signed values
        // they would be 127 and -128 and differ by 255.
        for (std::size_t k = 0; k < pa.size(); ++k)
            worst = std::max(worst, std::abs(static_cast<unsigned char>(pa[k]) - static_cast<unsigned char>(pb[k])));
        // One grey level is allowed, for the rounding of two separate renderers.
        EXPECT_LE(worst, 1);
    }
}

// The whole image in each of the eight orientations, and one panned past
// its near edges: the corners name the pixels shown top-left and
// bottom-right once the image is turned clockwise and then mirrored,
// dciodvfy finds them consistent, and they read back to the same view.
TEST_F(PresentationStateGroup, AreaCornersNameThePixelsShownAtTheCorners) {
    NTest::CTempDir dir;
    CStudyFiles files(dir.Path());
    ASSERT_FALSE(HasFailure());
    const struct {
        int turns;
        bool mirror;
        // Column and row of a pixel, counted from 1 in the unturned image of 24 by 16. Turned once
        // clockwise, the bottom-left pixel {1, 16} comes to the top left and the top-right pixel
        // {24, 1} to the bottom right. Mirrored after that, the corners shown are {1, 1} and {24,
        // 16}.
        int topLeft[2], bottomRight[2];
        // Zero except in the last case. There the pan of 4, 2 is taken from both corners along the
        // image's own axes: {1, 16} becomes {-3, 14} and {24, 1} becomes {20, -1}.
        double panX = 0, panY = 0;
    } cases[] = {{0, false, {1, 1}, {24, 16}},  {1, false, {1, 16}, {24, 1}}, {2, false, {24, 16}, {1, 1}},
                 {3, false, {24, 1}, {1, 16}},  {0, true, {24, 1}, {1, 16}},  {1, true, {1, 1}, {24, 16}},
                 {2, true, {1, 16}, {24, 1}},   {3, true, {24, 16}, {1, 1}},
                 {1, false, {-3, 14}, {20, -1}, 4, 2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.turns * 90) + (k.mirror ? " degrees, mirrored" : " degrees"));
        ref_ptr<CVImageContext> c(new CVImageContext(files.single1, 0, static_cast<IVContextLoader*>(nullptr)));
        c->SetOrient(CVOrient(k.turns, k.mirror));
        // At zoom 1 and without a pan the area is exactly the whole image.
        c->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1));
        c->SetImageOffset({k.panX, k.panY});
        RGR<CVImageContext> contexts;
        contexts.Add(c.get());
        // A new group for each case, while all cases write into the same study, whose states add
        // up from pass to pass.
        ref_ptr<CVPresentationStateGroup> group(new CVPresentationStateGroup(
            CGUID(CString(L"1.2.826.0.1.3680043.67.1")), L"TURNED", L"Turned view", L"Tester"));
        group->SetSeriesInfo(CGUID(CString(L"1.2.826.0.1.3680043.67.9")), 99, L"Views");
        ASSERT_TRUE(group->SaveImageContexts(contexts, false));
        ASSERT_TRUE(group->WriteTo(files.study));
        // The state just written is the last one of the study; the earlier ones belong to the
        // cases before.
        const CDPresentationState* state =
            files.study->GetPresentationState(files.study->GetPresentationStateCount() - 1);
        // (0070,005A) is the Displayed Area Selection Sequence, with the top-left corner in
        // (0070,0052) and the bottom-right one in (0070,0053).
        const NDcm::CSequence* areas = state->GetSet()->GetSequence(NDcm::CTag(0x0070, 0x005A));
        ASSERT_TRUE(areas && areas->GetSize() == 1);
        RG<int> topLeft, bottomRight;
        ASSERT_TRUE(areas->GetAt(0).GetValue(NDcm::CTag(0x0070, 0x0052), &topLeft) && topLeft.GetSize() == 2);
        ASSERT_TRUE(areas->GetAt(0).GetValue(NDcm::CTag(0x0070, 0x0053), &bottomRight) && bottomRight.GetSize() == 2);
        EXPECT_EQ(topLeft[0], k.topLeft[0]);
        EXPECT_EQ(topLeft[1], k.topLeft[1]);
        EXPECT_EQ(bottomRight[0], k.bottomRight[0]);
        EXPECT_EQ(bottomRight[1], k.bottomRight[1]);
        CVDisplayedArea area;
        // The corners are pixels of the unturned image, so reading them needs the orientation and
        // the image size as well.
        ASSERT_TRUE(area.ReadFrom(areas->GetAt(0), c->GetOrient(), files.single1->GetSize()));
        NVTransform::CPointImg first, last;
        area.GetDisplayedArea(&first, &last);
        // 24 and not 23: the corner pixels 1 and 24 are both shown, so the area reaches from the
        // outer edge of one to that of the other. The absolute value is needed as a turned or
        // mirrored area may run backwards.
        EXPECT_EQ(std::fabs(last.x - first.x), 24) << "the whole width, read back";
        EXPECT_EQ(std::fabs(last.y - first.y), 16) << "the whole height, read back";

        // The same file name in each pass; it is overwritten and checked before the next case.
        const std::string path = dir / "turned.dcm";
        ASSERT_TRUE(const_cast<CDPresentationState*>(state)->Save(CString::FromUtf8(path),
                                                                  NDcm::uidTSExplicitLittleEndian));
        // dciodvfy reads negative corners as huge unsigned numbers.
        if (k.topLeft[0] > 0 && k.topLeft[1] > 0 && k.bottomRight[0] > 0 && k.bottomRight[1] > 0) {
            const NTest::SIodVerdict verdict = NTest::Dciodvfy(path);
            EXPECT_TRUE(verdict.errors.empty()) << verdict.ErrorText();
        }

        // The group holds this one state, so the states of earlier cases for the same image cannot
        // answer for it.
        ref_ptr<CVPresentationStateGroup> back(new CVPresentationStateGroup(state));
        back->AddPresentationState(state);
        ref_ptr<CVImageContext> loaded(new CVImageContext(files.single1, 0, back.get()));
        EXPECT_EQ(loaded->GetOrient(), c->GetOrient());
        EXPECT_EQ(loaded->GetZoom(), c->GetZoom());
        // The panned case must come back as 4, 2 although its stored corners are given for the
        // turned image.
        EXPECT_EQ(loaded->GetImageOffset().cx, k.panX);
        EXPECT_EQ(loaded->GetImageOffset().cy, k.panY);
    }
}

// States made by dcmpsmk and edited by pydicom: frame lists, all-frames
// items, items without image references, a state without its Referenced
// Series Sequence, and a derived image shown with its source's state.
TEST_F(PresentationStateGroup, EditedDcmpsmkStatesLoadAsTheirItemsSay) {
    NTest::CTempDir dir;
    CStudyFiles files(dir.Path());
    ASSERT_FALSE(HasFailure());
    std::string out;
    ASSERT_EQ(NTest::Run("command -v dcmpsmk >/dev/null"), 0) << "DCMTK's dcmpsmk is needed";
    // dcmpsmk makes a plain state for each of the two images. These must exist before the peer's
    // edit step, which works in the same directory.
    ASSERT_EQ(NTest::Run("dcmpsmk " + dir / "mf.dcm" + " " + dir / "mk_mf.dcm" + " 2>&1 && dcmpsmk " + dir / "sf1.dcm" +
                             " " + dir / "mk_sf1.dcm" + " 2>&1",
                         &out),
              0)
        << out;
    ASSERT_EQ(NTest::Run(kPeer + " edit " + dir.Path() + " 2>&1", &out), 0) << out;
    // The derived image joins the series of the single-frame images after the edit step, which
    // writes its file.
    CDImage* derived = files.Add(dir / "derived.dcm", L"1.2.826.0.1.3680043.67.1.3");

    auto load = [&](const std::string& name) {
        auto state = std::make_unique<CDPresentationState>(CString::FromUtf8(dir / (name + ".dcm")));
        EXPECT_TRUE(state->Load()) << name;
        ref_ptr<CVPresentationStateGroup> group(new CVPresentationStateGroup(state.get()));
        group->AddPresentationState(state.get());
        return group;
    };
    // Shortens a window to "centre/width" in whole numbers, or "auto" when no item of the state
    // applies to the frame.
    auto window = [](const ref_ptr<CVPresentationStateGroup>& g, const CDImage* image, int frame) {
        const CDWindowLevel w = g->LoadWindowLevel(image, frame);
        return w.GetType() == WT_AUTO ? std::string("auto")
                                      : std::to_string(static_cast<int>(w.GetCenter())) + "/" +
                                            std::to_string(static_cast<int>(w.GetWidth()));
    };

    const auto frames = load("frames");
    // Frame numbers in a state start at 1 and the argument here at 0, so numbers 1 and 3 are
    // frames 0 and 2.
    EXPECT_EQ(window(frames, files.multi, 0), "100/200") << "frame numbers 1 and 3";
    EXPECT_EQ(window(frames, files.multi, 1), "300/400") << "the all-frames item";
    // Both items fit this frame, the one that lists number 3 and the one for all frames; the
    // listed one must be chosen.
    EXPECT_EQ(window(frames, files.multi, 2), "100/200") << "an exact frame wins";

    const auto series = load("series");
    // The item names no image, so its window holds for each of the three frames.
    for (int f = 0; f < 3; ++f) EXPECT_EQ(window(series, files.multi, f), "500/600");

    {
        // The capture is opened before the state is loaded, so that messages from the loading and
        // from the lookups both count.
        NTest::CLogCapture log(dir / "log.txt");
        const auto noSeries = load("noseries");
        EXPECT_EQ(window(noSeries, files.multi, 0), "100/200") << "items with their own references still count";
        // No item names this frame, and nothing else gives it a window, so the automatic one is
        // left.
        EXPECT_EQ(window(noSeries, files.multi, 1), "auto");
        EXPECT_EQ(log.Logged(13549).size(), 1u) << log.Text();
    }

    const auto single = load("single");
    EXPECT_EQ(window(single, files.single1, 0), "700/800");
    ASSERT_NE(single->FindPresentationState(derived, 0), nullptr) << "the source's state";
    // The same state object is returned for both, so the derived image gets its source's window
    // and not a copy found some other way.
    EXPECT_EQ(single->FindPresentationState(derived, 0), single->FindPresentationState(files.single1, 0));
    // sf2 lies in the same series but is neither named by the state nor derived from an image that
    // is, so the series alone is no match.
    EXPECT_EQ(single->FindPresentationState(files.single2, 0), nullptr);
    EXPECT_EQ(window(single, files.single2, 0), "auto");
}

} // namespace

namespace {

// A context made without a loader reads its first state through the default
// group, so the states that refer to its frame apply from the start.
TEST(PresentationStateGroupDefault, IsTheLoaderOfContextsMadeWithoutOne) {
    const ref_ptr<IVContextLoader> loader = IVContextLoader::GetDefault();
    // The cast checks the actual class behind the loader interface; a missing loader would give
    // null and fail as well.
    EXPECT_NE(dynamic_cast<CVPresentationStateGroupDefault*>(loader.get()), nullptr);
    // A second call must return the same object, so that contexts made without a loader share one
    // group and its states.
    EXPECT_EQ(IVContextLoader::GetDefault(), loader) << "one per process";
}

} // namespace
