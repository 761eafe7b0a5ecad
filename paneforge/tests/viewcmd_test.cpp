// View commands through a real viewport, its viewing manager (which spreads
// a command into a macro) and the viewing area's processor, over fixed
// screens with pydicom's CT slice: the one-step undo slot as a table of
// sequences, flips against the painted picture, macros that fail half-way
// (only what ran is taken back), the notice of an operation over the scope,
// and the annotation commands.
#include "viewarea_fixture.h"

#include "paneforge/framework/menumsgs.h"
#include "paneforge/viewing/viewannotcmds.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewmacro.h"
#include "pixelvane/annot.h"
#include "pixelvane/surface.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using NTest::CTestDeskTop;
using NTest::CTestViewingArea;
using NTest::CTestViewport;

// A command that writes what it is asked into a shared log: "E2" executed,
// "X2" failed, "U2" undone.
class CLoggedCmd : public CUIViewCmdBase {
public:
    // Undo mode 1 is the default because a macro of such commands takes the undo slot when it
    // succeeds; modes 0 and 2 are given explicitly by the test of undo modes.
    CLoggedCmd(std::string* log, int index, bool fails, int undoMode = 1)
        : CUIViewCmdBase(undoMode), m_log(log), m_index(index), m_fails(fails) {}
    // The entry is written before the result is known to the caller, so a failing command shows in
    // the log as well, as "X2 " for index 2.
    bool Execute() override {
        *m_log += (m_fails ? "X" : "E") + std::to_string(m_index) + " ";
        return !m_fails;
    }
    // Undo succeeds even for a command built to fail, so a "U" entry for such a command would
    // reveal a rollback that went one step too far.
    bool Undo() override {
        *m_log += "U" + std::to_string(m_index) + " ";
        return true;
    }

private:
    // Borrowed from the test. It must live as long as Execute or Undo can still be called;
    // destroying the command does not touch it, so a command may stay in the slot after the string
    // is gone if nobody runs it.
    std::string* m_log;
    int m_index;
    bool m_fails;
};

// One desktop, one viewing area and one series area with two viewports side by side. Only the
// first viewport starts with a picture; tests that need two give the second one its own context
// over the same CT image.
class ViewCommands : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        UseGroups({L"1 2"});
        m_desk = NewRoot(DeskKey(L"1"));
        // The area and the series area are created with plain new and never deleted by the
        // fixture, which only closes the desktop in TearDown.
        m_area = new CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        auto* series = new CUISeriesArea;
        m_area->GetViewingSubArea(0)->AddSeriesArea(series);
        // Both viewports are 200 x 150 and touch at x = 300.
        ASSERT_TRUE(series->Create(CRect(), {CRect(100, 100, 300, 250), CRect(300, 100, 500, 250)}));
        // The cast holds because CTestViewingArea::CreateViewport returns CTestViewport objects;
        // another factory in the area would make it invalid.
        m_viewport = static_cast<CTestViewport*>(series->GetViewportAt(0));
        m_second = static_cast<CTestViewport*>(series->GetViewportAt(1));
        m_ct = NTest::CtStudy();
        m_context = NewContext();
        m_viewport->SetImageContext(m_context.get());
        // Sent, not posted, so the first paint is over before the test body starts and reads zoom,
        // offset or surface.
        m_viewport->SendMessage(WM_PAINT);
    }
    void TearDown() override {
        // Gives up the fixture's reference while the study is still there, since the context was
        // made over an image that m_ct owns.
        m_context = nullptr;
        // gtest calls TearDown even when an ASSERT in SetUp has failed, so the desktop may not
        // have been made.
        if (m_desk) m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        // Closing can leave messages in the queue. They are handled here, before the base class
        // takes down what they may refer to; a false result from PumpMessage ends the loop early.
        while (m_app.PeekAppMessage()) {
            MSG msg{};
            if (!m_app.PumpMessage(&msg)) break;
        }
        NTest::CDeskTest::TearDown();
    }
    // Each call makes a separate context over the same first image, so two viewports can show one
    // slice with different zooms. The typed null says that no loader is given.
    ref_ptr<CVImageContext> NewContext() {
        return new CVImageContext(NTest::FirstImage(m_ct.get()), 0, static_cast<IVContextLoader*>(nullptr));
    }
    CUIViewCmdProcessor* Processor() { return m_area->GetViewCmdProcessor(); }
    // The picture as the viewport paints it now.
    std::vector<unsigned char> Grab() {
        // PaintedPixels returns an empty vector without a surface, and two empty vectors compare
        // equal. This check keeps such a comparison from passing unnoticed.
        EXPECT_NE(m_context->GetSurface(), nullptr);
        return NTest::PaintedPixels(m_context.get(), m_viewport);
    }

    CTestDeskTop* m_desk = nullptr;
    CTestViewingArea* m_area = nullptr;
    CTestViewport* m_viewport = nullptr;
    CTestViewport* m_second = nullptr;
    // Owns the image that the contexts point to. Declared before m_context, it is destroyed after
    // it.
    std::unique_ptr<CDStudy> m_ct;
    ref_ptr<CVImageContext> m_context;
};

struct CSlotCase {
    const char* name;
    // Z zoom, P pan, L labels off, W window, R0/R1 reset keeping/clearing
    // the slot, F a command that fails, U+/U- an undo that succeeds/fails,
    // C+/C- whether the slot can be undone.
    const char* steps;
    bool zoomed; // at the end, else the zoom it started with
    bool panned; // at the end, else the offset it started with
};

// The first row traced: the zoom to 2.5 enters the slot, the pan replaces it, U+ takes back the
// pan, U- finds the slot empty, and the picture ends zoomed but not panned. A row is independent
// of the others because the loop resets picture and slot.
const CSlotCase kSlotCases[] = {
    {"a second undo finds nothing: the pan replaced the zoom", "Z P U+ U- C-", true, false},
    {"labels between zooms leave the zoom undoable", "Z L C+ U+", false, false},
    {"a window command empties the slot", "Z W C- U-", true, false},
    {"a reset without clearing keeps the slot", "Z R0 C+", false, false},
    {"a reset with clearing empties the slot", "Z R1 C- U-", false, false},
    {"a failed command leaves the slot", "Z F C+ U+", false, false},
    {"pan, then zoom, then undo: the pan stays", "P Z U+ C-", false, true},
};

// Runs the rows as small scripts against one context, checking the slot after the steps that ask
// for it and the picture at the end of the row.
TEST_F(ViewCommands, TheUndoSlotKeepsOneStepAsEachSequenceShows) {
    const CVZoom initialZoom = m_context->GetZoom();
    const NVTransform::CSizeImg initialOffset = m_context->GetImageOffset();
    const CVZoom zoom(CVZoom::ABSOLUTE, 2.5);
    const CDWindowLevel level(CDMinMaxPrime(-160, 240), WT_USER, L"Test");
    for (const CSlotCase& c : kSlotCases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the initial picture and an empty slot.
        m_context->SetZoom(initialZoom);
        // Zoom, offset and labels are put back through the context's setters and not by commands,
        // so the reset itself leaves no step to undo. The labels matter because the second row
        // switches them off.
        m_context->SetImageOffset(initialOffset);
        m_context->SetShowAnnotLabels(true);
        // Needed because a row may end with a full slot: "Z R0 C+" leaves its zoom there.
        Processor()->ReleaseTopCommand();
        std::istringstream steps(c.steps);
        for (std::string step; steps >> step;) {
            SCOPED_TRACE(step);
            // Z, P, L, W and R go through the viewport, whose manager binds the command to the
            // picture. F goes straight to the area's StoreCommand, so its zoom keeps no context
            // and must fail. An unknown step ends the whole test, since FAIL returns from the
            // function.
            if (step == "Z")
                EXPECT_TRUE(m_viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(zoom, true)));
            else if (step == "P")
                EXPECT_TRUE(m_viewport->ProcessScopedCommand(
                    std::make_unique<CUIViewCmdPanning>(NVTransform::CSizeImg{12, -7}, true, true)));
            else if (step == "L")
                EXPECT_TRUE(m_viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdShowAnnotLabels>(false)));
            else if (step == "W")
                EXPECT_TRUE(m_viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdWindow>(level, true)));
            else if (step == "R0" || step == "R1")
                EXPECT_TRUE(m_viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdReset>(step == "R1")));
            else if (step == "F") // bound to no image context
                EXPECT_FALSE(m_area->StoreCommand(std::make_unique<CUIViewCmdZoom>(CVZoom(CVZoom::ABSOLUTE, 4), true)));
            else if (step == "U+" || step == "U-")
                EXPECT_EQ(Processor()->UndoLastCommand(), step == "U+");
            else if (step == "C+" || step == "C-")
                EXPECT_EQ(Processor()->CanUndoLastCommand(), step == "C+");
            else
                FAIL() << "unknown step";
        }
        EXPECT_EQ(m_context->GetZoom() == zoom, c.zoomed);
        // Differing from 2.5 is not enough for an undone or reset zoom: it has to be the starting
        // value again.
        if (!c.zoomed) {
            EXPECT_TRUE(m_context->GetZoom() == initialZoom);
        }
        const NVTransform::CSizeImg offset = m_context->GetImageOffset();
        // The pan is relative, so the expected offset is the start plus (12, -7). In the last row
        // this also shows that undoing the later zoom leaves the pan alone.
        if (c.panned) {
            EXPECT_DOUBLE_EQ(offset.cx, initialOffset.cx + 12);
            EXPECT_DOUBLE_EQ(offset.cy, initialOffset.cy - 7);
        } else {
            EXPECT_DOUBLE_EQ(offset.cx, initialOffset.cx);
            EXPECT_DOUBLE_EQ(offset.cy, initialOffset.cy);
        }
    }
}

TEST_F(ViewCommands, TwoFlipsGiveBackThePaintedPictureAndUndoFlipsAgain) {
    const std::vector<unsigned char> before = Grab();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(m_viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdFlip>(true)));
    const std::vector<unsigned char> flipped = Grab();
    // Without a visible difference here the comparisons below would also hold for a flip that does
    // nothing.
    EXPECT_NE(flipped, before) << "the CT slice is not symmetric";
    ASSERT_TRUE(m_viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdFlip>(true)));
    EXPECT_EQ(Grab(), before);
    // The slot holds only the second flip, so undoing it gives the picture as it was after one
    // flip, not the original.
    ASSERT_TRUE(Processor()->UndoLastCommand());
    EXPECT_EQ(Grab(), flipped);
}

// The command is given to the first viewport only; the scope and the two selections carry it to
// the second picture as well.
TEST_F(ViewCommands, OneActionOverTheScopeIsUndoneAsOneStep) {
    ref_ptr<CVImageContext> other = NewContext();
    m_second->SetImageContext(other.get());
    m_second->SendMessage(WM_PAINT);
    const CVZoom start = m_context->GetZoom();
    m_area->SetScope(SCOPE_VIEWPORT, SCOPE_ALL);
    m_viewport->Select(true);
    m_second->Select(true);
    const CVZoom zoom(CVZoom::ABSOLUTE, 1.5);
    ASSERT_TRUE(m_viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(zoom, true)));
    EXPECT_TRUE(m_context->GetZoom() == zoom);
    EXPECT_TRUE(other->GetZoom() == zoom);
    ASSERT_TRUE(Processor()->UndoLastCommand());
    EXPECT_TRUE(m_context->GetZoom() == start);
    EXPECT_TRUE(other->GetZoom() == start) << "both clones in one step";
    // The single undo must have used up the slot. Had the clones been stored one after the other,
    // the slot would have kept only the last, and one picture would still stand at 1.5.
    EXPECT_FALSE(Processor()->CanUndoLastCommand());
}

// Listens for the imaging-operation notice and notes the zoom each of two
// pictures had when it came.
class CImagingOperationListener final : public TIObserver<CMsgOnImagingOperation> {
public:
    CImagingOperationListener(const CVImageContext* first, const CVImageContext* second)
        : m_first(first), m_second(second) {
        // Attached in the body, after both pointers are set, so a notice cannot find them
        // uninitialised.
        CMsgOnImagingOperation::AttachObserver(this);
    }
    // Detaching here ties the observer to its scope; otherwise the subject would keep a pointer to
    // a destroyed listener.
    ~CImagingOperationListener() { CMsgOnImagingOperation::DetachObserver(this); }
    void OnNotify(const CMsgOnImagingOperation&) override {
        // The zooms are stored as values at the moment of the notice. An announcement sent before
        // the command ran would therefore record the old zoom, whatever happens to the pictures
        // later.
        zooms.push_back({m_first->GetZoom(), m_second->GetZoom()});
    }
    // One entry for each notice, so the size is also the number of notices.
    std::vector<std::pair<CVZoom, CVZoom>> zooms;

private:
    // Not owned: both contexts must outlive the listener.
    const CVImageContext* m_first;
    const CVImageContext* m_second;
};

TEST_F(ViewCommands, AnOperationOverTheScopeIsAnnouncedOnceAfterItRan) {
    ref_ptr<CVImageContext> other = NewContext();
    m_second->SetImageContext(other.get());
    m_second->SendMessage(WM_PAINT);
    m_area->SetScope(SCOPE_VIEWPORT, SCOPE_ALL);
    m_viewport->Select(true);
    m_second->Select(true);
    const CVZoom zoom(CVZoom::ABSOLUTE, 1.5);
    {
        // The inner block ends this listener before the pinned viewport is tried, so the second
        // part counts its notices from zero.
        CImagingOperationListener listener(m_context.get(), other.get());
        ASSERT_TRUE(m_viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(zoom, true)));
        // An ASSERT, because the next lines read the first entry and must not run on an empty
        // list.
        ASSERT_EQ(listener.zooms.size(), 1u);
        EXPECT_TRUE(listener.zooms[0].first == zoom) << "announced after it was applied";
        EXPECT_TRUE(listener.zooms[0].second == zoom) << "to every picture of the scope";
        // Nothing to do, or nobody to do it: no notice.
        EXPECT_FALSE(m_viewport->ProcessScopedCommand(nullptr));
        EXPECT_FALSE(m_area->GetViewingMgr()->ProcessScopedCommandImpl(std::make_unique<CUIViewCmdZoom>(zoom, true),
                                                                         nullptr, SCOPE_VIEWPORT));
        // Still the one notice from the successful command: neither the null command nor the
        // missing viewport added another.
        EXPECT_EQ(listener.zooms.size(), 1u);
    }
    // A pinned viewport changes its own picture only, which is no operation over the scope.
    ASSERT_TRUE(m_second->SetPin(true));
    // Both places take the same picture, as only the number of notices matters in this part.
    CImagingOperationListener listener(m_second->GetImageContext(), m_second->GetImageContext());
    ASSERT_TRUE(m_second->ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(CVZoom(CVZoom::ABSOLUTE, 2), true)));
    EXPECT_TRUE(listener.zooms.empty());
    // Proves that the command did run, so the empty list above does not come from a refusal.
    EXPECT_TRUE(m_second->GetImageContext()->GetZoom() == CVZoom(CVZoom::ABSOLUTE, 2));
}

// Here the caller names the pictures itself, so nothing is selected and no scope is set.
TEST_F(ViewCommands, ACommandOverGivenContextsIsOneStepAndNothingToDoKeepsTheLastStep) {
    ref_ptr<CVImageContext> other = NewContext();
    m_second->SetImageContext(other.get());
    m_second->SendMessage(WM_PAINT);
    const CVZoom start = m_context->GetZoom();
    const CVZoom zoom(CVZoom::ABSOLUTE, 3);
    CUIViewingMgr* manager = m_area->GetViewingMgr();
    ASSERT_TRUE(manager->ProcessCommand(std::make_unique<CUIViewCmdZoom>(zoom, true), m_area,
                                        RG<CVImageContext*>{m_context.get(), other.get()}));
    EXPECT_TRUE(m_context->GetZoom() == zoom);
    EXPECT_TRUE(other->GetZoom() == zoom);
    // Nothing to apply it to, or nowhere to apply it: refused, and the step stays undoable.
    EXPECT_FALSE(manager->ProcessCommand(std::make_unique<CUIViewCmdZoom>(start, true), m_area, {}));
    // The refused commands ask for the starting zoom on purpose. If one ran, it would replace the
    // step in the slot, and the undo below would bring back 3 instead of the start.
    EXPECT_FALSE(manager->ProcessCommand(std::make_unique<CUIViewCmdZoom>(start, true), nullptr,
                                         RG<CVImageContext*>{m_context.get()}));
    EXPECT_FALSE(manager->ProcessCommand(nullptr, m_area, RG<CVImageContext*>{m_context.get()}));
    ASSERT_TRUE(Processor()->UndoLastCommand());
    EXPECT_TRUE(m_context->GetZoom() == start);
    EXPECT_TRUE(other->GetZoom() == start) << "both clones in one step";
}

// Two macros fail in the middle: real zooms show the effect on the pictures and the slot, logged
// commands show the exact order of calls.
TEST_F(ViewCommands, AFailingMacroTakesBackOnlyWhatRanAndIsNotKept) {
    // Three undoable zooms over two pictures, the middle one bound to none.
    ref_ptr<CVImageContext> other = NewContext();
    const CVZoom start = m_context->GetZoom();
    const CVZoom zoom(CVZoom::ABSOLUTE, 3);
    ASSERT_TRUE(m_viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdPanning>(NVTransform::CSizeImg{5, 5}, true, true)));
    // The pan is in the slot before the macro is tried. Its address is kept to show afterwards
    // that the very same command is still there.
    const CUIViewCmdBase* kept = Processor()->GetTopCommand();
    auto macro = std::make_unique<CUIViewMacroCmd>(true, 0);
    macro->AddCommand(new CUIViewCmdZoom(zoom, true, m_context.get()));
    // A zoom without a context fails when executed, which stops the macro at its second command.
    macro->AddCommand(new CUIViewCmdZoom(zoom, true, nullptr));
    macro->AddCommand(new CUIViewCmdZoom(zoom, true, other.get()));
    EXPECT_FALSE(Processor()->StoreCommand(std::move(macro)));
    EXPECT_TRUE(m_context->GetZoom() == start) << "the first zoom is undone";
    // This context is shown by no viewport and its starting zoom was not noted, so the check only
    // says that 3 was not applied.
    EXPECT_FALSE(other->GetZoom() == zoom) << "the third never ran";
    EXPECT_EQ(Processor()->GetTopCommand(), kept);

    std::string log;
    auto logged = std::make_unique<CUIViewMacroCmd>(false, 0);
    // Command 2 of 0 to 4 fails. Commands 3 and 4 are never reached, the failed one is not undone,
    // and those that ran are undone in reverse: "E0 E1 X2 U1 U0 ".
    for (int i = 0; i < 5; ++i) logged->AddCommand(new CLoggedCmd(&log, i, i == 2));
    EXPECT_FALSE(Processor()->StoreCommand(std::move(logged)));
    EXPECT_EQ(log, "E0 E1 X2 U1 U0 ");
}

// Mode 1 puts the macro in the slot, mode 0 leaves the slot as it was and mode 2 empties it. An
// empty macro counts as mode 0.
TEST_F(ViewCommands, AMacroTakesTheHighestUndoModeOfItsCommands) {
    struct {
        std::vector<int> modes;
        int expected;
        // Read only when the expected mode is not 1; a macro of mode 1 is checked by its own
        // address instead.
        bool slotAfter; // whether the kept command is still there afterwards
    } cases[] = {
        {{1, 0}, 1, true}, {{0, 0}, 0, true}, {{1, 2}, 2, false}, {{}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.modes));
        ASSERT_TRUE(m_viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(CVZoom(CVZoom::ABSOLUTE, 2), true)));
        // Used as an address only. In the row {1, 2} the command it points to has left the slot by
        // the time of the comparison, so it must not be dereferenced there.
        const CUIViewCmdBase* before = Processor()->GetTopCommand();
        std::string log;
        auto macro = std::make_unique<CUIViewMacroCmd>(false, 0);
        for (std::size_t i = 0; i < c.modes.size(); ++i)
            macro->AddCommand(new CLoggedCmd(&log, static_cast<int>(i), false, c.modes[i]));
        EXPECT_EQ(macro->GetUndoMode(), c.expected);
        // Taken before the move, after which the unique_ptr is null.
        const CUIViewMacroCmd* raw = macro.get();
        EXPECT_TRUE(Processor()->StoreCommand(std::move(macro))) << "an empty macro succeeds too";
        if (c.expected == 1) {
            EXPECT_EQ(Processor()->GetTopCommand(), raw);
        } else {
            EXPECT_EQ(Processor()->GetTopCommand() == before, c.slotAfter);
        }
    }
    // With nothing in it, executing succeeds but there is nothing to undo, and a null command is
    // refused.
    CUIViewMacroCmd empty(false, 0);
    EXPECT_FALSE(empty.Undo());
    EXPECT_TRUE(empty.Execute());
    EXPECT_FALSE(empty.AddCommand(static_cast<CUIViewCmdBase*>(nullptr)));
}

// ---- annotations ---------------------------------------------------------------------

bool Holds(const CVImageContext* context, const CVAnnot* annot) {
    // Compares addresses, not contents, so a copy with the same state does not count. The edit
    // test depends on this.
    for (const auto& one : context->GetImageAnnots())
        if (one.get() == annot) return true;
    return false;
}

TEST_F(ViewCommands, CreateUndoneTakesTheAnnotationOutAndAShutterAsTheShutter) {
    const struct {
        NVAnnot::EType type;
        NVAnnot::EROIType role;
    } cases[] = {{NVAnnot::TYPE_DISTANCE, NVAnnot::ROI_NONE}, {NVAnnot::TYPE_RECTANGLE, NVAnnot::ROI_SHUTTER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        // The test's own reference keeps the annotation alive after the undo has taken it out of
        // the image.
        ref_ptr<CVAnnot> annot = CVAnnot::CreateInstance(c.type, c.role);
        const bool shutter = c.role == NVAnnot::ROI_SHUTTER;
        if (shutter)
            m_context->SetShutter(annot.get());
        else
            m_context->AddImageAnnot(annot.get());
        ASSERT_EQ(annot->GetImageContext(), m_context.get());
        // The number of annotations that must remain. A distance is in the list and is subtracted;
        // a shutter is held apart from the list, so nothing is.
        const int others = m_context->GetImageAnnots().GetSize() - (shutter ? 0 : 1);
        // The annotation is already in the image when the command is stored, and the command is
        // given nothing but the annotation.
        ASSERT_TRUE(m_area->StoreCommand(std::make_unique<CUIViewAnnotCmdCreate>(annot.get())));
        ASSERT_TRUE(Processor()->UndoLastCommand());
        EXPECT_FALSE(Holds(m_context.get(), annot.get()));
        EXPECT_EQ(m_context->GetImageAnnots().GetSize(), others);
        EXPECT_EQ(m_context->GetShutter(), nullptr);
    }
}

TEST_F(ViewCommands, UndoBringsADeletedAnnotationBackToItsOwnImageContext) {
    ref_ptr<CVImageContext> other = NewContext();
    ref_ptr<CVAnnot> annot = CVAnnot::CreateInstance(NVAnnot::TYPE_DISTANCE, NVAnnot::ROI_NONE);
    other->AddImageAnnot(annot.get());
    auto command = std::make_unique<CUIViewAnnotCmdDelete>(annot.get());
    // The command depends on the context the annotation lies in and on no other, even before it
    // has run.
    EXPECT_FALSE(command->IsValidAfterDelete(other.get()));
    EXPECT_TRUE(command->IsValidAfterDelete(m_context.get()));
    ASSERT_TRUE(m_area->StoreCommand(std::move(command)));
    EXPECT_FALSE(Holds(other.get(), annot.get()));
    EXPECT_EQ(annot->GetImageContext(), nullptr);
    // Deleting the context it came from must stop the undo, though the
    // annotation no longer belongs to it.
    EXPECT_FALSE(Processor()->GetTopCommand() == nullptr);
    // The annotation's own context is null by now, so the command must have remembered where it
    // came from. The const_cast is needed because GetTopCommand returns a pointer to const.
    EXPECT_FALSE(const_cast<CUIViewCmdBase*>(Processor()->GetTopCommand())->IsValidAfterDelete(other.get()));
    ASSERT_TRUE(Processor()->UndoLastCommand());
    EXPECT_TRUE(Holds(other.get(), annot.get()));
    EXPECT_FALSE(Holds(m_context.get(), annot.get()));
    EXPECT_EQ(annot->GetImageContext(), other.get());
}

TEST_F(ViewCommands, EditUndonePutsTheCopyOfTheFormerStateInPlace) {
    ref_ptr<CVAnnot> annot = CVAnnot::CreateInstance(NVAnnot::TYPE_DISTANCE, NVAnnot::ROI_NONE);
    annot->SetLineStyle(1);
    m_context->AddImageAnnot(annot.get());
    // Stored before the edit, so the copy it keeps has line style 1; storing it after the change
    // would save style 3.
    ASSERT_TRUE(m_area->StoreCommand(std::make_unique<CUIViewAnnotCmdEdit>(annot.get())));
    annot->SetLineStyle(3); // the user's edit
    ASSERT_TRUE(Processor()->UndoLastCommand());
    EXPECT_FALSE(Holds(m_context.get(), annot.get())) << "the edited object leaves the image";
    // The copy replaces the edited annotation and is not added beside it. The ASSERT also guards
    // the access to element 0.
    ASSERT_EQ(m_context->GetImageAnnots().GetSize(), 1);
    const CVAnnot* shown = m_context->GetImageAnnots()[0];
    EXPECT_EQ(shown->GetLineStyle(), 1);
    EXPECT_EQ(shown->GetImageContext(), m_context.get());

    // A font command undone without having run puts the initial saved font on.
    ref_ptr<CVAnnot> text = CVAnnot::CreateInstance(NVAnnot::TYPE_TEXT, NVAnnot::ROI_NONE);
    text->SetFontInfo(CCtlFontInfo(L"Courier New", 200, 255, false));
    CUIViewAnnotCmdFont font(text.get(), CCtlFontInfo(L"Verdana", 100));
    ASSERT_TRUE(font.Undo());
    // Arial at 140 is neither the text's own Courier New at 200 nor the requested Verdana at 100,
    // so it can only come from the command's initial saved font.
    EXPECT_EQ(text->GetFontInfo().GetFaceName(), L"Arial");
    EXPECT_EQ(text->GetFontInfo().GetSize(), 140u);
}

} // namespace
