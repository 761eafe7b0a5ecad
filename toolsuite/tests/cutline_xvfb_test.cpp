// The cutline commands of a viewer desktop on a real X display over one
// study of three series that pydicom writes: an axial pair, coronal slices
// that cut only the first axial slice and sagittal slices that cut both.
// The display mode's steps and update rules, a set shown or hidden on every
// image of the scope wherever it sits in that image's list, and what each
// command leaves of the undo step.
#include "viewerdesk.h"

#include "toolsuite/commands/cutlinecommandhandler.h"

#include "paneforge/viewing/viewcmd.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewingarea.h"
#include "pixelvane/annotcls.h"

namespace {

constexpr UINT kFirstLast = 642;
constexpr UINT kShowAll = 643;
constexpr UINT kHideAll = 644;
constexpr UINT kMode0 = 645;
constexpr UINT kModeDisplayed = 646;
constexpr UINT kMode2 = 647;
constexpr UINT kSetFirst = 30412;

// The state an update rule gives.
class CRecordingCmdUI : public CCmdUI {
public:
    void Enable(BOOL on) override { enabled = on != FALSE; }
    void SetCheck(int check) override { checked = check; }
    void SetRadio(BOOL on) override { checked = on ? 1 : 0; }
    bool enabled = true;
    int checked = -1;
};

class CutlinesOnX : public NTest::CToolSuiteDeskTest {
protected:
    void SetUp() override {
        NTest::CToolSuiteDeskTest::SetUp();
        std::string out;
        ASSERT_EQ(NTest::Run("/usr/bin/python3 '" + std::string(LV_TOOLSUITE_TESTS) + "/cutline_fixture.py' '" +
                                 m_dir.Path() + "' 2>&1",
                             &out),
                  0)
            << out;
        std::vector<std::string> files;
        for (const char* name : {"ax1", "ax2", "cor1", "cor2", "cor3", "sag1", "sag2", "sag3"})
            files.push_back(m_dir / (std::string(name) + ".dcm"));
        ASSERT_NO_FATAL_FAILURE(NewDesk({}, files));
        // Study 2, stack 0: the axial pair, its first slice shown.
        m_viewport = static_cast<NTest::CCineViewport*>(Show(2, 0, 0, 0, 3));
        ASSERT_NE(m_viewport, nullptr);
        ASSERT_EQ(m_viewport->GetContextStack()->GetCount(), 2);
        m_first = m_viewport->GetImageContext();
        for (const auto& context : *m_viewport->GetContextStack())
            if (context.get() != m_first) m_second = context.get();
        ASSERT_NE(m_second, nullptr);
        ASSERT_EQ(m_first->GetCutlineSets().GetSize(), 2) << "coronal and sagittal cut the slice at z 0";
        ASSERT_EQ(m_second->GetCutlineSets().GetSize(), 1) << "only the sagittal slices reach z 20";
        m_sagittal = m_second->GetCutlineSets()[0]->GetSeriesUID();
    }
    bool Command(UINT id) { return m_desk->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr) != FALSE; }
    CRecordingCmdUI Update(UINT id) {
        CRecordingCmdUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(ui.DoUpdate(Handler(), FALSE)) << id;
        return ui;
    }
    CUICutlineCommandHandler* Handler() const {
        for (int i = 0; i < m_desk->GetCommandTargetCount(); ++i)
            if (auto* handler = dynamic_cast<CUICutlineCommandHandler*>(m_desk->GetCommandTarget(i))) return handler;
        return nullptr;
    }
    static int IndexOf(const CVImageContext* context, const CGUID& series) {
        const RGR<CVAnnotCLS>& sets = context->GetCutlineSets();
        for (int i = 0; i < sets.GetSize(); ++i)
            if (sets[i]->GetSeriesUID() == series) return i;
        return -1;
    }
    static bool Visible(const CVImageContext* context, const CGUID& series) {
        const int i = IndexOf(context, series);
        return i >= 0 && context->GetCutlineSets()[i]->GetVisibleFlag();
    }
    bool CanUndo() const { return m_desk->area->GetViewCmdProcessor()->CanUndoLastCommand(); }

    NTest::CCineViewport* m_viewport = nullptr;
    CVImageContext* m_first = nullptr;
    CVImageContext* m_second = nullptr;
    CGUID m_sagittal{CString()};
};

TEST_F(CutlinesOnX, DisplayedImagesStepsFromEveryModeAndPinsTheScoutOnlyFromNone) {
    ASSERT_NE(Handler(), nullptr);
    const struct {
        int from;
        int to;
        int pins;
    } cases[] = {{0, -1, 0}, {-2, -1, 1}, {2, 1, 1}, {1, 1, 0}, {-1, -1, 0}};
    for (const auto& c : cases) {
        for (const auto& context : *m_viewport->GetContextStack())
            context->SetCutlinesShow(static_cast<EVCutlinesShow>(c.from));
        m_viewport->pins = 0;
        EXPECT_TRUE(Command(kModeDisplayed));
        EXPECT_EQ(m_first->GetCutlinesShow(), c.to) << "from " << c.from;
        EXPECT_EQ(m_second->GetCutlinesShow(), c.to) << "from " << c.from << ": every image of the scope";
        EXPECT_EQ(m_viewport->pins, c.pins) << "from " << c.from;
    }
    // The other modes: 645 pins and gives 0, 647 gives 2 without a pin, 642 negates.
    m_viewport->pins = 0;
    Command(kMode0);
    EXPECT_EQ(m_second->GetCutlinesShow(), 0);
    EXPECT_EQ(m_viewport->pins, 1);
    Command(kMode2);
    EXPECT_EQ(m_second->GetCutlinesShow(), 2);
    EXPECT_EQ(m_viewport->pins, 1);
    m_first->SetCutlinesShow(static_cast<EVCutlinesShow>(1));
    Command(kFirstLast);
    EXPECT_EQ(m_second->GetCutlinesShow(), -1);
}

TEST_F(CutlinesOnX, UpdateRulesFollowTheModeAndTheVisibleSets) {
    const struct {
        int mode;
        bool firstLastEnabled;
        int firstLastCheck;
        UINT radio;
    } cases[] = {{0, false, 0, kMode0}, {2, false, 0, kMode2}, {1, true, 0, kModeDisplayed},
                 {-1, true, 1, kModeDisplayed}, {-2, false, 1, kMode2}};
    for (const auto& c : cases) {
        m_first->SetCutlinesShow(static_cast<EVCutlinesShow>(c.mode));
        const CRecordingCmdUI firstLast = Update(kFirstLast);
        EXPECT_EQ(firstLast.enabled, c.firstLastEnabled) << c.mode;
        EXPECT_EQ(firstLast.checked, c.firstLastCheck) << c.mode;
        for (UINT id = kMode0; id <= kMode2; ++id) {
            const CRecordingCmdUI mode = Update(id);
            EXPECT_TRUE(mode.enabled) << c.mode << " " << id;
            EXPECT_EQ(mode.checked, id == c.radio ? 1 : 0) << c.mode << " " << id;
        }
    }
    // Every set hidden: the modes are off, first-and-last off and cleared; show and hide stay.
    m_first->SetCutlinesShow(static_cast<EVCutlinesShow>(-1));
    EXPECT_TRUE(Command(kHideAll));
    EXPECT_FALSE(Update(kModeDisplayed).enabled);
    const CRecordingCmdUI firstLast = Update(kFirstLast);
    EXPECT_FALSE(firstLast.enabled);
    EXPECT_EQ(firstLast.checked, 0);
    EXPECT_TRUE(Update(kShowAll).enabled);
    EXPECT_TRUE(Update(kHideAll).enabled);
}

TEST_F(CutlinesOnX, ASetShownOnOneImageFollowsItsSeriesOnEveryImageAndShowHideAllStayOnTheActiveOne) {
    const int onFirst = IndexOf(m_first, m_sagittal);
    ASSERT_EQ(onFirst, 1) << "after the coronal set";
    ASSERT_EQ(IndexOf(m_second, m_sagittal), 0);
    ASSERT_TRUE(Visible(m_first, m_sagittal));
    ASSERT_TRUE(Visible(m_second, m_sagittal));

    // An undoable zoom first: a mode change keeps its undo step, a set change empties it.
    m_viewport->ProcessScopedCommand(std::make_unique<CUIViewCmdZoom>(CVZoom(CVZoom::ABSOLUTE, 2.0), true));
    ASSERT_TRUE(CanUndo());
    Command(kModeDisplayed);
    EXPECT_TRUE(CanUndo()) << "a mode change leaves the undo step";

    m_viewport->pins = 0;
    EXPECT_TRUE(Command(kSetFirst + static_cast<UINT>(onFirst)));
    EXPECT_FALSE(Visible(m_first, m_sagittal));
    EXPECT_FALSE(Visible(m_second, m_sagittal)) << "the same series at position 0 of the other image";
    EXPECT_TRUE(m_first->GetCutlineSets()[0]->GetVisibleFlag()) << "the coronal set stays";
    EXPECT_EQ(m_viewport->pins, 0) << "hiding pins nothing";
    EXPECT_FALSE(CanUndo()) << "a set change empties the undo step";
    Command(kSetFirst + static_cast<UINT>(onFirst));
    EXPECT_TRUE(Visible(m_second, m_sagittal));
    EXPECT_EQ(m_viewport->pins, 1) << "showing pins the scout";

    // A position past the list does nothing.
    Command(kSetFirst + 2);
    EXPECT_TRUE(Visible(m_first, m_sagittal));
    EXPECT_TRUE(m_first->GetCutlineSets()[0]->GetVisibleFlag());

    // Hide and show all: the active image only, no view command.
    EXPECT_TRUE(Command(kHideAll));
    EXPECT_FALSE(Visible(m_first, m_sagittal));
    EXPECT_FALSE(m_first->GetCutlineSets()[0]->GetVisibleFlag());
    EXPECT_TRUE(Visible(m_second, m_sagittal));
    EXPECT_TRUE(Command(kShowAll));
    EXPECT_TRUE(Visible(m_first, m_sagittal));
    EXPECT_TRUE(m_first->GetCutlineSets()[0]->GetVisibleFlag());
}

} // namespace
