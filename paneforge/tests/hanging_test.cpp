// Series areas, hanging protocols and paging between stacks over CT series
// made from pydicom's CT_small by tests/ct_series.py, without a display:
// what each viewport shows is compared with pydicom's sort by Slice
// Location (the SOP Instance UIDs), step by step through the pages.
#include "hanging_fixture.h"
#include "viewarea_fixture.h"

#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "layoutrules/layout.h"
#include "modelcore/series.h"
#include "modelcore/keynote.h"
#include "modelcore/patient.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/hanger.h"
#include "paneforge/viewing/seriesareawnd.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewcmdkeyimage.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/patorient.h"
#include "platform/module.h"
#include "platform/ui/resources.h"
#include "testsupport/dciodvfy.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

using NTest::CTestViewingArea;

using NTest::Area;
using NTest::CGenerated;
using NTest::Generated;
using NTest::Layout;
using NTest::Shown;
using NTest::ShownBy;
using NTest::Slice;

// A series area of the kind "Plug" that the factory knows.
class CPlugArea : public CUISeriesArea {};

// Makes "Plug" areas and no area for any other name but the empty one.
class CPlugInViewingArea : public CTestViewingArea {
public:
    // The empty name gives the plain area and "Plug" the derived type, which a dynamic_cast can
    // tell apart. Null for anything else lets a test drive the path where SelectPlugin falls back
    // to a normal area and logs both 11506 and 11508.
    std::unique_ptr<CUISeriesArea> CreateSeriesArea(CString name) override {
        if (name.IsEmpty()) return std::make_unique<CUISeriesArea>();
        if (name == L"Plug") return std::make_unique<CPlugArea>();
        return nullptr;
    }
};

// A view that holds a copy of a stack.
class CCopyHolder : public IStackView {
public:
    // Checkout and Checkin need a view to stand for the holder of the copy. This one ignores
    // notifications, refuses selections and reports no stack, so it adds no behaviour of its own
    // to the test.
    void OnStackChanged() override {}
    void Navigate(bool, EScroll) override {}
    bool CanSelectFrame(const CDImage*, int) override { return false; }
    void SelectFrame(const CDImage*, int) override {}
    CUIContextStack* GetContextStack() override { return nullptr; }
};

// Refuses every frame while set.
class CRefuseFrames : public CUIViewingArea::CCallback {
public:
    // Starts as false, so registering the callback changes nothing until a test sets the flag. The
    // test can first bring the area into a known state and then refuse.
    bool refuse = false;
    bool OnSelectFrame(const CUIViewport*, const CDImage*, int) override { return !refuse; }
};

// A series area whose commands over its stack a test may run.
class CCommandArea : public CUISeriesArea {
public:
    using CUISeriesArea::ProcessSeriesAreaCommand;
};

// Inverts every frame but the one it refuses.
class CInvertAllBut : public CUIViewCmdInvert {
public:
    explicit CInvertAllBut(const CVImageContext* refused) : CUIViewCmdInvert(true), m_refused(refused) {}
    // The comparison is by pointer and comes first. For the refused frame the base Execute is not
    // run at all, so that frame is left as it was and the failure is reported to whoever runs the
    // command.
    bool Execute() override { return GetContext() != m_refused && CUIViewCmdInvert::Execute(); }
    // Copies the whole object, the refused pointer included, and then binds the copy to the frame
    // given. The copy has to be of this type: a plain invert command would lose the test in
    // Execute and refuse nothing.
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override {
        auto copy = std::make_unique<CInvertAllBut>(*this);
        copy->Bind(context);
        return copy;
    }

private:
    // Not owned, and used just for comparison. The frame belongs to the stack under test, which
    // has to outlive the command and its clones.
    const CVImageContext* m_refused;
};

// Shared ground for the suites below: one desktop with one viewing area, plus the studies it
// shows. A test calls NewArea first, then Load, and then either builds areas by hand with Grid or
// hangs a layout and reads the result back with Hung or ShownBy. Load, Grid, Stack and HungArea
// all go through m_area and need it to exist.
class CHangingTest : public NTest::CDeskTest {
protected:
    // The base fixture comes first because the keys written here build on it. Sorting by Slice
    // Location has to be stored before studies are loaded, since the expected orders are in that
    // sequence. The group "1 2" puts both monitors in one group, which the refusal of a one-column
    // layout later depends on.
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        CUIViewingArea::ResetPagingSettingsForTesting();
        MachineKey();
        NTest::SortCtBySliceLocation();
        UseGroups({L"1 2"});
    }
    // Closes the desktop while the studies are still alive; m_studies goes with the fixture
    // object, after this method. The loop then drains messages still queued by the closing and
    // stops early if PumpMessage returns false. Only then are the paging settings and the base
    // fixture reset.
    void TearDown() override {
        if (m_desk) m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        while (m_app.PeekAppMessage()) {
            MSG msg{};
            if (!m_app.PumpMessage(&msg)) break;
        }
        CUIViewingArea::ResetPagingSettingsForTesting();
        NTest::CDeskTest::TearDown();
    }
    // The viewing area over both monitors, with the paging settings given.
    CTestViewingArea* NewArea(const std::vector<std::pair<const wchar_t*, bool>>& settings = {}) {
        // The desktop is always opened on the same key, so values written by an earlier desktop
        // could still be there. That is why the paging tags are deleted below before the wanted
        // ones are set.
        m_desk = NewRoot(DeskKey(L"1"));
        CGKey& key = m_desk->GetKeyUser();
        for (const wchar_t* name : {L"PageUpDownWithinSeries", L"PageUpDownWithinStudy", L"PageUpDownAllowWrapping",
                                    L"PageUpDownWholeViewingArea", L"ScrollingBehaviorOld"})
            key.DeleteTag(name);
        // Written before the area is created, so that the area meets the final values. A test that
        // changes these tags later calls ResetPagingSettingsForTesting itself to have them read
        // again.
        for (const auto& [name, value] : settings) key.SetTagBool(name, value);
        // m_area is a plain pointer that the next NewArea overwrites. Pointers to areas, viewports
        // or stacks taken from the earlier screen should not be used after that.
        m_area = new CPlugInViewingArea;
        EXPECT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        return m_area;
    }
    // A study of the generated files; the area shows the studies loaded.
    CDStudy* Load(const CGenerated& generated) {
        // Each call appends a study and passes the full list again, so a second Load adds to the
        // screen's studies and keeps the first. The unique_ptr elements keep each study's address
        // stable when the vector grows, which the raw pointers in the list and the returned
        // pointer need.
        std::unique_ptr<CDStudy> study = NTest::LoadGenerated(generated);
        m_studies.push_back(std::move(study));
        RG<CDStudy*> list;
        for (const auto& one : m_studies) list.Add(one.get());
        EXPECT_TRUE(m_area->SetStudyList(list));
        return m_studies.back().get();
    }
    // A series area of cols x rows viewports of 100 x 100 pixels in the left window.
    template <class T = CUISeriesArea>
    T* Grid(int cols, int rows) {
        // The area joins the sub-area before its windows are created. Rectangles are added row by
        // row, so viewport i stands in row i / cols and column i % cols: with 2 x 2, viewport 2 is
        // at (100, 200), below viewport 0. ShownBy reads in this same order.
        auto* area = new T;
        m_area->GetViewingSubArea(0)->AddSeriesArea(area);
        RG<CRect> rects;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) rects.Add(CRect(100 + 100 * c, 100 + 100 * r, 200 + 100 * c, 200 + 100 * r));
        EXPECT_TRUE(area->Create(CRect(), rects));
        return area;
    }
    // Index counts the study's stacks in the order GetStacks gives them, which the tests match
    // with the series order of the generated files. It is not checked here. The returned ref_ptr
    // keeps the stack alive after the local list is gone.
    ref_ptr<CUIContextStack> Stack(CDStudy* study, int index) {
        RGR<CUIContextStack> stacks;
        m_area->GetViewingMgr()->GetStudyInfo(*study).GetStacks(&stacks);
        return ref_ptr<CUIContextStack>(stacks[index]);
    }
    CUISeriesArea* HungArea(int index) const { return m_area->GetViewingSubArea(0)->GetSeriesArea(index); }
    // The series shown by each series area: its position in the generated
    // order list and the first shown position, or -1 -1 for none.
    std::vector<std::pair<int, int>> Hung(const std::vector<const CGenerated*>& sources) const {
        // Judges an area by its first viewport alone. That viewport's UID is searched in every
        // series of every source, and base makes series numbers run on across sources: with a
        // study of two series followed by one of three, the second study's first series is number
        // 2. An empty viewport matches nothing and stays at -1 -1.
        std::vector<std::pair<int, int>> shown;
        for (int i = 0; i < m_area->GetViewingSubArea(0)->GetAreaChildCount(); ++i) {
            const std::string first = Shown(HungArea(i)->GetViewportAt(0));
            std::pair<int, int> at{-1, -1};
            int base = 0;
            for (const CGenerated* source : sources) {
                for (std::size_t s = 0; s < source->order.size(); ++s) {
                    const auto& order = source->order[s];
                    const auto found = std::find(order.begin(), order.end(), first);
                    if (!first.empty() && found != order.end())
                        at = {base + static_cast<int>(s), static_cast<int>(found - order.begin())};
                }
                // Added after all series of a source have been searched, so the numbering follows
                // the order of the sources passed in. Callers list them in the order the studies
                // were loaded.
                base += static_cast<int>(source->order.size());
            }
            shown.push_back(at);
        }
        return shown;
    }

    // Null until a desktop is made; TearDown and the tests that loop over several desktops check
    // for that before closing it.
    NTest::CTestDeskTop* m_desk = nullptr;
    CTestViewingArea* m_area = nullptr;
    // Owns the studies behind the raw pointers given to the viewing area. Where a test starts
    // over, the desktop is closed before this vector is cleared, because the screen still refers
    // to the studies until then.
    std::vector<std::unique_ptr<CDStudy>> m_studies;
    // A patient that owns its studies, for what asks a study's patient.
    std::unique_ptr<CDPatient> m_patient;
};

// One CTest test per suite: the suites run side by side.
class SeriesArea : public CHangingTest {};
class StackPaging : public CHangingTest {};
class HangingProtocol : public CHangingTest {};
class HangingOrientation : public CHangingTest {};
class LayoutChange : public CHangingTest {};
class KeyImageMarking : public CHangingTest {};

// ---- series area ----------------------------------------------------------------------

TEST_F(SeriesArea, PagingFiveHundredTwelveSlicesInTwoByTwoFollowsPydicomsSliceOrder) {
    // The size checks that follow are fatal on purpose: the later steps index this order directly,
    // up to position 511.
    const CGenerated& ct = Generated(512, 1);
    ASSERT_EQ(ct.order.size(), 1u);
    ASSERT_EQ(ct.order[0].size(), 512u);
    NewArea();
    CDStudy* study = Load(ct);
    CUISeriesArea* area = Grid(2, 2);
    area->DisplayStack(Stack(study, 0), 0);
    ASSERT_EQ(ShownBy(area), Slice(ct.order[0], 0, 4));

    // Each step starts where the one before ended, so the rows cannot be reordered. On a 2 x 2
    // area an image step moves by 1, a row by 2 and a page by 4: 0, 1, 3, 7, then back 5, 1, 0.
    // The end is 512 - 4 = 508, the last full screen. A page from there is refused, yet an image
    // step still goes to 509 and leaves the last viewport empty.
    struct Case {
        bool down;
        EScroll step;
        bool paged;
        int first;
    } const cases[] = {
        {true, scrollImage, true, 1},  {true, scrollRow, true, 3},    {true, scrollPage, true, 7},
        {false, scrollRow, true, 5},   {false, scrollPage, true, 1},  {false, scrollImage, true, 0},
        {false, scrollImage, false, 0}, {true, scrollEnd, true, 508}, {true, scrollPage, false, 508},
        {true, scrollImage, true, 509}, {true, scrollEnd, true, 508}, {false, scrollEnd, true, 0},
    };
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("step " + std::to_string(step++));
        EXPECT_EQ(c.down ? area->PageDown(c.step) : area->PageUp(c.step), c.paged);
        EXPECT_EQ(area->GetIndexFirst(), c.first);
        // Comparing the UIDs as well as the index catches an index that moves while the pictures
        // stay. At 509 Slice supplies "" for position 512, so the fourth viewport has to be empty
        // too.
        EXPECT_EQ(ShownBy(area), Slice(ct.order[0], c.first, 4));
    }

    // A pinned viewport keeps its slice while the three others page on.
    area->GetViewportAt(1)->SetPin(true);
    // Position 1 is what the second viewport shows, since the last step of the table went back to
    // 0. The other three hold 0, 2 and 3, so the next page starts at 4 and its slices 4, 5 and 6
    // flow around the pinned viewport. With three viewports paging, the end is 512 - 3 = 509.
    const std::string pinned = ct.order[0][1];
    EXPECT_EQ(area->GetNormalViewportCount(), 3);
    EXPECT_TRUE(area->PageDown(scrollPage));
    EXPECT_EQ(ShownBy(area), (std::vector<std::string>{ct.order[0][4], pinned, ct.order[0][5], ct.order[0][6]}));
    EXPECT_TRUE(area->PageDown(scrollEnd));
    EXPECT_EQ(ShownBy(area), (std::vector<std::string>{ct.order[0][509], pinned, ct.order[0][510], ct.order[0][511]}));
}

// Ten slices are too few to fill every screen, so this covers partly filled areas: which viewports
// become empty, where the end lies, and how a 3 x 2 area counts its rows.
TEST_F(SeriesArea, GridsOverTenSlicesFillClearAndPageByRows) {
    const CGenerated& ct = Generated(10, 1);
    NewArea();
    CDStudy* study = Load(ct);
    const std::vector<std::string>& order = ct.order[0];

    CUISeriesArea* square = Grid(2, 2);
    square->DisplayStack(Stack(study, 0), 0);
    square->FillViewports(8);
    EXPECT_EQ(ShownBy(square), Slice(order, 8, 4)) << "8 and 9, the other two cleared";
    EXPECT_TRUE(square->PageDown(scrollEnd));
    // The end is the last position that fills all four viewports, 10 - 4 = 6, even though
    // FillViewports had already gone further, to 8. The image step after it gives 7, 8, 9 and one
    // empty viewport.
    EXPECT_EQ(square->GetIndexFirst(), 6);
    EXPECT_TRUE(square->PageDown(scrollImage));
    EXPECT_EQ(ShownBy(square), Slice(order, 7, 4));

    // A refused frame leaves every viewport as it was.
    CRefuseFrames refuse;
    // Registered with refuse still false and armed on the next line. The callback is a local
    // object, so it is unregistered again before it goes out of scope; the area would otherwise
    // hold a pointer to a dead object.
    m_area->RegisterCallback(&refuse);
    refuse.refuse = true;
    square->FillViewports(2);
    // Both the index and the pictures have to stay at 7. A refusal that came after the index had
    // moved would show up here as 2.
    EXPECT_EQ(square->GetIndexFirst(), 7);
    EXPECT_EQ(ShownBy(square), Slice(order, 7, 4));
    m_area->UnregisterCallback(&refuse);
    square->ClearArea(true);
    EXPECT_EQ(square->GetContextStack(), nullptr);

    // Six viewports from position 6 hold slices 6 to 9 and two blanks. A row is three images here,
    // so up gives 3 and down gives 6 again: a row step may end on a partly empty screen.
    CUISeriesArea* wide = Grid(3, 2);
    wide->DisplayStack(Stack(study, 0), 6);
    EXPECT_EQ(ShownBy(wide), Slice(order, 6, 6));
    EXPECT_TRUE(wide->PageUp(scrollRow));
    EXPECT_EQ(wide->GetIndexFirst(), 3);
    EXPECT_TRUE(wide->PageDown(scrollRow));
    EXPECT_EQ(wide->GetIndexFirst(), 6);
}

// Four of the stack's ten frames are on screen, so counting over the whole stack separates a
// command that reaches all frames from one that reaches the visible viewports.
TEST_F(SeriesArea, CommandsOverTheAreaReachEveryFrameOfItsStackAsOneStepKeptForNoUndo) {
    const CGenerated& ct = Generated(10, 1);
    NewArea();
    CDStudy* study = Load(ct);
    CCommandArea* area = Grid<CCommandArea>(2, 2);
    EXPECT_FALSE(area->ProcessSeriesAreaCommand(std::make_unique<CUIViewCmdInvert>(true))) << "no stack";
    area->DisplayStack(Stack(study, 0), 0);
    EXPECT_FALSE(area->ProcessSeriesAreaCommand(nullptr));
    // A reference into the area's stack, not a copy, so inverted() below sees the current state of
    // the frames. It holds as long as the area keeps this stack.
    const RGR<CVImageContext>& contexts = area->GetContextStack()->GetImageContexts();
    ASSERT_EQ(contexts.GetSize(), 10);
    const auto inverted = [&] {
        int count = 0;
        for (const ref_ptr<CVImageContext>& context : contexts) count += context->GetInverted() ? 1 : 0;
        return count;
    };

    // A refused frame (the seventh, not shown) takes back the six before it.
    EXPECT_FALSE(area->ProcessSeriesAreaCommand(std::make_unique<CInvertAllBut>(contexts[6])));
    // Six frames were inverted before the seventh refused. Zero shows that they were turned back,
    // so a failed command leaves no half-done stack.
    EXPECT_EQ(inverted(), 0);
    // All ten, shown or not, and nothing kept for undo.
    EXPECT_TRUE(area->ProcessSeriesAreaCommand(std::make_unique<CUIViewCmdInvert>(true)));
    EXPECT_EQ(inverted(), 10);
    // The area command went past the viewing area's command processor, both when it failed and
    // when it succeeded, so there is no entry that an undo could pick up.
    EXPECT_EQ(m_area->GetViewCmdProcessor()->GetTopCommand(), nullptr);
}

TEST_F(SeriesArea, TitlesNameTheSeriesWhenShownMarkTheActiveAreaAndLeaveRoomForTheFrame) {
    // The patient text is part of the folder name, "ct10x1TITLEPAT", so this series is generated
    // apart from the other 10 x 1 set. The title checked further down starts with it.
    const CGenerated& ct = Generated(10, 1, "TITLEPAT");
    // The counts' message comes from the language bundle beside the library.
    const std::filesystem::path lib =
        NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUISeriesAreaWnd::GetTitleFormat)).ToUtf8();
    CString error;
    auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8((lib.parent_path() / "PaneForge_en-us.lvlang").string()),
                                             &error);
    ASSERT_TRUE(bundle) << error.ToUtf8();
    NUi::AddResourceBundle(bundle);
    // Removes the bundle from the global chain on every way out, including the early return of a
    // failed ASSERT, so later tests do not see it. It is declared after the shared_ptr and
    // therefore destroyed first, while the bundle is still alive.
    struct CDropBundle {
        const NUi::CResourceBundle* bundle;
        ~CDropBundle() { NUi::RemoveResourceBundle(bundle); }
    } const drop{bundle.get()};
    // The viewports of an area's window fill the room its frame and title
    // leave; with a title it starts where the title ends.
    auto expectLayout = [](CUISeriesArea* area) {
        // The helper works in the client coordinates of the area's window. GetWindowRect gives
        // screen coordinates, so each rectangle is converted before it is joined or compared.
        CUISeriesAreaWnd* wnd = area->GetSeriesAreaWnd(0);
        CRect client, room, box;
        wnd->GetClientRect(&client);
        wnd->GetSeriesAreaRect(&room);
        for (int i = 0; i < area->GetViewportCount(); ++i) {
            CRect r;
            area->GetViewportAt(i)->GetWindowRect(&r);
            wnd->ScreenToClient(&r);
            // The first rectangle starts the box and the others widen it. Equality with the room
            // then means that the viewports together reach all four of its sides. It does not show
            // that there are no gaps between them.
            if (i == 0)
                box = r;
            else
                box.UnionRect(CRect(box), r);
        }
        EXPECT_EQ(box, room);
        EXPECT_EQ(room.left, client.left + 3);
        EXPECT_EQ(room.right, client.right - 3);
        EXPECT_EQ(room.bottom, client.bottom - 3);
        CSeriesAreaWndTitle* title = wnd->GetTitle();
        // A fatal check inside the lambda leaves just the lambda; the test itself goes on with its
        // next line.
        ASSERT_NE(title, nullptr) << "an area in a sub-area always has a title object";
        // The title object exists either way, and its window handle tells whether a title line is
        // shown. Without one the frame of 3 pixels also applies at the top.
        if (!title->m_hWnd) {
            EXPECT_EQ(room.top, client.top + 3);
            return;
        }
        CRect line;
        title->GetWindowRect(&line);
        wnd->ScreenToClient(&line);
        // The title line is inset by 3 at the sides but starts at the very top of the client area.
        // The viewports begin directly at its lower edge, with no further 3 pixels between.
        EXPECT_EQ(line, CRect(client.left + 3, client.top, client.right - 3, line.bottom));
        EXPECT_GT(line.Height(), 0);
        EXPECT_EQ(room.top, line.bottom);
    };

    // Nothing stored: no title line, and both defaults written back.
    NewArea();
    // Both tags are removed so that the values read back below must come from the code under test
    // and not from an earlier run on the same key.
    m_desk->GetKeyUser().DeleteTag(L"ShowSeriesTitle");
    m_desk->GetKeyUser().DeleteTag(L"SeriesTitleFormat");
    // Load is bypassed here because a title asks the study for its patient. The study is therefore
    // handed to a CDPatient, which the fixture keeps, and the study list is set by hand.
    m_patient = std::make_unique<CDPatient>();
    m_patient->AddStudy(NTest::LoadGenerated(ct));
    CDStudy* study = m_patient->GetStudy(0);
    RG<CDStudy*> list;
    list.Add(study);
    ASSERT_TRUE(m_area->SetStudyList(list));
    CUISeriesArea* plain = Grid(2, 2);
    plain->DisplayStack(Stack(study, 0), 0);
    ASSERT_EQ(plain->GetSeriesAreaWndCount(), 1);
    EXPECT_EQ(plain->GetSeriesAreaWnd(0)->GetTitle()->m_hWnd, nullptr);
    expectLayout(plain);
    // Begins as true, the opposite of the expected default, so that a read which leaves the
    // variable alone cannot pass for a stored false.
    bool shown = true;
    CString format;
    EXPECT_TRUE(m_desk->GetKeyUser().GetTagBool(&shown, L"ShowSeriesTitle"));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(m_desk->GetKeyUser().GetTagCString(&format, L"SeriesTitleFormat"));
    // The default format names DICOM attributes by their eight hex digits between @ signs:
    // Patient's Name (0010,0010), Study Date (0008,0020) and Study Time (0008,0030).
    EXPECT_EQ(format, CString(L"@00100010@ @00080020@ @00080030@ "));

    // Shown: the patient ID the files were made with, then the counts.
    m_desk->GetKeyUser().SetTagBool(L"ShowSeriesTitle", true);
    // Changed before the second area is made. The title window is there from the creation of an
    // area, so the first area, made while the setting was off, stays without one even now.
    m_desk->GetKeyUser().SetTagCString(L"SeriesTitleFormat", L"@00100020@ ");
    CUISeriesArea* titled = Grid(3, 1);
    CSeriesAreaWndTitle* title = titled->GetSeriesAreaWnd(0)->GetTitle();
    ASSERT_NE(title->m_hWnd, nullptr);
    EXPECT_EQ(title->GetTitle(), CString());
    titled->DisplayStack(Stack(study, 0), 2);
    // The counts are those of the series. Three viewports starting at position 2 are on screen,
    // and the title still says 10 of 10.
    EXPECT_EQ(title->GetTitle().ToUtf8(), "TITLEPAT (10 of 10 images)");
    expectLayout(titled);
    EXPECT_EQ(plain->GetSeriesAreaWnd(0)->GetTitle()->GetTitle(), CString()) << "a window without a title line keeps none";

    // One active title per sub-area; an area whose stack goes loses its title
    // when another one shows a stack.
    titled->GetViewportAt(0)->Activate(true);
    // Activating a viewport marks the title object of its area, even where no title line is shown;
    // the plain area's title takes the mark over below in the same way.
    EXPECT_TRUE(title->IsActive());
    EXPECT_FALSE(plain->GetSeriesAreaWnd(0)->GetTitle()->IsActive());
    plain->GetViewportAt(0)->Activate(true);
    EXPECT_FALSE(title->IsActive());
    EXPECT_TRUE(plain->GetSeriesAreaWnd(0)->GetTitle()->IsActive());
    titled->ClearArea(true);
    plain->DisplayStack(Stack(study, 0), 0);
    EXPECT_EQ(title->GetTitle(), CString());
}

// ---- paging between stacks --------------------------------------------------------------

TEST_F(StackPaging, PagingPastTheEndOfAStackFollowsTheSettings) {
    // Four series of ten slices on a 2 x 2 area: the last full screen of a series starts at 10 - 4
    // = 6, the number that stands for "last page" in the table.
    const CGenerated& four = Generated(10, 4);
    // The result alone does not tell whether something moved. Within a series, paging at the end
    // stays put and still returns true, while at the last stack without wrapping it also stays and
    // returns false. That is why nextStack and first are checked in every case.
    struct Case {
        const char* name;
        std::vector<std::pair<const wchar_t*, bool>> settings;
        int stack;     // the series the area shows, from its end
        bool down;
        bool result;
        int nextStack;
        int first;
    } const cases[] = {
        {"within series: stays and succeeds", {{L"PageUpDownWithinSeries", true}}, 3, true, true, 3, 6},
        {"last stack without wrapping", {}, 3, true, false, 3, 6},
        {"last stack with wrapping", {{L"PageUpDownAllowWrapping", true}}, 3, true, true, 0, 0},
        {"older name of within series", {{L"ScrollingBehaviorOld", true}}, 3, true, true, 3, 6},
        {"into the next stack from its start", {}, 1, true, true, 2, 0},
        {"up into the previous stack's last page", {}, 1, false, true, 0, 6},
    };
    NewArea();
    CDStudy* study = Load(four);
    m_area->ApplyHangingProtocol(Layout({Area(1, 2, 2)}).get(), nullptr);
    CUISeriesArea* area = HungArea(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are read again from the desktop's key.
        CGKey& key = m_desk->GetKeyUser();
        // All five tags are cleared for each case because one desktop serves the whole table; a
        // setting of the case before would otherwise still apply. The cached settings have to be
        // reset after the tags are written, not before.
        for (const wchar_t* name : {L"PageUpDownWithinSeries", L"PageUpDownWithinStudy", L"PageUpDownAllowWrapping",
                                    L"PageUpDownWholeViewingArea", L"ScrollingBehaviorOld"})
            key.DeleteTag(name);
        for (const auto& [name, value] : c.settings) key.SetTagBool(name, value);
        CUIViewingArea::ResetPagingSettingsForTesting();
        // Puts the area at the edge that the case pages across: the last full page for down, the
        // first for up. The very next page step then has to leave the stack or be refused.
        area->DisplayStack(Stack(study, c.stack), c.down ? 6 : 0);
        ASSERT_TRUE(area->GetViewportAt(0)->GetImageContext());
        // The viewing area pages from what is active, so the area has to hold the active viewport
        // after its stack was changed.
        area->GetViewportAt(0)->Activate(true);
        // The first argument of PageUpDown means up, so the table's down flag is negated.
        EXPECT_EQ(m_area->PageUpDown(!c.down, scrollPage), c.result);
        EXPECT_EQ(ShownBy(area), Slice(four.order[static_cast<std::size_t>(c.nextStack)], c.first, 4));
        // Checked after every case, above all after the one that stores this tag: the older name
        // has been taken out of the key by then, while its effect, staying within the series, was
        // seen in the result above.
        EXPECT_FALSE(m_desk->GetKeyUser().ExistsTag(L"ScrollingBehaviorOld"));
    }
}

// Follows one page step at its different reaches: the whole screen by stacks, the active area
// alone, and several areas at once. The screens build on each other, since a newly hung layout
// starts from the image that was active before.
TEST_F(StackPaging, OneStepReachesTheOtherAreasAndWholeScreensMoveByStacks) {
    const CGenerated& four = Generated(10, 4);
    // The whole viewing area by a page of stacks: three single-viewport areas.
    NewArea({{L"PageUpDownWholeViewingArea", true}});
    CDStudy* study = Load(four);
    m_area->ApplyHangingProtocol(Layout({Area(1, 1, 1), Area(2, 1, 1), Area(3, 1, 1)}).get(), nullptr);
    EXPECT_EQ(Hung({&four}), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));
    // With one viewport in every area a page moves the screen by as many stacks as there are
    // areas. From stacks 0, 1, 2 it goes to 3, and the two areas left over become empty. Paging up
    // returns to the full first screen.
    m_area->Scroll(scrollPage, false);
    EXPECT_EQ(Hung({&four}), (std::vector<std::pair<int, int>>{{3, 0}, {-1, -1}, {-1, -1}}));
    EXPECT_FALSE(m_area->PageUpDownViewingArea(false)) << "no stack after the last";
    m_area->Scroll(scrollPage, true);
    EXPECT_EQ(Hung({&four}), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));

    // The last two stacks on screen: a page of stacks down is refused.
    m_area->ApplyHangingProtocol(Layout({Area(1, 1, 1), Area(2, 1, 1)}).get(), nullptr);
    HungArea(0)->DisplayStack(Stack(study, 2), 0);
    HungArea(1)->DisplayStack(Stack(study, 3), 0);
    EXPECT_FALSE(m_area->PageUpDownViewingArea(false));
    // Unchanged after the refusal. Stack 3 is the last and is already visible, so no stack remains
    // for a further screen.
    EXPECT_EQ(Hung({&four}), (std::vector<std::pair<int, int>>{{2, 0}, {3, 0}}));

    // Two viewports in one area: a page pages that area, not the screen.
    m_area->ApplyHangingProtocol(Layout({Area(1, 2, 1), Area(2, 1, 1)}).get(), nullptr);
    HungArea(0)->DisplayStack(Stack(study, 0), 0);
    HungArea(1)->DisplayStack(Stack(study, 1), 0);
    HungArea(0)->GetViewportAt(0)->Activate(true);
    m_area->Scroll(scrollPage, false);
    // The first area has two viewports and moves from slice 0 to slice 2 in its own series. The
    // second keeps series 1, which shows that the step did not count as a move of the whole
    // screen, although that setting is still on.
    EXPECT_EQ(Hung({&four}), (std::vector<std::pair<int, int>>{{0, 2}, {1, 0}}));

    // Scope All (as while Shift is held): one page down pages all three areas.
    // (The first area goes on from the active image of the screen before.)
    m_area->ApplyHangingProtocol(Layout({Area(1, 2, 1), Area(2, 2, 1), Area(3, 2, 1)}).get(), nullptr);
    EXPECT_EQ(Hung({&four}), (std::vector<std::pair<int, int>>{{0, 2}, {1, 0}, {2, 0}}));
    // Both arguments are set to all, which lets a page in the middle area move its neighbours too.
    // Every area advances by its own two viewports: 2 to 4, 0 to 2 and 0 to 2.
    m_area->SetScope(SCOPE_ALL, SCOPE_ALL);
    HungArea(1)->GetViewportAt(0)->Activate(true);
    EXPECT_TRUE(m_area->PageUpDown(false, scrollPage));
    EXPECT_EQ(Hung({&four}), (std::vector<std::pair<int, int>>{{0, 4}, {1, 2}, {2, 2}}));
    // With the first argument narrowed to one series, the same call moves just the active middle
    // area, from 2 to 4.
    m_area->SetScope(SCOPE_ONE_SERIES, SCOPE_ALL);
    EXPECT_TRUE(m_area->PageUpDown(false, scrollPage));
    EXPECT_EQ(Hung({&four}), (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 2}}));
}

// The only stack must not be returned as its own neighbour, even with wrapping on. Both directions
// are tried with wrapping passed as on and as off.
TEST_F(StackPaging, OneStudyOfOneSeriesHasNoAdjacentStackWhateverTheSettings) {
    const CGenerated& ten = Generated(10, 1);
    NewArea({{L"PageUpDownAllowWrapping", true}});
    CDStudy* study = Load(ten);
    for (bool up : {false, true})
        for (bool wrap : {false, true}) EXPECT_FALSE(m_area->GetAdjacentStack(up, Stack(study, 0), wrap));
}

// The stacks form one sequence in the order the studies were loaded: numbers 0 to 3 of the first
// study, then the single one of the second. The within-study setting cuts that sequence at the
// border between the two.
TEST_F(StackPaging, TheOrderOfStacksRunsAcrossStudiesUnlessKeptWithinOne) {
    const CGenerated& four = Generated(10, 4);
    const CGenerated& ten = Generated(10, 1);
    NewArea();
    CDStudy* first = Load(four);
    CDStudy* second = Load(ten);
    const ref_ptr<CUIContextStack> last = Stack(first, 3);
    const ref_ptr<CUIContextStack> only = Stack(second, 0);
    EXPECT_EQ(m_area->GetAdjacentStack(false, last, false), only);
    EXPECT_EQ(m_area->GetAdjacentStack(true, only, false), last);
    // A copy of a stack stands at its original's place.
    CCopyHolder holder;
    // Checked in again while holder still exists. The copy is a different object from the
    // original, so finding its neighbour cannot rest on comparing the stack pointers alone.
    const ref_ptr<CUIContextStack> copy = last->Checkout(&holder, true);
    EXPECT_EQ(m_area->GetAdjacentStack(false, copy, false), only);
    copy->Checkin(&holder);

    m_desk->GetKeyUser().SetTagBool(L"PageUpDownWithinStudy", true);
    CUIViewingArea::ResetPagingSettingsForTesting();
    EXPECT_FALSE(m_area->GetAdjacentStack(false, last, false));
    EXPECT_FALSE(m_area->GetAdjacentStack(true, only, false));
    // Shows that the setting only closes the border between studies: inside the first study stack
    // 3 still has stack 2 before it.
    EXPECT_EQ(m_area->GetAdjacentStack(true, last, false), Stack(first, 2));
}

// ---- hanging protocols --------------------------------------------------------------------

TEST_F(HangingProtocol, ProtocolsHangTheStacksInStudyOrderFromWhatWasActive) {
    const CGenerated& three = Generated(10, 3);
    // Left open after "generated " so that each case adds its number and the closing quote and
    // bracket. Adding 2 gives a test for "generated 2" in the attribute (0008,103E), Series
    // Description, which is the second series and therefore position 1 in the expected results.
    const std::wstring criteria = L"HangCriteria(0x8103E,IsEqualTo,\"generated ";
    using CHung = std::vector<std::pair<int, int>>;
    // Expected values are pairs as Hung returns them. An active series keeps its slice: {1, 4}
    // stays at slice 4 in the first area, the walk goes on with series 2, and series 0 is not
    // hung. Areas with criteria take their series out of the walk, so with the third series
    // claimed by the first area the second area gets series 0.
    struct Case {
        const char* name;
        // The screen before: one entry per series area, the stack it shows
        // and from where; the last one is active.
        std::vector<std::pair<int, int>> before;
        std::vector<std::wstring> areas;
        CHung hung;
        int logged; // 11500 lines
    } const cases[] = {
        {"empty screen, four areas, three series", {}, {Area(1, 1, 1), Area(2, 1, 1), Area(3, 1, 1), Area(4, 1, 1)},
         {{0, 0}, {1, 0}, {2, 0}, {-1, -1}}, 0},
        {"the second series was active: the walk starts there", {{1, 4}},
         {Area(1, 1, 1), Area(2, 1, 1), Area(3, 1, 1), Area(4, 1, 1)}, {{1, 4}, {2, 0}, {-1, -1}, {-1, -1}}, 0},
        {"the active third series goes to the last area served", {{0, 0}, {2, 3}}, {Area(1, 1, 1)}, {{2, 3}}, 0},
        {"criteria take their series from the others", {}, {Area(1, 1, 1), Area(2, 1, 1, criteria + L"2\")")},
         {{0, 0}, {1, 0}}, 0},
        {"criteria first", {}, {Area(1, 1, 1, criteria + L"3\")"), Area(2, 1, 1)}, {{2, 0}, {0, 0}}, 0},
        {"criteria that nothing meets", {}, {Area(1, 1, 1, criteria + L"9\")"), Area(2, 1, 1)},
         {{-1, -1}, {0, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a desktop of its own, so no active image or stack carries over. The order
        // matters: close the desktop, then drop the studies it was showing, then build the next
        // one.
        if (m_desk) m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        m_studies.clear();
        NewArea();
        CDStudy* study = Load(three);
        if (!c.before.empty()) {
            std::vector<std::wstring> areas;
            for (std::size_t i = 0; i < c.before.size(); ++i) areas.push_back(Area(static_cast<int>(i) + 1, 1, 1));
            ASSERT_TRUE(m_area->ApplyHangingProtocol(Layout(areas).get(), nullptr));
            for (std::size_t i = 0; i < c.before.size(); ++i)
                HungArea(static_cast<int>(i))->DisplayStack(Stack(study, c.before[i].first), c.before[i].second);
            // Activated last, after all stacks are placed, so that the final entry of the table's
            // list is the one the new protocol starts from.
            HungArea(static_cast<int>(c.before.size()) - 1)->GetViewportAt(0)->Activate(true);
        }
        NTest::CTempDir dir;
        // Started after the earlier screen has been hung, so just the lines of the protocol under
        // test are counted. The directory is declared first and thus outlives the log file in it.
        NTest::CLogCapture log(dir / "log.txt");
        ASSERT_TRUE(m_area->ApplyHangingProtocol(Layout(c.areas).get(), nullptr));
        EXPECT_EQ(Hung({&three}), c.hung);
        EXPECT_EQ(static_cast<int>(log.Logged(11500).size()), c.logged);
        if (!c.before.empty()) {
            EXPECT_TRUE(HungArea(0)->GetViewportAt(0)->IsActive()) << "the remembered image is active again";
        }
    }
}

// Numbers continue across studies: the first study in each pair has two series, so {2, 0} is the
// first series of the second study. At Patients and at Studies one stack of each study waits to be
// hung; at Series every stack does, and the fifth of a and c finds no area.
TEST_F(HangingProtocol, DisplaySeriesLevelAndPatientsDecideWhichStacksArePending) {
    const CGenerated& a = Generated(10, 2);
    const CGenerated& b = Generated(10, 2, "Other^Patient");
    const CGenerated& c = Generated(10, 3);
    struct Case {
        const char* name;
        const wchar_t* level;
        std::vector<const CGenerated*> studies;
        std::vector<std::pair<int, int>> hung;
    } const cases[] = {
        {"one patient at Patients: one stack per study", L"Patients", {&a, &c}, {{0, 0}, {2, 0}, {-1, -1}, {-1, -1}}},
        {"one patient at Series: every stack", L"Series", {&a, &c}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"one patient at Studies: one stack per study", L"Studies", {&a, &c}, {{0, 0}, {2, 0}, {-1, -1}, {-1, -1}}},
        {"two patients at Patients: each study's first", L"Patients", {&a, &b}, {{0, 0}, {2, 0}, {-1, -1}, {-1, -1}}},
        {"two patients at Series: every stack", L"Series", {&a, &b}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (m_desk) m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        m_studies.clear();
        // Built by hand and not through NewArea, because the level has to be in the desktop's key
        // before the area is created.
        m_desk = NewRoot(DeskKey(L"1"));
        m_desk->GetKeyUser().SetTagCString(L"DisplaySeriesLevel", k.level);
        m_area = new CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        // Each Load sets the study list again, so the area sees one study first and then both. The
        // protocol is applied once all are in.
        for (const CGenerated* study : k.studies) Load(*study);
        ASSERT_TRUE(m_area->ApplyHangingProtocol(
            Layout({Area(1, 1, 1), Area(2, 1, 1), Area(3, 1, 1), Area(4, 1, 1)}).get(), nullptr));
        EXPECT_EQ(Hung(k.studies), k.hung);
    }
}

TEST_F(HangingProtocol, KeyImageModeRefusalsAndTheDefaultProtocol) {
    const CGenerated& three = Generated(10, 3);
    NewArea();
    CDStudy* study = Load(three);
    CStudyInfo& info = m_area->GetViewingMgr()->GetStudyInfo(*study);

    CDImage* image = Stack(study, 1)->GetImageContexts()[2]->GetImage();

    // Key images only with a key image: switched on and the key-image stack hung.
    ASSERT_NE(info.GetActiveKeyNote(), nullptr);
    // The frame number -1 stands for the whole image. The key image comes from the second series,
    // so its appearance in the first area cannot be mistaken for the ordinary start at series 0.
    info.AddKeyFrame(info.GetActiveKeyNote(), image, -1);
    ASSERT_TRUE(
        m_area->ApplyHangingProtocol(Layout({Area(1, 1, 1), Area(2, 1, 1)}, L"KeyImagesOnly").get(), nullptr));
    EXPECT_TRUE(info.IsKeyImagesOnly());
    EXPECT_EQ(ShownBy(HungArea(0)), (std::vector<std::string>{three.order[1][2]}));
    // The single key-image stack fills one area. The second stays empty, with no ordinary series
    // put in its place.
    EXPECT_EQ(ShownBy(HungArea(1)), (std::vector<std::string>{""}));

    // Asked while no study has key images: switched off.
    info.RemoveKeyFrame(info.GetActiveKeyNote(), image, -1);
    ASSERT_TRUE(m_area->ApplyHangingProtocol(Layout({Area(1, 1, 1), Area(2, 1, 1)}, L"KeyImagesOnly").get(),
                                             nullptr));
    EXPECT_FALSE(info.IsKeyImagesOnly());

    // A callback that refuses leaves the screen as it was.
    class CRefuse : public CUIViewingArea::CCallback {
        // Private here, yet it is still called, since the viewing area goes through the base
        // class.
        bool OnApplyHangingProtocol(const CVLayout*) override { return false; }
    } refuse;
    m_area->RegisterCallback(&refuse);
    EXPECT_FALSE(m_area->ApplyHangingProtocol(Layout({Area(1, 1, 1)}).get(), nullptr));
    // The refused layout has one area and the current one has two, so the count tells which of
    // them is on screen.
    EXPECT_EQ(m_area->GetViewingSubArea(0)->GetAreaChildCount(), 2);
    m_area->UnregisterCallback(&refuse);

    // No protocol manager: the one automated protocol is made up.
    const RGR<CVLayout>& automated = m_area->GetAutomatedHangingProtocols();
    ASSERT_EQ(automated.GetSize(), 1);
    EXPECT_EQ(automated[0]->GetName(), CString(L"generated by default"));

    // The layout menu's commands: a position in the automated list (from
    // 19785) or in the manager's defaults (from 19885); outside a list the
    // command is taken and nothing changes.
    ASSERT_TRUE(m_area->ApplyHangingProtocol(Layout({Area(1, 1, 1)}).get(), nullptr));
    // Reads the layout anew at each call, which lets the loop below see whether a command replaced
    // it.
    const auto name = [&] { return m_area->GetHPViewingSubArea()->GetLayout()->GetName().ToUtf8(); };
    // The automated list has one entry, so 19786 asks for position 1 and finds none, and without a
    // protocol manager 19885 finds none either; both are still taken. 19985 is not handled at all.
    // The one command that changes the layout, 19785, comes last, because the others expect the
    // name "test" to be still there.
    const struct {
        UINT id;
        BOOL handled;
        const char* layout;
    } commands[] = {
        {19786, TRUE, "test"}, {19885, TRUE, "test"}, {19985, FALSE, "test"}, {19785, TRUE, "generated by default"},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(m_area->OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr), c.handled);
        EXPECT_EQ(name(), c.layout);
    }
}

// ---- orientation ------------------------------------------------------------------------

TEST_F(HangingOrientation, OrientationTextsAreReachedExactlyWhereNumpyPutsTheLetters) {
    const std::vector<std::string> files = {"98892001/CT5N/2062", "98892001/CT2N/6293", "98892001/CT2N/6924",
                                            "98892003/MR700/4467"};
    const std::string base = NTest::kPydicomTestFiles + "dicomdirtests/";
    // The peer script runs inside the test data folder, so that the relative names work as
    // arguments. The names are joined to the command without quotes and so must not contain
    // blanks.
    std::string command = std::string("cd '") + base + "' && " + LV_PYDICOM_PYTHON + " " + LV_ORIENTATION_PEER;
    for (const std::string& file : files) command += " " + file;
    std::string out;
    ASSERT_EQ(NTest::Run(command + " 2>&1", &out), 0) << out;
    const std::vector<std::string> lines = NTest::NonEmptyLines(out);
    // Fatal because the loop pairs files and lines by position. Error output is mixed into the
    // same text, and an additional line would shift the pairs.
    ASSERT_EQ(lines.size(), files.size()) << out;

    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    std::size_t unreachable = 0;
    const std::string letters = "LRAPHF";
    for (std::size_t f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(files[f]);
        // Drops the first word of the line and puts a blank at both ends. Every text can then be
        // searched with blanks around it, and a match is a whole entry, the first and the last
        // included.
        const std::string reachable = " " + lines[f].substr(lines[f].find(' ') + 1) + " ";
        std::unique_ptr<CDStudy> study = NTest::FileStudy("dicomdirtests/" + files[f]);
        CDImage* image = NTest::FirstImage(study.get());
        ref_ptr<CVImageContext> context(new CVImageContext(image, 0, static_cast<IVContextLoader*>(nullptr)));
        CPatientOrientation geometry;
        ASSERT_TRUE(geometry.Init(image));
        int reached = 0;
        // All 36 pairs of letters are tried, also impossible ones such as the same letter twice,
        // so the refusals are tested as thoroughly as the successes.
        for (char right : letters)
            for (char bottom : letters) {
                const std::string text = std::string(1, right) + "\\" + bottom;
                SCOPED_TRACE(text);
                // Back to the default before each text. The turn from the previous text would
                // otherwise remain, and "left unchanged" could not be checked against a default
                // CVOrient.
                context->SetOrient(CVOrient());
                NUIHanging::ApplyOrientation(context.get(), CString::FromUtf8(text));
                const CVOrient shown = context->GetOrient();
                const bool expected = reachable.find(" " + text + " ") != std::string::npos;
                if (!expected) {
                    ++unreachable;
                    EXPECT_EQ(shown, CVOrient()) << "left unchanged";
                    continue;
                }
                ++reached;
                // Only the first letter is compared, since the label of an oblique slice can carry
                // further letters for its smaller components.
                EXPECT_EQ(geometry.GetPatOrient(NVAnnotViewport::EDGE_RIGHT, shown).Left(1).ToUtf8(),
                          std::string(1, right));
                EXPECT_EQ(geometry.GetPatOrient(NVAnnotViewport::EDGE_BOTTOM, shown).Left(1).ToUtf8(),
                          std::string(1, bottom));
            }
        // An image can be shown in eight ways, four quarter turns each with and without mirroring,
        // and each gives a different pair of edges.
        EXPECT_EQ(reached, 8);
    }
    // One log line for every text that could not be reached. With 8 of 36 reached in each of the
    // four files that makes 4 x 28 = 112.
    EXPECT_EQ(log.Logged(11494).size(), unreachable);
}

// ---- layout changes --------------------------------------------------------------------

TEST_F(LayoutChange, TheViewportsLayoutCommandsRearrangeTheScreenOrSplitTheirArea) {
    const CGenerated& three = Generated(10, 3);
    NewArea();
    Load(three);
    ASSERT_TRUE(m_area->ApplyHangingProtocol(Layout({Area(1, 1, 1), Area(2, 1, 1)}).get(), nullptr));
    CUIViewingSubArea* sub = m_area->GetViewingSubArea(0);
    // Sends the command to the first viewport of the given area and returns the name and area
    // count afterwards. The area is looked up at every call because an accepted command may
    // replace the areas.
    const auto command = [&](int area, UINT id) {
        HungArea(area)->GetViewportAt(0)->SendMessage(WM_COMMAND, id, 0);
        return std::make_pair(sub->GetLayout()->GetName().ToUtf8(), sub->GetAreaChildCount());
    };
    using Result = std::pair<std::string, int>;
    // One column is fewer than the group's two monitors: refused.
    EXPECT_EQ(command(1, 10600), Result("test", 2));
    // Every accepted change adds a star to the name, while the refusal before it added none. The
    // expected names therefore depend on the order of these calls.
    EXPECT_EQ(command(1, 10603), Result("test*", 4)) << "2 x 2";
    EXPECT_EQ(command(0, 10605), Result("test**", 8)) << "4 x 2";
    // The viewport's own area (the second) split 3 x 2; the others kept.
    EXPECT_EQ(command(1, 10613), Result("test***", 8));
    EXPECT_EQ(HungArea(1)->GetViewportCount(), 6);
    // The split area keeps its series and fills the new viewports from the first slice on: 3 x 2
    // gives slices 0 to 5 of the second series.
    EXPECT_EQ(ShownBy(HungArea(1)), Slice(three.order[1], 0, 6));
    EXPECT_EQ(HungArea(0)->GetViewportCount(), 1);
    EXPECT_EQ(command(2, 10620), Result("test****", 8)) << "8 x 3";
    // Splitting changes the viewports of one area, 8 x 3 = 24, and leaves the number of areas at
    // 8.
    EXPECT_EQ(HungArea(2)->GetViewportCount(), 24);
}

// One screen goes through all the steps, so each starts from the result of the last: first 2 x 2
// areas, then one of them split, then another replaced by a plug-in.
TEST_F(LayoutChange, LayoutChangesWorkOnACopyAndPlugInsReplaceTheActiveArea) {
    const CGenerated& three = Generated(10, 3);
    NewArea();
    CDStudy* study = Load(three);
    // Held here so that it can be inspected after the change; the checks on its name and its area
    // count show that the edit went into a copy.
    const auto protocol = Layout({Area(1, 1, 1), Area(2, 1, 1)});
    ASSERT_TRUE(m_area->ApplyHangingProtocol(protocol.get(), nullptr));
    CUIViewingSubArea* sub = m_area->GetViewingSubArea(0);

    // The whole screen as 2 x 2 areas: a copy named with a star, hung again.
    ASSERT_TRUE(m_area->ChangeLayout(CSize(2, 2), true, 0));
    EXPECT_EQ(sub->GetLayout()->GetName(), CString(L"test*"));
    EXPECT_EQ(protocol->GetName(), CString(L"test"));
    RG<const CVSeriesAreaDef*> registered;
    static_cast<const CVLayoutDef&>(protocol->GetLayoutDef()).GetSeriesAreaDef(&registered);
    EXPECT_EQ(registered.GetSize(), 2) << "the registered protocol is unchanged";
    ASSERT_EQ(sub->GetAreaChildCount(), 4);
    // Three series on four areas leave the last one empty. The third area, with series 2, is the
    // one that the plug-in part uses.
    EXPECT_EQ(Hung({&three}), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {-1, -1}}));

    // The second area split into three viewports side by side.
    ASSERT_TRUE(m_area->ChangeLayout(CSize(3, 1), false, 1));
    EXPECT_EQ(sub->GetLayout()->GetName(), CString(L"test**"));
    ASSERT_EQ(sub->GetAreaChildCount(), 4);
    EXPECT_EQ(HungArea(1)->GetViewportCount(), 3);
    EXPECT_EQ(ShownBy(HungArea(1)), Slice(three.order[1], 0, 3));

    // A plug-in takes the active area's place and shows its stack from the start.
    HungArea(2)->FillViewports(5);
    // SelectPlugin is given only a name, so the area to be replaced is determined by what is
    // active. The area was moved to slice 5 just before, which makes the start from slice 0 below
    // a visible change.
    HungArea(2)->GetViewportAt(0)->Activate(true);
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    m_area->SelectPlugin(L"Plug");
    EXPECT_NE(dynamic_cast<CPlugArea*>(HungArea(2)), nullptr);
    EXPECT_EQ(ShownBy(HungArea(2)), Slice(three.order[2], 0, 1));
    // The new area has to be active in its turn, as the second SelectPlugin call relies on that to
    // replace the same place.
    EXPECT_TRUE(HungArea(2)->IsActive());
    // An unknown kind: a normal area without a stack, and the log says so.
    m_area->SelectPlugin(L"Unknown");
    EXPECT_EQ(dynamic_cast<CPlugArea*>(HungArea(2)), nullptr);
    EXPECT_EQ(HungArea(2)->GetContextStack(), nullptr);
    // Two lines for one failure: first that the kind could not be made, then that a normal area
    // took its place. The exact lists also show that the successful "Plug" call logged neither.
    EXPECT_EQ(log.Logged(11506), (std::vector<std::string>{"Error instantiating new series area: Unknown"}));
    EXPECT_EQ(log.Logged(11508), (std::vector<std::string>{"Series area: Unknown replaced with normal Series Area"}));
    (void)study;
}

// ---- key images ------------------------------------------------------------------------

TEST_F(KeyImageMarking, MarksOnATitledNoteGoIntoANewNoteThatDciodvfyAndDsrdumpAccept) {
    const CGenerated& three = Generated(10, 3);
    // The prototype titles each study's first note "For Teaching"; the rest
    // of the application data (the IOD definitions) is the real one.
    NTest::CTempDir appData;
    const std::string real = NGUserInfo::GetApplicationDataURL().ToUtf8();
    // Links every entry of the real data and then removes the link to the prototype. Without that
    // removal the WriteFile below would write through the link into the real file. The * stands
    // outside the quotes so that the shell expands it.
    ASSERT_EQ(NTest::Run("ln -s '" + real + "'/* '" + appData.Path() + "'/ && rm -f '" + appData.Path() +
                         "/KeyNotePrototype.xml'"),
              0);
    NTest::WriteFile(appData / "KeyNotePrototype.xml", NTest::ReadFile(LV_KEYNOTE_PROTOTYPE));
    // The redirection covers creating the area and loading the study, during which the study's
    // first note gets its title from the prototype. It is ended right after, so the rest of the
    // test runs on the usual setting.
    NGUserInfo::SetApplicationDataURL(CString::FromUtf8(appData.Path()));
    NewArea();
    CDStudy* study = Load(three);
    NGUserInfo::SetApplicationDataURL(CString());
    CUIViewingMgr* manager = m_area->GetViewingMgr();
    CStudyInfo& info = manager->GetStudyInfo(*study);
    CDKeyNote* titled = info.GetActiveKeyNote();
    ASSERT_NE(titled, nullptr);
    ASSERT_EQ(titled->GetLabel().m_codeMeaning, CString(L"For Teaching"));
    int titledNumber = 0;
    titled->GetValue(NDcm::tagInstanceNumber, &titledNumber);
    // One image from each series, at different positions. The note saved later therefore has to
    // refer to images of more than one series.
    CDImage* a = Stack(study, 0)->GetImageContexts()[1]->GetImage();
    CDImage* b = Stack(study, 1)->GetImageContexts()[4]->GetImage();
    CDImage* c = Stack(study, 2)->GetImageContexts()[9]->GetImage();

    EXPECT_FALSE(m_area->ToggleKeyFrame(a, 0)) << "marking is not allowed yet";
    manager->AllowMarkImages(true);
    ASSERT_TRUE(m_area->ToggleKeyFrame(a, 0));
    // Marking an image while a titled note is active makes a second note and activates it. The
    // checks that follow tie the two together: same series, and an instance number one higher.
    CDKeyNote* note = info.GetActiveKeyNote();
    ASSERT_NE(note, titled);
    EXPECT_EQ(study->GetKeyNoteCount(), 2);
    // 113000 is DICOM's code for "Of Interest".
    EXPECT_EQ(note->GetLabel().m_codeValue, CString(L"113000")) << "the untitled note's default title";
    EXPECT_TRUE(titled->IsEmpty()) << "the titled note is never changed";
    EXPECT_EQ(note->GetUID(NDcm::tagSeriesInstanceUID), titled->GetUID(NDcm::tagSeriesInstanceUID));
    int number = 0;
    note->GetValue(NDcm::tagInstanceNumber, &number);
    EXPECT_EQ(number, titledNumber + 1);
    // Frame 0 of a single-frame image is the whole image.
    EXPECT_TRUE(note->IsFrameReferenced(a, -1));
    ASSERT_TRUE(m_area->ToggleKeyFrame(b, 0));
    ASSERT_TRUE(m_area->ToggleKeyFrame(c, 0));
    // The second toggle of this image takes its mark away again. The note now holds b and c, which
    // is what the saved file and its dump are checked for.
    ASSERT_TRUE(m_area->ToggleKeyFrame(a, 0));
    EXPECT_EQ(info.GetActiveKeyNote(), note) << "later marks go into the untitled note";
    EXPECT_EQ(study->GetKeyNoteCount(), 2);

    NTest::CTempDir dir;
    const std::string path = dir / "note.dcm";
    // The UID is DICOM's Explicit VR Little Endian transfer syntax. The file is then read by two
    // outside programs, so the check does not depend on the code that wrote it.
    ASSERT_TRUE(note->Save(CString::FromUtf8(path), CGUID(CString(L"1.2.840.10008.1.2.1"))));
    EXPECT_EQ(NTest::Dciodvfy(path, "-new").ErrorText(), "");
    std::string dump;
    ASSERT_EQ(NTest::Run("dsrdump -q +Pc +Pu '" + path + "' 2>&1", &dump), 0) << dump;
    auto listed = [&](CDImage* image) {
        return dump.find(image->GetInstanceUID().ToString().ToUtf8()) != std::string::npos;
    };
    EXPECT_TRUE(listed(b)) << dump;
    EXPECT_TRUE(listed(c)) << dump;
    EXPECT_FALSE(listed(a)) << dump;
    // The search starts again one character after each hit, so every "IMAGE:" is counted once.
    // Exactly two rules out a third or repeated reference, which looking for the UIDs alone would
    // not notice.
    int images = 0;
    for (std::string::size_type at = dump.find("IMAGE:"); at != std::string::npos; at = dump.find("IMAGE:", at + 1))
        ++images;
    EXPECT_EQ(images, 2) << dump;

    // The key-image view command toggles the frame, and its undo toggles it back.
    CUIViewCmdKeyImage mark(m_area, a, 0);
    ASSERT_TRUE(mark.Execute());
    EXPECT_TRUE(note->IsFrameReferenced(a, -1));
    ASSERT_TRUE(mark.Undo());
    EXPECT_FALSE(note->IsFrameReferenced(a, -1));
    // Without a viewing area or without an image the command reports failure and leaves the notes
    // alone.
    EXPECT_FALSE(CUIViewCmdKeyImage(nullptr, a, 0).Execute());
    EXPECT_FALSE(CUIViewCmdKeyImage(m_area, nullptr, 0).Execute());

    // Unmarking the last key image in key-images-only mode leaves the mode
    // and hangs the series again.
    ASSERT_TRUE(m_area->ApplyHangingProtocol(Layout({Area(1, 1, 1)}, L"KeyImagesOnly").get(), nullptr));
    ASSERT_TRUE(info.IsKeyImagesOnly());
    ASSERT_TRUE(m_area->ToggleKeyFrame(c, 0));
    // Image b is still marked, so the mode stays. It ends only with the next toggle, which empties
    // the note and brings the first series back on screen.
    EXPECT_TRUE(info.IsKeyImagesOnly());
    ASSERT_TRUE(m_area->ToggleKeyFrame(b, 0));
    EXPECT_FALSE(info.IsKeyImagesOnly());
    EXPECT_TRUE(note->IsEmpty());
    EXPECT_EQ(ShownBy(HungArea(0)), Slice(three.order[0], 0, 1));

    // Choosing the active note again outside key-images-only mode tells no one.
    struct CStudyChanges : TIObserver<CUIMsgStudyChanged> {
        int count = 0;
        void OnNotify(const CUIMsgStudyChanged&) override { ++count; }
    } changes;
    // The observer is a local object and is detached at the end of the test, while the manager
    // still exists. Attaching it this late keeps the changes made by the marking above out of the
    // count.
    manager->TSubject<CUIMsgStudyChanged>::AttachObserver(&changes);
    EXPECT_TRUE(m_area->SelectActiveKeyNote(study, note));
    EXPECT_EQ(changes.count, 0);
    // Choosing a different note does change the study's state, so exactly one message follows, in
    // contrast to the call before, which succeeded without any.
    EXPECT_TRUE(m_area->SelectActiveKeyNote(study, titled));
    EXPECT_EQ(info.GetActiveKeyNote(), titled);
    EXPECT_EQ(changes.count, 1);
    manager->TSubject<CUIMsgStudyChanged>::DetachObserver(&changes);
}

} // namespace
