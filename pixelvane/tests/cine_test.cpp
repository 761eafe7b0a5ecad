// The cine's state on the window's thread: stepping through the range in
// each direction, the selection and range rules, speeds, the frames kept in
// step with removals, and the messages that announce changes.
#include "modelcore/series.h"
#include "pixelvane/cinecontext.h"

#include "cinetest.h"

#include <gtest/gtest.h>

namespace {

using NTest::CCineFrames;

// The cine starts with no chosen current frame. It is given the viewport as a bare pointer, so a
// test declares the viewport first and it outlives the cine; tests that check only ranges, speeds
// or other state pass null.
ref_ptr<CVCineContext> MakeCine(CVViewport* viewport, const CCineFrames& frames) {
    ref_ptr<CVCineContext> cine(new CVCineContext(viewport));
    cine->Init(frames.contexts, nullptr);
    return cine;
}

// Each row gives the indexes read back after successive steps, among eight frames. In the sweep
// over 2 to 5 from frame 5, an end is shown once per turn: 4, 3, 2, 3, 4, 5, 4, not 2, 2 or 5, 5.
TEST(Cine, StepsThroughTheRangeInEachDirection) {
    struct CCase {
        const char* what;
        int first, last;
        EVCineDir dir;
        int start;
        std::vector<int> cleared; // flags cleared inside the range
        std::vector<int> expected;
    } const cases[] = {
        {"forward wraps to the first", 2, 5, CINE_DOWN, 5, {}, {2, 3, 4, 5, 2}},
        {"backward wraps to the last", 2, 5, CINE_UP, 2, {}, {5, 4, 3, 2, 5}},
        {"sweep turns at both ends", 2, 5, CINE_BOUNCE, 5, {}, {4, 3, 2, 3, 4, 5, 4}},
        {"one frame always", 3, 3, CINE_BOUNCE, 3, {}, {3, 3, 3}},
        {"one frame from outside it", 3, 3, CINE_DOWN, 0, {}, {3, 3}},
        {"cleared frames are passed over", 2, 5, CINE_DOWN, 2, {3, 4}, {5, 2, 5}},
        {"clearing the last frame shortens the sweep", 0, 7, CINE_BOUNCE, 5, {7}, {6, 5, 4}},
        {"from before the range", 4, 6, CINE_DOWN, 1, {}, {4, 5, 6, 4}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCineFrames frames(8);
        NTest::CBufferViewport viewport;
        ref_ptr<CVCineContext> cine = MakeCine(&viewport, frames);
        cine->SetDirection(c.dir);
        cine->SetFrameMinMax(c.first, c.last);
        // Clearing follows the range because clearing an end moves that end: with 0 to 7 and frame
        // 7 cleared, the range becomes 0 to 6, so a sweep from 5 gives 6, then turns to 5 and 4.
        // Clearing 3 and 4 inside 2 to 5 leaves the ends alone and the steps alternate between 5
        // and 2.
        for (int i : c.cleared) cine->SelectFrame(i, false);
        // The start may lie outside the range. The first step then enters it: from 1 with a range
        // of 4 to 6, forward play shows 4 and not 2.
        cine->SetCurrentFrameIndex(c.start);
        std::vector<int> got;
        for (std::size_t n = 0; n < c.expected.size(); ++n) {
            cine->StepCurrentFrameIndex();
            got.push_back(cine->GetCurrentFrameIndex());
            EXPECT_EQ(viewport.GetImageContext(), cine->GetCurrentFrame()) << "the viewport shows the current frame";
        }
        EXPECT_EQ(got, c.expected);
    }
}

// HasSelectedFrames counts flags outside the range too, so it cannot tell a step whether the range
// holds a frame to show. The search has to end by itself, in each direction.
TEST(Cine, StepEndsWhenOnlyFramesOutsideTheRangeAreSelected) {
    CCineFrames frames(6);
    NTest::CBufferViewport viewport;
    ref_ptr<CVCineContext> cine = MakeCine(&viewport, frames);
    for (const EVCineDir dir : {CINE_DOWN, CINE_UP, CINE_BOUNCE}) {
        cine->SetDirection(dir);
        // The wide range comes first so that 2 and 3 are inner frames when they are cleared and
        // neither end moves. Narrowing to 2 to 3 afterwards leaves a range without a flagged
        // frame, while 0, 1, 4 and 5 keep their flags.
        cine->SetFrameMinMax(0, 5);
        cine->SelectFrame(2, false);
        cine->SelectFrame(3, false);
        cine->SetFrameMinMax(2, 3);
        cine->SetCurrentFrameIndex(3);
        ASSERT_TRUE(cine->HasSelectedFrames());
        cine->StepCurrentFrameIndex(); // would search for ever
        EXPECT_EQ(cine->GetCurrentFrameIndex(), 3) << "no frame to show: the current one stays";
        // Flags outlast a change of range, so both are set again and the next direction begins
        // from the same state.
        cine->SelectFrame(2, true);
        cine->SelectFrame(3, true);
    }
}

// Ends follow the flags. Selecting outside a range stretches it, and the frames taken in between
// are cleared: 4 to 5 with 1 selected becomes 1 to 5 with 2 and 3 unflagged. A one-frame range
// whose frame is unflagged is replaced instead, so 3 to 3 becomes 6 to 6 and not 3 to 6.
// Deselecting an end moves it inwards to a flagged frame, if there is one.
TEST(Cine, SelectionMovesTheRange) {
    struct CCase {
        const char* what;
        int first, last;
        std::vector<std::pair<int, bool>> selects;
        int expectedFirst, expectedLast;
        std::vector<int> expectedSelected; // over all 8 frames
    } const cases[] = {
        {"selecting before the range clears the gap", 4, 5, {{1, true}}, 1, 5, {0, 1, 0, 0, 1, 1, 0, 0}},
        {"selecting after the range clears the gap", 1, 2, {{6, true}}, 1, 6, {0, 1, 1, 0, 0, 0, 1, 0}},
        {"an unflagged single frame jumps", 3, 3, {{3, false}, {6, true}}, 6, 6, {0, 0, 0, 0, 0, 0, 1, 0}},
        {"deselecting a one-frame range keeps it", 3, 3, {{3, false}}, 3, 3, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"deselecting the first moves to the next flagged", 1, 6, {{2, false}, {1, false}}, 3, 6,
         {0, 0, 0, 1, 1, 1, 1, 0}},
        {"deselecting the last moves to the nearest flagged", 1, 6, {{5, false}, {6, false}}, 1, 4,
         {0, 1, 1, 1, 1, 0, 0, 0}},
        {"the last never falls below the first", 1, 3, {{2, false}, {1, false}, {3, false}}, 3, 3,
         {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCineFrames frames(8);
        ref_ptr<CVCineContext> cine = MakeCine(nullptr, frames);
        cine->SetFrameMinMax(c.first, c.last);
        for (const auto& [index, select] : c.selects) cine->SelectFrame(index, select);
        int first = -1, last = -1;
        cine->GetFrameMinMax(&first, &last);
        EXPECT_EQ(first, c.expectedFirst);
        EXPECT_EQ(last, c.expectedLast);
        std::vector<int> selected;
        // Each row expects 0 for the frames outside its range, so this checks that IsFrameSelected
        // answers for the range as well as for the flag.
        for (int i = 0; i < 8; ++i) selected.push_back(cine->IsFrameSelected(i) ? 1 : 0);
        EXPECT_EQ(selected, c.expectedSelected);
    }
}

// The current index is kept, not the current frame: with 3 current, removing frame 0 moves the
// range from 2 to 4 down to 1 to 3, and index 3 now names the former frame 4. The index drops only
// when it would pass the end, as 5 does when the last of six frames goes.
TEST(Cine, RangeStaysInsideTheFramesAsTheyChange) {
    struct CCase {
        const char* what;
        int first, last, current;
        std::vector<int> removed;
        int expectedFirst, expectedLast, expectedCurrent;
    } const cases[] = {
        {"before the range", 2, 4, 3, {0}, 1, 3, 3},
        {"inside the range", 2, 4, 3, {3}, 2, 3, 3},
        {"the range's last, last of the list", 2, 5, 5, {5}, 2, 4, 4},
        {"twice off the end", 0, 5, 5, {5, 4}, 0, 3, 3},
        {"down to one", 0, 5, 0, {5, 4, 3, 2, 1}, 0, 0, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCineFrames frames(6);
        NTest::CBufferViewport viewport;
        ref_ptr<CVCineContext> cine = MakeCine(&viewport, frames);
        cine->SetFrameMinMax(c.first, c.last);
        cine->SetCurrentFrameIndex(c.current);
        // Each index refers to the list as the earlier removals left it, hence the descending
        // order in the rows with several.
        for (int i : c.removed) cine->RemoveFrame(i);
        int first = -1, last = -1;
        cine->GetFrameMinMax(&first, &last);
        EXPECT_EQ(first, c.expectedFirst);
        EXPECT_EQ(last, c.expectedLast);
        EXPECT_EQ(cine->GetCurrentFrameIndex(), c.expectedCurrent);
        // Stops here if the range reaches past the list, since the step below uses it to index the
        // frames.
        ASSERT_LT(last, cine->GetFrameCount());
        cine->StepCurrentFrameIndex(); // reads the frames of the range
        EXPECT_EQ(viewport.GetImageContext(), cine->GetCurrentFrame());
    }

    CCineFrames frames(4);
    ref_ptr<CVCineContext> cine = MakeCine(nullptr, frames);
    cine->SetFrameMinMax(1, 2);
    // The list now has five frames, with one context in it twice. A plain shift would turn 1 to 2
    // into 2 to 3, but the first index becomes 0 as well.
    cine->InsertFrame(0, frames.contexts[3]);
    int first = -1, last = -1;
    cine->GetFrameMinMax(&first, &last);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(0, 3)) << "a frame inserted before the range joins it";
    // Five frames end at index 4, so 7 and 3 become 3 to 7 and then 3 to 4.
    cine->SetFrameMinMax(7, 3);
    cine->GetFrameMinMax(&first, &last);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(3, 4)) << "swapped, then clamped";
    // Removing from the back keeps the remaining indexes valid. Stepping the emptied cine must
    // simply return, without a viewport or a frame.
    for (int i = cine->GetFrameCount() - 1; i >= 0; --i) cine->RemoveFrame(i);
    cine->StepCurrentFrameIndex();
    EXPECT_EQ(cine->GetFrameCount(), 0);
    EXPECT_EQ(cine->GetCurrentFrame(), nullptr);
}

TEST(Cine, SpeedsAndDirections) {
    CCineFrames frames(3);
    ref_ptr<CVCineContext> cine = MakeCine(nullptr, frames);
    // Speeds from 1 to 200 are accepted. One outside is not moved to the nearest bound: 201 gives
    // 4, not 200. The first element names std::pair so that the type of the braced ones after it
    // can be deduced.
    for (const auto& [asked, kept] : {std::pair{0, 4}, {-5, 4}, {201, 4}, {200, 200}, {1, 1}, {25, 25}}) {
        cine->SetSpeed(asked);
        EXPECT_EQ(cine->GetSpeed(), kept) << asked;
    }
    cine->SetDirection(CINE_BOUNCE);
    EXPECT_EQ(cine->GetDirection(), CINE_BOUNCE);
    cine->SetDirection(static_cast<EVCineDir>(4));
    EXPECT_EQ(cine->GetDirection(), CINE_BOUNCE) << "an unknown direction changes nothing";
    cine->SetDirection(CINE_UP);
    EXPECT_EQ(cine->GetDirection(), CINE_UP);
    cine->SetDirection(CINE_DOWN);
    EXPECT_EQ(cine->GetDirection(), CINE_DOWN);
}

// Builds an image from attributes alone, without pixel data, which is enough for a cine to count
// its frames and choose a speed. Both numbers go in as text, as DICOM's integer strings are
// stored; a null rate leaves the attribute out.
std::unique_ptr<CDImage> MultiFrame(int frames, const wchar_t* rate) {
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.7.3"));
    set->InsertValue(NDcm::tagSOPInstanceUID, CString(L"1.2.3.4.6"));
    set->InsertValue(NDcm::CTag(0x0028, 0x0008), CString(std::to_wstring(frames).c_str()));
    if (rate) set->InsertValue(NDcm::CTag(0x0008, 0x2144), CString(rate));
    return std::make_unique<CDImage>(std::move(set));
}

// The frame count goes before the image's rate: two frames play at 1 although the image asks for
// 30. With ten frames the rate counts, and 15 stands in when there is none.
TEST(Cine, RecommendedSpeeds) {
    struct CCase {
        const char* what;
        int frames;
        const wchar_t* rate;
        int expected;
    } const cases[] = {
        {"two frames play slowly", 2, L"30", 1},
        {"the image's rate", 10, L"25", 25},
        {"a multi-frame image without one", 10, nullptr, 15},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the cine, so that the image outlives the contexts made from its bare
        // pointer.
        auto image = MultiFrame(c.frames, c.rate);
        NTest::CBufferViewport viewport;
        ref_ptr<CVCineContext> cine(new CVCineContext(&viewport));
        cine->Init(image.get(), 0);
        ASSERT_EQ(cine->GetFrameCount(), c.frames);
        EXPECT_EQ(cine->GetSpeed(), c.expected);
        const CVRenderContext* shared = cine->GetFrame(0)->GetRenderContext();
        for (int i = 0; i < c.frames; ++i) {
            EXPECT_EQ(cine->GetFrame(i)->GetFrameIndex(), i);
            EXPECT_EQ(cine->GetFrame(i)->GetRenderContext(), shared) << "one render context for every frame";
        }
    }
    CCineFrames singles(5);
    ref_ptr<CVCineContext> cine = MakeCine(nullptr, singles);
    EXPECT_EQ(cine->GetSpeed(), 4) << "single-frame images";
}

// Frames 0, 1 and 4 belong to one series, 2 and 3 to the other. A series that comes back later is
// reported by its first unbroken run, so frame 4 is left out, and an unknown series gives -1 for
// both ends.
TEST(Cine, SeriesOfTheFrames) {
    CCineFrames frames(5);
    CDSeries a, b;
    for (int i = 0; i < 5; ++i) frames.images[i]->SetSeries(i == 2 || i == 3 ? &b : &a);
    ref_ptr<CVCineContext> cine(new CVCineContext(nullptr));
    // The second argument chooses the frame to start on, here index 3.
    cine->Init(frames.contexts, frames.contexts[3]);
    EXPECT_TRUE(cine->IsCineMultiSeries());
    EXPECT_EQ(cine->GetCurrentFrameIndex(), 3);
    int first = 0, last = 0;
    cine->GetSeriesIndex(&b, &first, &last);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(2, 3));
    cine->GetSeriesIndex(&a, &first, &last);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(0, 1)) << "the first run only";
    CDSeries none;
    cine->GetSeriesIndex(&none, &first, &last);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(-1, -1));

    frames.images[2]->SetSeries(&a);
    frames.images[3]->SetSeries(&a);
    // Initialising again with the same contexts must replace the earlier multi-series answer.
    cine->Init(frames.contexts, nullptr);
    EXPECT_FALSE(cine->IsCineMultiSeries());
    // The series are declared after the frames and so are destroyed before them; detaching them
    // leaves no image referring to a series that is gone.
    for (auto& image : frames.images) image->SetSeries(nullptr);
}

// The observer is attached after the cine is made, so messages from its initialisation are not
// counted. Comparing whole lists also proves that exactly one message of the right kind was sent.
TEST(Cine, ChangesAreAnnounced) {
    CCineFrames frames(4);
    NTest::CBufferViewport viewport;
    ref_ptr<CVCineContext> cine = MakeCine(&viewport, frames);
    NTest::CCineObserver observer;
    cine->SetCurrentFrameIndex(0);
    EXPECT_EQ(observer.kinds, std::vector<int>{CVMsgCineContext::eFrameChanged}) << "frame 0 is shown again";
    cine->SetCurrentFrameIndex(2);
    // Drops the message of the move to frame 2, so that only the repeated call is judged.
    observer.kinds.clear();
    cine->SetCurrentFrameIndex(2);
    EXPECT_TRUE(observer.kinds.empty()) << "another current frame is not";
    // The current frame 2 lies inside the new range, so the change of range is the only thing
    // announced.
    cine->SetFrameMinMax(1, 2);
    EXPECT_EQ(observer.kinds, std::vector<int>{CVMsgCineContext::eCineChanged});
}

// The blend context and the factor -1 are set on the viewport directly. Turning subtraction off
// must undo both, because a factor left at -1 would apply to the next blend.
TEST(Cine, SubtractionOffRemovesTheBlend) {
    CCineFrames frames(2);
    NTest::CBufferViewport viewport;
    ref_ptr<CVCineContext> cine = MakeCine(&viewport, frames);
    viewport.SetImageContext(frames.contexts[0]);
    cine->SetSubtract(true);
    viewport.SetBlendContext(frames.contexts[1]);
    viewport.SetBlendFactor(-1.0);
    EXPECT_TRUE(cine->GetSubtract());
    cine->SetSubtract(false);
    EXPECT_EQ(viewport.GetBlendContext(), nullptr);
    EXPECT_EQ(viewport.GetBlendFactor(), 1.0);
}

} // namespace
