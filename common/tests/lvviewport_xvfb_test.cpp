// The application viewport and its DSA dialog on a real X display of two
// monitors, over multi-frames that pydicom writes (tests/lvviewport_fixture.py):
// command 10801 on XA and CT cines, the shown frame as the mask of a run
// without a description, the landscape factor's bounds, the recommended
// viewing mode against the user's choice to ignore it, the destroy notice,
// the module contributions to the popup menu, the viewer's seven picture
// buttons, and the dialog driven by xdotool: it follows a click into another
// subtracted viewport and closes for one without subtraction, refuses a
// mask count of 6 with a beep, steps the shift by tenths, and its close
// button ends the subtraction.
#include "hostdouble.h"
#include "lvviewport_desk.h"
#include "viewarea_fixture.h"

#include "basecraft/guserinfo.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/desktop/lvviewport.h"
#include "common/imagesettings/dlgdsa.h"
#include "common/imagesettings/rangemask.h"
#include "common/imagesettings/subtractcontext.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/systeminfo.h"
#include "modelcore/frame.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/windowlevel.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/filter.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "tagwidgets/tests/langbundles.h"
#include "tagwidgets/username.h"
#include "testsupport/filestorebytes.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"
#include "widgetry/bitmapbutton.h"
#include "widgetry/monitorsystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using NTest::CTestLVViewport;
using NTest::CViewportDesk;

// Counts the changes a viewport reports.
class CDSACounter : public IDSACallback {
public:
    int changes = 0;
    void OnDSAChanged() override { ++changes; }
};

// Records each destroy notice with whether the subtraction still existed.
class CDestroyWatch : public TIObserver<CLVMsgViewportDestroy> {
public:
    explicit CDestroyWatch(CLVViewport* viewport) : m_viewport(viewport) {}
    std::vector<bool> notices;
    void OnNotify(const CLVMsgViewportDestroy&) override { notices.push_back(m_viewport->GetSubtractContext()); }

private:
    CLVViewport* m_viewport;
};

// What an update handler did to a command's item.
class CRecordingCmdUI : public CCmdUI {
public:
    int enabled = -1;
    int checked = -1;
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    void SetCheck(int check) override { checked = check; }
};

// The value of every pixel of a frame as its subtraction filter gives it.
std::vector<unsigned short> Subtracted(CVImageContext* context) {
    CDImage* image = context->GetImage();
    const ref_ptr<const CVFilter> filter = context->GetFilter();
    if (!filter) return {};
    const std::string bytes = NTest::Bytes(filter->Process(
        image->GetFrame(context->GetFrameIndex()).GetNormalizedPixelData(0), image->GetNormalizedMetaPixelData()));
    std::vector<unsigned short> values(bytes.size() / 2);
    std::memcpy(values.data(), bytes.data(), values.size() * 2);
    return values;
}

class LVViewportOnX : public NTest::CDeskTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool >/dev/null"), 0) << "xdotool is needed: scripts/deps.sh installs it";
    }
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"110"));
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 2");
        CCtlMonitorSystem::SetMonitorProvider(nullptr);
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
        CGUserInfo::Instance()->SetLanguage(L"en-us");
        NTagWidgetsTest::AddBundles(m_bundles, {"Widgetry_en-us.lvlang", "Common_en-us.lvlang"});
        CSystemInfo::Init(m_host.Host());
        g_pEventDispatcher = &m_host.dispatcher;
        // The key notes of new studies ask for the user's name unless it is known.
        NVevavAzo::SetUserName(L"Reader^Test");
        NVevavAzo::SetUserOrganization(L"Lumivue");
        std::string out;
        ASSERT_EQ(
            NTest::Run(std::string(LV_PYDICOM_PYTHON) + " " + LV_VIEWPORT_FIXTURE + " " + m_dir.Path() + " 2>&1", &out),
            0)
            << out;
        NUi::SetBeepListener([this](UINT) { ++m_beeps; });
    }
    void TearDown() override {
        NUi::SetBeepListener(nullptr);
        if (m_desk) m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        Pump([] { return false; }, 0.2);
        m_studies.clear();
        g_pEventDispatcher = nullptr;
        m_host.SetActiveDeskTop(nullptr);
        CSystemInfo::Init(nullptr);
        NTagWidgetsTest::RemoveBundles(m_bundles);
        DestroyTopLevelWindows();
        CUIMonitorMgr::ResetForTesting();
        NUi::RemoveQtBackend();
        NTest::CDeskTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done, double seconds = 10) { return NTest::PumpUntil(m_app, done, seconds); }

    // A viewer desktop (or one of another module) whose viewing area holds the fixture's files.
    void NewDesk(EModuleOrigin origin = MODULE_ORIGIN_VIEWER) {
        m_desk = new CViewportDesk(origin);
        ASSERT_TRUE(m_desk->CreatePopup(DeskKey(L"1"), L"Lumivue", nullptr));
        ASSERT_NE(m_desk->area, nullptr);
        m_host.SetActiveDeskTop(m_desk);
        // Leaving the desktop answers the exit question with its first button, unasked.
        CGKey exitQuestion;
        ASSERT_TRUE(exitQuestion.Open(m_desk->GetKeyUser(), L"MSGBOX_CM_EXIT", true));
        exitQuestion.SetTagBool(L"ShowDialog", false);
        exitQuestion.SetTagDWORD(L"IndexDefaultButton", 0);
        RG<CDStudy*> list;
        for (const char* name : {"xa.dcm", "xa_sub.dcm", "xa_two.dcm", "ct.dcm"}) {
            auto study = std::make_unique<CDStudy>();
            EXPECT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(m_dir / name))));
            list.Add(study.get());
            m_studies[name] = std::move(study);
        }
        ASSERT_TRUE(m_desk->area->SetStudyList(list));
        ASSERT_TRUE(Pump([&] { return m_desk->GetWindow() && m_desk->GetWindow()->IsWindowVisible(); }));
    }
    // A viewport of its own series area at the column, below where the
    // dialog appears, showing the file's frames from the first, as a paused
    // cine when asked.
    CTestLVViewport* Show(const char* file, int column, int first = 0, bool cine = true) {
        auto* series = new CUISeriesArea;
        m_desk->area->GetViewingSubArea(0)->AddSeriesArea(series);
        const int left = 60 + 260 * column;
        EXPECT_TRUE(series->Create(CRect(), {CRect(left, 280, left + 240, 460)}));
        RGR<CUIContextStack> stacks;
        m_desk->area->GetViewingMgr()->GetStudyInfo(*m_studies.at(file)).GetStacks(&stacks);
        EXPECT_EQ(stacks.GetSize(), 1);
        series->DisplayStack(ref_ptr<CUIContextStack>(stacks[0]), first);
        auto* viewport = static_cast<CTestLVViewport*>(series->GetViewportAt(0));
        if (cine) {
            EXPECT_TRUE(series->StartCine(viewport)) << file;
        }
        EXPECT_TRUE(Pump([&] { return viewport->IsWindowVisible() != FALSE; }));
        return viewport;
    }
    // The update of command 10801 as a menu would ask for it.
    static std::pair<int, int> ToggleState(CLVViewport* viewport) {
        CRecordingCmdUI ui;
        ui.m_nID = CLVViewport::ID_TOGGLE_SUBTRACT;
        viewport->OnCmdMsg(CLVViewport::ID_TOGGLE_SUBTRACT, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return {ui.enabled, ui.checked};
    }
    static void Toggle(CLVViewport* viewport) {
        viewport->OnCmdMsg(CLVViewport::ID_TOGGLE_SUBTRACT, CN_COMMAND, nullptr, nullptr);
    }
    static CGKey ViewingUserKey() {
        CGKey root, key;
        EXPECT_TRUE(root.OpenUser(CString(), true));
        EXPECT_TRUE(key.Open(root, L"Modules\\Viewing", true));
        return key;
    }
    // xdotool's click at a window's point (client coordinates; its centre by default).
    void Click(CWnd* wnd, CPoint at = CPoint(-1, -1)) {
        CRect client;
        wnd->GetClientRect(&client);
        if (at.x < 0) at = client.CenterPoint();
        wnd->ClientToScreen(&at);
        ASSERT_EQ(
            NTest::Run("xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1"),
            0);
    }
    static CString Text(CWnd* wnd) {
        CString text;
        wnd->GetWindowText(text);
        return text;
    }
    static CWnd* Item(UINT id) { return CLVViewport::GetDialogDSA()->GetDlgItem(static_cast<int>(id)); }

    NTest::CTempDir m_dir;
    NTest::CHostDouble m_host;
    NTagWidgetsTest::BundleList m_bundles;
    std::map<std::string, std::unique_ptr<CDStudy>> m_studies;
    CViewportDesk* m_desk = nullptr;
    int m_beeps = 0;
};

TEST_F(LVViewportOnX, Command10801TogglesSubtractionOnAnXACineAndIsDisabledOnCT) {
    NewDesk();
    const struct {
        const char* file;
        bool subtracts;
    } cases[] = {{"xa.dcm", true}, {"ct.dcm", false}};
    int column = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CTestLVViewport* viewport = Show(c.file, column++);
        viewport->Activate(true);
        ASSERT_NE(viewport->GetCineContext(), nullptr);
        EXPECT_EQ(ToggleState(viewport), std::make_pair(c.subtracts ? 1 : 0, 0));
        if (!c.subtracts) continue;
        Toggle(viewport);
        ASSERT_NE(viewport->GetSubtractContext(), nullptr);
        EXPECT_EQ(ToggleState(viewport), std::make_pair(1, 1));
        EXPECT_NE(CLVViewport::GetDialogDSA(), nullptr) << "the active viewport shows the dialog";
        Toggle(viewport);
        EXPECT_EQ(viewport->GetSubtractContext(), nullptr);
        EXPECT_EQ(ToggleState(viewport), std::make_pair(1, 0));
        EXPECT_EQ(CLVViewport::GetDialogDSA(), nullptr);
    }
    // Without a cine the command is off, and an inactive viewport ignores it.
    CTestLVViewport* still = Show("xa.dcm", 2, 0, false);
    EXPECT_EQ(ToggleState(still), std::make_pair(0, 0));
    Toggle(still);
    EXPECT_EQ(still->GetSubtractContext(), nullptr);
}

// The shown frame of a run without a mask description becomes the mask of
// every frame: itself subtracted it is flat at half the maximum, other
// frames are not; switching off restores the configured filter (none) and
// an automatic window.
TEST_F(LVViewportOnX, WithoutADescriptionTheShownFrameIsTheMaskAndShowsFlat) {
    NewDesk();
    CTestLVViewport* viewport = Show("xa.dcm", 0, 2, false);
    viewport->Activate(true);
    CVImageContext* shown = viewport->GetImageContext();
    ASSERT_EQ(shown->GetFrameIndex(), 2);
    viewport->ShowDSA(true);
    ASSERT_NE(viewport->GetSubtractContext(), nullptr);
    EXPECT_EQ(Subtracted(shown), std::vector<unsigned short>(64, 2047));
    const CDWindowLevel window = shown->GetWindowLevel(false);
    EXPECT_DOUBLE_EQ(window.GetCenter(), 2048);
    EXPECT_DOUBLE_EQ(window.GetWidth(), 512);
    const ref_ptr<CUIContextStack> stack = viewport->GetContextStack();
    ASSERT_TRUE(stack);
    CVImageContext* later = stack->GetImageContexts()[stack->IndexOf(shown->GetImage(), 4)];
    const std::vector<unsigned short> raised = Subtracted(later);
    ASSERT_EQ(raised.size(), 64u);
    EXPECT_EQ(raised.front(), (4095 + 600) / 2) << "two frames on, 600 brighter";

    viewport->ShowDSA(false);
    EXPECT_EQ(viewport->GetSubtractContext(), nullptr);
    EXPECT_FALSE(shown->GetFilter());
    EXPECT_EQ(shown->GetWindowLevel(false).GetType(), WT_AUTO);
}

// Only a factor of 0 to 100 that differs from the current one changes the
// subtraction, and each change is reported once.
TEST_F(LVViewportOnX, TheLandscapeFactorTakesOnlyANewValueFrom0To100) {
    NewDesk();
    CTestLVViewport* viewport = Show("xa.dcm", 0, 1, false);
    viewport->Activate(true);
    CDSACounter counter;
    viewport->SetDSACAllback(&counter);
    viewport->SetLandscapeFactor(50);
    EXPECT_EQ(counter.changes, 0) << "nothing without subtraction";
    viewport->ShowDSA(true);
    ASSERT_NE(viewport->GetSubtractContext(), nullptr);
    const struct {
        int factor;
        int expected;
        int reports;
    } cases[] = {{101, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {50, 50, 1}, {50, 50, 0}, {100, 100, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        counter.changes = 0;
        viewport->SetLandscapeFactor(c.factor);
        EXPECT_EQ(viewport->GetSubtractContext()->GetLandscapeFactor(), c.expected);
        EXPECT_EQ(counter.changes, c.reports);
    }
    viewport->SetDSACAllback(nullptr);
}

// An image recommended for subtracted viewing opens subtracted in the
// viewer, unless the user ignores the recommendation; another module's
// desktop never subtracts.
TEST_F(LVViewportOnX, ARecommendedSubImageOpensSubtractedUnlessIgnored) {
    const struct {
        EModuleOrigin origin;
        bool ignore;
        bool subtracted;
    } cases[] = {
        {MODULE_ORIGIN_VIEWER, false, true}, {MODULE_ORIGIN_VIEWER, true, false}, {MODULE_ORIGIN_COMMON, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.origin) + (c.ignore ? " ignoring" : ""));
        ViewingUserKey().SetTagBool(L"IgnoreRecommendedViewingMode", c.ignore);
        NewDesk(c.origin);
        CTestLVViewport* viewport = Show("xa_sub.dcm", 0, 1);
        EXPECT_EQ(viewport->GetSubtractContext() != nullptr, c.subtracted);
        if (c.subtracted) {
            // The image's own mask: frame 1 for frames 2 to 6.
            const CRangeMask* mask = viewport->GetSubtractContext()->FindRangeMask(viewport->GetImageContext());
            ASSERT_NE(mask, nullptr);
            EXPECT_EQ(mask->GetFirstMaskFrameIndex(), 0);
        }
        // The cine started after the image came skips the mask frame.
        CVCineContext* cine = viewport->GetCineContext();
        ASSERT_NE(cine, nullptr);
        EXPECT_EQ(cine->IsFrameSelected(0), !c.subtracted);
        EXPECT_TRUE(cine->IsFrameSelected(1));
        // A CT next in the same viewport switches it off again.
        RGR<CUIContextStack> stacks;
        m_desk->area->GetViewingMgr()->GetStudyInfo(*m_studies.at("ct.dcm")).GetStacks(&stacks);
        viewport->GetSeriesArea()->DisplayStack(ref_ptr<CUIContextStack>(stacks[0]), 0);
        EXPECT_EQ(viewport->GetSubtractContext(), nullptr);
        m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        m_desk = nullptr;
        Pump([] { return false; }, 0.1);
    }
}

// Each observer hears of the destruction once, while the subtraction still
// exists, and the dialog bound to the viewport goes with it.
TEST_F(LVViewportOnX, DestroyingAViewportNotifiesEachObserverOnceBeforeItsSubtractionGoes) {
    NewDesk();
    auto viewport = std::make_unique<CTestLVViewport>();
    ASSERT_TRUE(viewport->Create(CRect(40, 40, 240, 200), m_desk->GetWindow()));
    ref_ptr<CVImageContext> context(new CVImageContext(m_studies.at("xa.dcm")->GetSeries(0)->GetImage(0), 1,
                                                       static_cast<IVContextLoader*>(nullptr)));
    viewport->SetImageContext(context.get());
    viewport->Activate(true);
    viewport->ShowDSA(true);
    ASSERT_NE(viewport->GetSubtractContext(), nullptr);
    ASSERT_NE(CLVViewport::GetDialogDSA(), nullptr);
    ASSERT_EQ(CLVViewport::GetDialogDSA()->GetViewport(), viewport.get());
    CDestroyWatch first(viewport.get()), second(viewport.get());
    viewport->AttachObserver(&first);
    viewport->AttachObserver(&second);
    EXPECT_TRUE(viewport->HasObservers());
    viewport.reset();
    EXPECT_EQ(first.notices, std::vector<bool>{true});
    EXPECT_EQ(second.notices, std::vector<bool>{true});
    EXPECT_EQ(CLVViewport::GetDialogDSA(), nullptr) << "no dialog stays bound to a viewport that is gone";
}

// The module handlers fill the viewport's menu for the viewer, with the exclusions applied.
TEST_F(LVViewportOnX, ThePopupMenuAsksTheModulesForTheirEntries) {
    NewDesk();
    CTestLVViewport* viewport = Show("ct.dcm", 0, 0, false);
    m_host.dispatcher.calls.clear();
    CMenu menu;
    menu.CreatePopupMenu();
    viewport->PostPopupMenu(&menu);
    EXPECT_EQ(m_host.dispatcher.calls, std::vector<std::string>{"popup 2 2 exclude"});
}

// The viewer's window makes its seven picture buttons before the
// framework's texts, each with its command id and its picture.
TEST_F(LVViewportOnX, TheViewingAreaWindowMakesSevenPictureButtons) {
    NewDesk();
    CUIViewingAreaWnd* wnd = m_desk->area->GetViewingSubArea(0)->GetWindow(0);
    ASSERT_NE(dynamic_cast<CLVViewingAreaWnd*>(wnd), nullptr);
    for (const CLVViewingAreaWnd::CButtonDef& def : CLVViewingAreaWnd::BUTTONS) {
        SCOPED_TRACE(def.commandId);
        auto* button = dynamic_cast<CUIBitmapButton*>(wnd->GetDlgItem(static_cast<int>(def.commandId)));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
        EXPECT_GT(button->GetImages().GetImageCount(), 0) << "picture " << def.bitmapId;
    }
}

// The dialog follows a click into another subtracted viewport and closes
// when a viewport without subtraction becomes active.
TEST_F(LVViewportOnX, TheDialogFollowsTheActiveViewport) {
    NewDesk();
    CTestLVViewport* first = Show("xa.dcm", 0);
    CTestLVViewport* second = Show("xa_two.dcm", 1, 1);
    CTestLVViewport* plain = Show("ct.dcm", 2);
    second->Activate(true);
    Toggle(second);
    first->Activate(true);
    Toggle(first);
    CDlgDSA* dialog = CLVViewport::GetDialogDSA();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Pump([&] { return dialog->IsWindowVisible() != FALSE; }));
    EXPECT_EQ(dialog->GetViewport(), first);
    EXPECT_EQ(dialog->GetMode(), CDlgDSA::modeOneMask);
    EXPECT_TRUE(Item(1245)->IsWindowEnabled());

    Click(second);
    ASSERT_TRUE(Pump([&] { return second->IsActive(); }));
    ASSERT_EQ(CLVViewport::GetDialogDSA(), dialog) << "the same dialog";
    EXPECT_EQ(dialog->GetViewport(), second);
    // Two range masks: only the landscape factor may change.
    EXPECT_EQ(dialog->GetMode(), CDlgDSA::modeSeveralMasks);
    for (UINT id : {1245u, 1240u, 1250u, 1259u, 1247u, 1242u, 1248u, 1243u})
        EXPECT_FALSE(Item(id)->IsWindowEnabled()) << id;
    for (UINT id : {1246u, 1241u, 1258u}) EXPECT_TRUE(Item(id)->IsWindowEnabled()) << id;

    Click(plain);
    ASSERT_TRUE(Pump([&] { return plain->IsActive(); }));
    EXPECT_EQ(CLVViewport::GetDialogDSA(), nullptr);
    EXPECT_NE(first->GetSubtractContext(), nullptr) << "the other viewports keep their subtraction";
    EXPECT_NE(second->GetSubtractContext(), nullptr);
}

// Typing 6 into the mask count beeps and puts the count back; a spin step
// from 0.3 writes 0.4 and shifts the mask; the close button ends the mode.
TEST_F(LVViewportOnX, TheDialogsEditsRefuseBeepStepAndClose) {
    NewDesk();
    CTestLVViewport* viewport = Show("xa.dcm", 0, 2);
    viewport->Activate(true);
    Toggle(viewport);
    CDlgDSA* dialog = CLVViewport::GetDialogDSA();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Pump([&] { return dialog->IsWindowVisible() != FALSE; }));
    EXPECT_EQ(Text(Item(1250)), CString(L"3")) << "the shown frame is the mask";
    EXPECT_EQ(Text(Item(1245)), CString(L"1"));

    CWnd* count = Item(1245);
    Click(count);
    ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() == count; }));
    ASSERT_EQ(NTest::Run("xdotool key --delay 20 End BackSpace"), 0);
    ASSERT_TRUE(Pump([&] { return Text(count).IsEmpty(); }));
    EXPECT_EQ(m_beeps, 0) << "an empty count changes nothing";
    ASSERT_EQ(NTest::Run("xdotool type 6"), 0);
    ASSERT_TRUE(Pump([&] { return m_beeps == 1 && Text(count) == L"1"; })) << Text(count).ToUtf8();
    EXPECT_EQ(dialog->GetMaskFrameCount(), 1);
    ASSERT_EQ(NTest::Run("xdotool key --delay 20 End BackSpace type 2"), 0);
    ASSERT_TRUE(Pump([&] { return dialog->GetMaskFrameCount() == 2; }));
    EXPECT_EQ(Text(Item(1250)), CString(L"3-4"));
    const CRangeMask* mask = viewport->GetSubtractContext()->FindRangeMask(viewport->GetImageContext());
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetFirstMaskFrameIndex(), 2);
    EXPECT_EQ(mask->GetLastMaskFrameIndex(), 3);
    EXPECT_EQ(m_beeps, 1);

    // The same count again changes nothing.
    ASSERT_EQ(NTest::Run("xdotool key --delay 20 End BackSpace type 2"), 0);
    ASSERT_TRUE(Pump([&] { return Text(count) == L"2"; }));
    EXPECT_EQ(m_beeps, 1);

    // 0.3 typed into the shift: "0." applies 0 and refreshes the dialog,
    // which leaves the focused edit's text alone so that the 3 follows it.
    CWnd* shiftX = Item(1247);
    Click(shiftX);
    ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() == shiftX; }));
    ASSERT_EQ(NTest::Run("xdotool key --delay 20 End BackSpace type --delay 50 0.3"), 0);
    ASSERT_TRUE(Pump([&] { return dialog->GetSettings().GetPixelShift().cx == 0.3; })) << Text(shiftX).ToUtf8();
    EXPECT_EQ(Text(shiftX), CString(L"0.3"));
    EXPECT_EQ(m_beeps, 1);
    // Then one click on the upper arrow of the shift's spin.
    CWnd* spin = Item(1242);
    CRect arrows;
    spin->GetClientRect(&arrows);
    Click(spin, CPoint(arrows.Width() / 2, arrows.Height() / 4));
    ASSERT_TRUE(Pump([&] { return Text(Item(1247)) == L"0.4"; })) << Text(Item(1247)).ToUtf8();
    mask = viewport->GetSubtractContext()->FindRangeMask(viewport->GetImageContext());
    ASSERT_NE(mask, nullptr);
    EXPECT_DOUBLE_EQ(mask->GetDSASettings().GetPixelShift().cx, 0.4);
    EXPECT_DOUBLE_EQ(mask->GetDSASettings().GetPixelShift().cy, 0);

    Click(Item(8));
    ASSERT_TRUE(Pump([&] { return viewport->GetSubtractContext() == nullptr; }));
    EXPECT_EQ(CLVViewport::GetDialogDSA(), nullptr);
    Pump([] { return false; }, 0.2);
}

TEST(DlgDSA, TheMaskFramesReadOneBased) {
    EXPECT_EQ(CDlgDSA::FormatMaskFrames(4, 3), CString(L"5-7"));
    EXPECT_EQ(CDlgDSA::FormatMaskFrames(4, 1), CString(L"5"));
}

} // namespace
