// ToolSuite's toolbar lists and its update rules in a viewer desktop on a
// real X display, over pydicom's CT_small: the window list follows the
// viewport's presets; a zoom typed into the zoom list and confirmed with
// Enter (xdotool) becomes a preset, zooms the viewport and renames the
// zoom commands of the stored shortcut table; an empty Enter on a built-in
// preset removes nothing; an open list or a focused edit is not refilled.
// The rules mark, enable and disable toolbar buttons and menu items
// through the layer's idle update pass. While the toolbar is customised
// the cine speed button is dragged by a press on its slider.
#include "viewerdesk.h"

#include "toolsuite/commands/commonupdateui.h"
#include "toolsuite/commands/genericeventhandler.h"
#include "toolsuite/controls/cinespeed.h"
#include "toolsuite/controls/combobtnwindow.h"
#include "toolsuite/controls/combobtnlists.h"
#include "toolsuite/controls/combobtnzoom.h"

#include "common/desktop/lvaccessors.h"
#include "common/desktop/lvbuttonmap.h"
#include "common/imagesettings/lvfiltermgr.h"
#include "common/imagesettings/lvfilterset.h"
#include "modelcore/codeditem.h"
#include "modelcore/keynote.h"
#include "modelcore/study.h"
#include "pixelvane/contextloader.h"
#include "pixelvane/filter.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/framework/uitoolbar.h"
#include "paneforge/framework/uiutils.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/zoompresets.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/vlutils.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/shortcuts.h"
#include "tagwidgets/displayconv.h"

#include <algorithm>
#include <utility>

namespace {

using NTest::Xdo;

constexpr UINT kWindowList = 30512;
constexpr UINT kZoomList = 30530;

// Zoom commands: relative 1 to 4, absolute 1 to 4.
const std::vector<UINT> kZoomCommands = {10009, 10010, 10011, 10012, 10014, 10015, 10016, 10017};

class ToolbarOnX : public NTest::CToolSuiteDeskTest {
protected:
    void SetUp() override {
        NTest::CToolSuiteDeskTest::SetUp();
        // The built-in zoom presets, as Common's start loads them.
        CGKey app;
        ASSERT_TRUE(app.OpenApp(L"Zoom", true));
        CUIZoomPresetMgr::Instance()->Load(app);
    }
    // A toolbar of the desktop's window made from ToolSuite's records in the
    // desktop's button map: the two lists, the zoom commands and 10759.
    void NewToolbar() {
        std::vector<UINT> ids = {kWindowList, kZoomList, 10759};
        ids.insert(ids.end(), kZoomCommands.begin(), kZoomCommands.end());
        ASSERT_NO_FATAL_FAILURE(NewToolbar(ids));
        m_windowList = dynamic_cast<CLVComboBtnWindow*>(m_toolbar->GetBtn(0));
        m_zoomList = dynamic_cast<CLVComboBtnZoom*>(m_toolbar->GetBtn(1));
        ASSERT_NE(m_windowList, nullptr) << "made through its record";
        ASSERT_NE(m_zoomList, nullptr) << "made through its record";
        ASSERT_TRUE(Pump([&] { return m_zoomList->IsWindowVisible() != FALSE; }));
    }
    void NewToolbar(const std::vector<UINT>& ids) {
        CLVDeskTopWnd* wnd = m_desk->wnd;
        wnd->SetButtonMap(m_desk->GetButtonMap()->GetMapPtr());
        m_toolbar = new CUIToolBar;
        m_toolbar->m_bAutoDelete = TRUE;
        wnd->GetControlBarManager()->SetToolBarInfo(m_toolbar);
        ASSERT_TRUE(m_toolbar->CreateEx(0, wnd, WS_CHILD | WS_VISIBLE | CBRS_TOP, 59530));
        ASSERT_TRUE(m_toolbar->SetButtons(ids.data(), static_cast<int>(ids.size())));
        wnd->DockControlBar(m_toolbar, AFX_IDW_DOCKBAR_TOP, 0, 0, 1.0f, 40);
        wnd->RecalcLayout();
    }
    // The idle pass as the application runs it for the desktop's window.
    void IdlePass() { m_desk->wnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE); }
    UINT Style(UINT id) const {
        for (int i = 0; i < m_toolbar->GetBtnCount(); ++i)
            if (m_toolbar->GetItemID(i) == id) return m_toolbar->GetBtn(i)->m_nStyle;
        return 0;
    }
    std::vector<UINT> Marked() const {
        std::vector<UINT> marked;
        for (UINT id : kZoomCommands)
            if (Style(id) & SEC_TBBS_CHECKED) marked.push_back(id);
        return marked;
    }
    static std::vector<CString> Entries(CComboBox* combo) {
        std::vector<CString> entries;
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            entries.push_back(text);
        }
        return entries;
    }
    static std::vector<CString> ZoomNames() {
        std::vector<CString> names;
        for (int i = 0; i < CUIZoomPresetMgr::Instance()->GetPresetCount(); ++i)
            names.push_back(CUIZoomPresetMgr::Instance()->GetPreset(i).GetName());
        return names;
    }
    // Types the text into the zoom list's edit and presses Enter there.
    void EnterZoom(const wchar_t* text) {
        CEdit* edit = m_zoomList->GetEdit();
        ASSERT_NE(edit, nullptr);
        CRect r;
        m_zoomList->GetWindowRect(&r);
        const std::string x = std::to_string(r.left + 10);
        ASSERT_TRUE(Xdo("mousemove --sync " + x + " " + std::to_string(r.bottom + 200) + " mousemove --sync " + x +
                        " " + std::to_string(r.CenterPoint().y) + " click 1"));
        ASSERT_TRUE(Pump([&] { return HasKeyboard(); })) << "the list never got the keyboard";
        edit->SetWindowText(text);
        ASSERT_TRUE(Xdo("key --clearmodifiers Return"));
        ASSERT_TRUE(Pump([&] { return !HasKeyboard(); })) << "Enter gives the keyboard to the viewport";
    }
    bool HasKeyboard() const {
        CWnd* focus = CWnd::GetFocus();
        return focus && (focus->m_hWnd == m_zoomList->m_hWnd || m_zoomList->IsChild(focus));
    }
    // A key for the command of that id and name is stored under the desktop's user key.
    bool Stored(UINT id, const wchar_t* name) {
        RG<CString> lines;
        m_desk->GetKeyUser().GetTagRGCString(&lines, L"AcceleratorKeys", L"", true);
        const std::string end = "," + std::to_string(id) + "," + CString(name).ToUtf8();
        for (int i = 0; i < lines.GetSize(); ++i)
            if (lines[i].ToUtf8().ends_with(end)) return true;
        return false;
    }
    static CVZoom Zoom(CUIViewport* viewport) { return viewport->GetImageContext()->GetZoom(); }

    CUIToolBar* m_toolbar = nullptr;
    CLVComboBtnWindow* m_windowList = nullptr;
    CLVComboBtnZoom* m_zoomList = nullptr;
};

// A command-UI that records what a rule says.
class CProbeUI : public CCmdUI {
public:
    explicit CProbeUI(UINT id) { m_nID = id; }
    int enabled = -1;
    int checked = -1;
    void Enable(BOOL on) override {
        enabled = on ? 1 : 0;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override { checked = check; }
};

// The rule as ToolSuite's handler answers it: enabled (-1: not said), check.
std::pair<int, int> Rule(UINT id) {
    CProbeUI probe(id);
    EXPECT_TRUE(CGenericEventHandler::Instance()->OnCommand(id, CN_UPDATE_COMMAND_UI, &probe, nullptr)) << id;
    return {probe.enabled, probe.checked};
}

TEST_F(ToolbarOnX, TheWindowListFollowsThePresetsAndTheWindowOfTheViewport) {
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVViewport* viewport = Show(0, 0);
    ASSERT_NO_FATAL_FAILURE(NewToolbar());
    IdlePass();
    RGQ<CDWindowLevel> presets;
    viewport->GetWindowLevelPresets(&presets);
    ASSERT_GT(presets.GetSize(), 1);
    std::vector<CString> names;
    for (int i = 0; i < presets.GetSize(); ++i) names.push_back(NLVUilUtils::GetWindowLevelName(*presets[i]));
    EXPECT_EQ(Entries(m_windowList), names);
    const int shown = NVLUtils::FindWindowLevelByDisplayName(presets, Window(viewport).GetDisplayName());
    EXPECT_EQ(m_windowList->GetCurSel(), shown);

    // Another preset: the same entries, the selection moves.
    const int other = shown == 0 ? 1 : 0;
    viewport->ChangePreset(other);
    IdlePass();
    EXPECT_EQ(Entries(m_windowList), names);
    EXPECT_EQ(m_windowList->GetCurSel(), other);
    // A window of the user's own matches no preset.
    ASSERT_TRUE(m_card->ApplyWindowLevel(CDWindowLevel(CDMinMaxPrime(3, 77), WT_DERIVED, CString()), true));
    IdlePass();
    EXPECT_EQ(m_windowList->GetCurSel(), -1);
}

TEST_F(ToolbarOnX, AZoomTypedWithEnterBecomesAPresetZoomsAndRenamesTheZoomCommands) {
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVViewport* viewport = Show(0, 0);
    ASSERT_NO_FATAL_FAILURE(NewToolbar());
    FocusFrame();
    IdlePass();
    EXPECT_EQ(Entries(m_zoomList), ZoomNames()) << "the first pass fills the list";
    ASSERT_EQ(ZoomNames().size(), 8u);
    // Ctrl+F6 on "2:1" in the user's stored table.
    const std::vector<CString> builtIn = ZoomNames();
    const UINT seededId =
        10197 + static_cast<UINT>(std::find(builtIn.begin(), builtIn.end(), CString(L"2:1")) - builtIn.begin());
    CUIShortcutTable seed(&m_desk->GetKeyUser(), CString());
    seed.AssignAccel(static_cast<DWORD>((VK_F1 + 5) | (HOTKEYF_CONTROL << 8)), seededId, CString(L"Image:Zoom:2:1"));
    ASSERT_TRUE(seed.Save());
    ASSERT_TRUE(Stored(seededId, L"Image:Zoom:2:1"));

    ASSERT_NO_FATAL_FAILURE(EnterZoom(L"1:2"));
    const std::vector<CString> names = ZoomNames();
    const auto added = std::find(names.begin(), names.end(), CString(L"0.50:1"));
    ASSERT_NE(added, names.end());
    EXPECT_TRUE(Zoom(viewport) == CVZoom(CVZoom::ABSOLUTE, 0.5));
    EXPECT_EQ(Entries(m_zoomList), names);
    // The desktop's table names each preset's command from 10197 on; the
    // stored key of "2:1" moved with its preset.
    CUIShortcutTable* live = m_desk->GetShortcuts();
    ASSERT_NE(live, nullptr);
    for (std::size_t i = 0; i < names.size(); ++i) {
        UINT id = 0;
        EXPECT_TRUE(live->NameToCommandID(CString(L"Image:Zoom:") + names[i], &id)) << names[i].ToUtf8();
        EXPECT_EQ(id, 10197 + i) << names[i].ToUtf8();
    }
    const UINT twoToOne = 10197 + static_cast<UINT>(std::find(names.begin(), names.end(), CString(L"2:1")) - names.begin());
    ASSERT_EQ(twoToOne, seededId + 1) << "0.50:1 comes before 2:1";
    EXPECT_TRUE(Stored(twoToOne, L"Image:Zoom:2:1"));
    EXPECT_FALSE(Stored(seededId, L"Image:Zoom:2:1"));

    // A factor above 100 is 100.
    ASSERT_NO_FATAL_FAILURE(EnterZoom(L"250"));
    EXPECT_EQ(Zoom(viewport).GetFactor(), 100.0);
    EXPECT_EQ(Zoom(viewport).GetType(), CVZoom::RELATIVE);
    EXPECT_EQ(ZoomNames().size(), names.size() + 1);

    // An empty Enter on a built-in preset asks nothing and removes nothing.
    CUIZoomPresetMgr* zooms = CUIZoomPresetMgr::Instance();
    ASSERT_GE(zooms->SetCurSel(CZoomPreset(CString(L"2:1"))), 0);
    const std::vector<CString> before = ZoomNames();
    ASSERT_NO_FATAL_FAILURE(EnterZoom(L""));
    EXPECT_EQ(ZoomNames(), before);

    // While the edit has the keyboard, or the list is open, a new preset waits.
    CEdit* edit = m_zoomList->GetEdit();
    edit->SetFocus();
    ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() && CWnd::GetFocus()->m_hWnd == edit->m_hWnd; }));
    edit->SetWindowText(L"3:");
    zooms->InsertSorted(CZoomPreset(CString(L"5:1")));
    IdlePass();
    CString typed;
    edit->GetWindowText(typed);
    EXPECT_EQ(typed, CString(L"3:")) << "the text being typed stays";
    EXPECT_EQ(static_cast<std::size_t>(m_zoomList->GetCount()), before.size());
    viewport->SetFocus();
    ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() != edit; }));
    m_zoomList->ShowDropDown(TRUE);
    IdlePass();
    EXPECT_EQ(static_cast<std::size_t>(m_zoomList->GetCount()), before.size());
    m_zoomList->ShowDropDown(FALSE);
    IdlePass();
    EXPECT_EQ(Entries(m_zoomList), ZoomNames());
}

TEST_F(ToolbarOnX, TheRulesMarkAndEnableButtonsAndMenuItems) {
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    ASSERT_NO_FATAL_FAILURE(NewToolbar());
    // Without a viewport: no zoom marked, nothing that needs an image.
    IdlePass();
    EXPECT_TRUE(Marked().empty());
    for (UINT id : {10757u, 10758u, 30527u, 30837u, 10090u, 10563u, 30398u, 10974u})
        EXPECT_EQ(Rule(id).first, 0) << id;

    CLVViewport* viewport = Show(0, 0);
    CVImageContext* context = viewport->GetImageContext();
    const struct {
        CVZoom zoom;
        std::vector<UINT> marked;
    } zooms[] = {
        {CVZoom(CVZoom::RELATIVE, 2.0), {10010}},
        {CVZoom(CVZoom::RELATIVE, 2.5), {}},
        {CVZoom(CVZoom::ABSOLUTE, 1.0), {10014}},
        {CVZoom(CVZoom::ABSOLUTE, 4.0), {10017}},
        {CVZoom(CVZoom::TRUE_SIZE, 1.0), {}},
    };
    for (const auto& c : zooms) {
        context->SetZoom(c.zoom);
        IdlePass();
        EXPECT_EQ(Marked(), c.marked) << c.zoom.GetType() << " " << c.zoom.GetFactor();
    }
    EXPECT_TRUE(Style(10759) & TBBS_DISABLED) << "10759 stays off";
    EXPECT_FALSE(Style(10010) & TBBS_DISABLED) << "the zoom rules leave enabling alone";

    EXPECT_EQ(Rule(10757).first, 1);
    EXPECT_EQ(Rule(30527).first, 1) << "a still image";
    EXPECT_EQ(Rule(30837).first, 0) << "one frame: no cine";
    EXPECT_EQ(Rule(10090).first, 0) << "monitors not calibrated";
    // The caliper is off at level 0 even when its display is on.
    context->SetShowCaliper(true, ANNOT_LEVEL_NONE);
    context->SetAnnotLevel(ANNOT_LEVEL_NONE);
    EXPECT_EQ(Rule(10563).first, 0);
    context->SetAnnotLevel(ANNOT_LEVEL_BASIC);
    context->SetShowCaliper(true, ANNOT_LEVEL_BASIC);
    EXPECT_EQ(Rule(10563), std::make_pair(1, 1));
    context->SetShowCaliper(false, ANNOT_LEVEL_BASIC);
    EXPECT_EQ(Rule(10563), std::make_pair(1, 0));

    // Undo by the state of the viewing area's commands.
    EXPECT_EQ(Rule(10974).first, 0);
    ASSERT_TRUE(m_card->ApplyWindowLevel(CDWindowLevel(CDMinMaxPrime(3, 77), WT_DERIVED, CString()), true));
    EXPECT_EQ(Rule(10974).first, 1);

    // Customising: the desktop answers every command itself then, so the rule is asked alone.
    EXPECT_EQ(Rule(NToolSuiteIds::kCmdCustomize).first, 1);
    m_desk->SetToolsCustomizing(true);
    EXPECT_EQ(Rule(NToolSuiteIds::kCmdCustomize).first, 0);
    m_desk->SetToolsCustomizing(false);

    // Menu items, updated by the frame.
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    for (UINT id : {10759u, 10010u, 10014u, 10974u})
        ASSERT_TRUE(menu.AppendMenu(MF_STRING, id, CString(L"item")));
    context->SetZoom(CVZoom(CVZoom::ABSOLUTE, 1.0));
    // As the frame fills a popup before it opens.
    m_desk->wnd->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.m_hMenu), 0);
    EXPECT_TRUE(menu.GetMenuState(10759, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(menu.GetMenuState(10010, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(menu.GetMenuState(10014, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(menu.GetMenuState(10974, MF_BYCOMMAND) & MF_GRAYED) << "an undoable window was applied";
}

TEST_F(ToolbarOnX, TheImageListsFollowFiltersShutterAndKeyNotes) {
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    CLVViewport* viewport = Show(0, 0);
    ASSERT_NO_FATAL_FAILURE(NewToolbar({30515, 622, 654, 656}));
    auto* filters = dynamic_cast<CLVComboBtnFilter*>(m_toolbar->GetBtn(0));
    auto* masks = dynamic_cast<CLVComboBtnMaskType*>(m_toolbar->GetBtn(1));
    auto* states = dynamic_cast<CLVComboBtnPresState*>(m_toolbar->GetBtn(2));
    auto* notes = dynamic_cast<CLVComboBtnKeyNote*>(m_toolbar->GetBtn(3));
    ASSERT_TRUE(filters && masks && states && notes) << "made through their records";
    CVImageContext* context = viewport->GetImageContext();

    // Filters: the reset first, then the set's filters; the applied one selected.
    // A CT set with the standard filters.
    CLVFilterMgr* mgr = CLVFilterMgr::Instance();
    const auto standard = CLVFilterSet::CreateStandardFilterSet();
    auto ct = std::make_unique<CLVFilterSet>(CString(L"CT"), CString());
    for (int i = 0; i < standard->GetCount(); ++i) ct->AddFilter(ref_ptr<const CVFilter>(standard->GetFilter(i)));
    if (mgr->FindFilterSet(ct->GetName()) >= 0)
        mgr->ModifyFilterSet(std::move(ct));
    else
        mgr->AddSortedFilterSet(std::move(ct));
    const CLVFilterSet* set = mgr->FindFilterSet(context->GetImage());
    ASSERT_NE(set, nullptr);
    ASSERT_GE(set->GetCount(), 2);
    const struct {
        int applied; // -1: none
        int selected;
    } filterCases[] = {{-1, 0}, {1, 2}, {0, 1}};
    for (const auto& c : filterCases) {
        context->SetFilter(c.applied < 0 ? nullptr : ref_ptr<const CVFilter>(set->GetFilter(c.applied)));
        IdlePass();
        EXPECT_EQ(filters->GetCount(), set->GetCount() + 1);
        EXPECT_EQ(filters->GetItemData(0), CLVFilterMgr::Instance()->GetFilterResetId());
        EXPECT_EQ(filters->GetItemData(2), set->GetFilterId(1));
        EXPECT_EQ(filters->GetCurSel(), c.selected) << c.applied;
    }

    // The mask type: usable for a shuttered image, at the viewport's type;
    // without a shutter disabled and unselected, its entries kept.
    const struct {
        NVAnnot::EShutterState shutter;
        EUIMaskType type;
        bool enabled;
        int selected;
    } maskCases[] = {
        {NVAnnot::SHUTTER_SHOW, maskInvertedWindowROI, true, 1},
        {NVAnnot::SHUTTER_NONE, maskInvertedWindowROI, false, -1},
        {NVAnnot::SHUTTER_SHOW, maskShutter, true, 0},
    };
    for (const auto& c : maskCases) {
        context->SetShutterState(c.shutter);
        viewport->SetMaskType(c.type);
        IdlePass();
        EXPECT_EQ(masks->IsWindowEnabled() != FALSE, c.enabled) << c.shutter;
        EXPECT_EQ(masks->GetCurSel(), c.selected) << c.shutter;
        EXPECT_EQ(masks->GetCount(), 2);
    }

    // Key notes: an empty one, and one titled by its coded concept with a description.
    CDStudy* study = context->GetStudy();
    ASSERT_NE(study, nullptr);
    IdlePass();
    const int before = study->GetKeyNoteCount();
    EXPECT_EQ(notes->GetCount(), before) << "the viewing manager's own note";
    EXPECT_TRUE(notes->IsWindowEnabled());
    auto empty = CDKeyNote::CreateInstance(900, 1);
    auto titled = CDKeyNote::CreateInstance(900, 2);
    CDCodedItem title;
    title.m_codingSchemeDesignator = L"DCM";
    title.m_codeValue = L"113000";
    title.m_codeMeaning = L"Of Interest";
    ASSERT_TRUE(titled->SetLabel(title));
    titled->SetDescription(L"follow-up");
    CDKeyNote* titledNote = titled.get();
    ASSERT_TRUE(study->AddKeyNote(std::move(empty)));
    ASSERT_TRUE(study->AddKeyNote(std::move(titled)));
    ASSERT_TRUE(titledNote->InsertImageRef(context->GetImage()));
    IdlePass();
    ASSERT_EQ(notes->GetCount(), before + 2);
    const std::vector<CString> entries = Entries(notes);
    EXPECT_EQ(entries[static_cast<std::size_t>(before)], CString(L"(none)"));
    EXPECT_EQ(entries[static_cast<std::size_t>(before) + 1],
              NVevavAzo::GetDisplayString(NDcm::CTag(0x0040, 0xA043), L"7010\\DCM\\\\113000\\Of Interest") +
                  L", follow-up");
    EXPECT_NE(entries[static_cast<std::size_t>(before) + 1].Find(L"Of Interest, follow-up"), -1)
        << entries[static_cast<std::size_t>(before) + 1].ToUtf8();
    EXPECT_EQ(notes->GetItemData(before + 1), reinterpret_cast<DWORD_PTR>(titledNote));

    // Presentation states: none for an image without loaders.
    IdlePass();
    RGR<IVContextLoader> loaders;
    NLVAccessors::GetContextLoaders(&loaders, viewport);
    EXPECT_EQ(states->GetCount(), loaders.GetSize());
    EXPECT_EQ(states->IsWindowEnabled() != FALSE, loaders.GetSize() > 0);
}

// Counts the frames of a cine.
class CFrameCounter : public TIObserver<CVMsgCineContext> {
public:
    CFrameCounter() { TMsg<CVMsgCineContext>::AttachObserver(this); }
    ~CFrameCounter() { TMsg<CVMsgCineContext>::DetachObserver(this); }
    void OnNotify(const CVMsgCineContext& message) override {
        if (message.GetType() == CVMsgCineContext::eFrameChanged) ++frames;
    }
    int frames = 0;
};

TEST_F(ToolbarOnX, TheCineSpeedControlsFollowTheActiveCine) {
    // The indicator's texts: the speed rounded in three places, the direction before it.
    const struct {
        bool running;
        double speed;
        EVCineDir direction;
        const wchar_t* text;
    } texts[] = {
        {true, 7.6, CINE_UP, L"<   8 fps"},
        {true, 30.0, CINE_DOWN, L">  30 fps"},
        {true, 12.4, CINE_BOUNCE, L" 12 fps"},
        {false, 30.0, CINE_DOWN, L"  0 fps"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(NLVCineSpeed::SpeedText(t.running, t.speed, t.direction), CString(t.text)) << CString(t.text).ToUtf8();

    ASSERT_NO_FATAL_FAILURE(WriteViewportFixture());
    ASSERT_NO_FATAL_FAILURE(NewDesk({m_dir / "ct.dcm"}));
    ASSERT_NO_FATAL_FAILURE(NewToolbar({30401, 30838}));
    auto* speed = dynamic_cast<CLVCineSpeedBtn*>(m_toolbar->GetBtn(0));
    auto* indicator = dynamic_cast<CLVCineSpeedIndicator*>(m_toolbar->GetBtn(1));
    ASSERT_NE(speed, nullptr) << "made through its record";
    ASSERT_NE(indicator, nullptr) << "made through its record";
    CString text;
    indicator->GetWindowText(text);
    EXPECT_EQ(text, CString(L"0"));

    // A still image: no cine to set.
    Show(0, 0);
    IdlePass();
    EXPECT_FALSE(speed->GetSlider().IsWindowEnabled());
    indicator->GetWindowText(text);
    EXPECT_EQ(text, CString(L"  0 fps"));

    CLVViewport* viewport = Show(2, 1);
    ASSERT_TRUE(m_lastSeries->StartCine(viewport));
    CVCineContext* cine = viewport->GetCineContext();
    ASSERT_NE(cine, nullptr);
    cine->SetPaused(true);
    cine->SetSpeed(30);
    IdlePass();
    EXPECT_TRUE(speed->GetSlider().IsWindowEnabled());
    EXPECT_EQ(speed->GetSlider().GetPos(), 30);

    // Stepping the slider: line left stays at 1, page right stops at 100, the end of tracking keeps the speed.
    const auto step = [&](int from, UINT code, int position) {
        cine->SetSpeed(from);
        speed->SendMessage(WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(speed->GetSlider().m_hWnd));
        return cine->GetSpeed();
    };
    EXPECT_EQ(step(1, TB_LINEUP, 0), 1);
    EXPECT_EQ(step(98, TB_PAGEDOWN, 0), 100);
    EXPECT_EQ(step(40, TB_ENDTRACK, 90), 40);
    EXPECT_EQ(step(40, TB_THUMBTRACK, 55), 55);
    EXPECT_EQ(step(40, TB_BOTTOM, 0), 100);

    // A running cine: the indicator writes its text only when the text changes.
    cine->SetSpeed(30);
    CFrameCounter counter;
    const int writes = indicator->GetTextWrites();
    cine->SetPaused(false);
    // On a loaded machine the first measured speed may come late: the cine
    // runs until it has shown 60 frames and the indicator the running cine.
    ASSERT_TRUE(Pump(
        [&] {
            indicator->GetWindowText(text);
            return counter.frames >= 60 && text.ToUtf8().starts_with("> ");
        },
        30))
        << counter.frames << " frames, " << text.ToUtf8();
    cine->SetPaused(true);
    EXPECT_LT(indicator->GetTextWrites() - writes, counter.frames / 4) << counter.frames << " frames";
    EXPECT_GE(indicator->GetTextWrites() - writes, 1);
}

// While its toolbar is customised the speed button is dragged by a press on
// its slider, as any button is; afterwards the slider takes the press again.
TEST_F(ToolbarOnX, TheCineSpeedButtonIsDraggedWhileTheToolbarIsCustomised) {
    ASSERT_NO_FATAL_FAILURE(NewDesk());
    ASSERT_NO_FATAL_FAILURE(NewToolbar({30401, kZoomCommands[0], kZoomCommands[1]}));
    auto* speed = dynamic_cast<CLVCineSpeedBtn*>(m_toolbar->GetBtn(0));
    ASSERT_NE(speed, nullptr);
    ASSERT_TRUE(Pump([&] { return speed->GetSlider().IsWindowVisible() != FALSE; }));
    const auto ids = [&] {
        std::vector<UINT> now;
        for (int i = 0; i < m_toolbar->GetBtnCount(); ++i) now.push_back(m_toolbar->GetItemID(i));
        return now;
    };
    const auto screen = [&](CPoint p) {
        m_toolbar->ClientToScreen(&p);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    };
    // From the middle of the slider to just short of the last button's right edge.
    const auto drag = [&] {
        CRect slider;
        speed->GetSlider().GetWindowRect(&slider);
        m_toolbar->ScreenToClient(&slider);
        const CPoint from = slider.CenterPoint();
        const CRect last = m_toolbar->GetBtn(m_toolbar->GetBtnCount() - 1)->GetRect();
        const CPoint to(last.right - 2, last.CenterPoint().y);
        EXPECT_TRUE(Xdo("mousemove --sync " + screen(from) + " mousedown 1 mousemove " +
                        screen(CPoint(from.x + 6, from.y + 3)) + " mousemove " + screen(to) + " mousemove " +
                        screen(CPoint(to.x + 1, to.y)) + " mouseup 1"));
    };
    SECToolBarManager* manager = m_desk->wnd->GetControlBarManager();
    manager->EnableConfigMode(TRUE);
    drag();
    const std::vector<UINT> moved = {kZoomCommands[0], kZoomCommands[1], 30401};
    EXPECT_TRUE(Pump([&] { return ids() == moved; })) << "the speed button stays first";
    manager->EnableConfigMode(FALSE);
    speed = dynamic_cast<CLVCineSpeedBtn*>(m_toolbar->GetBtn(m_toolbar->GetBtnCount() - 1));
    ASSERT_NE(speed, nullptr) << "the moved button is a speed button";
    ASSERT_TRUE(Pump([&] { return speed->GetSlider().IsWindowVisible() != FALSE; }));
    // Not customised: a press on the slider is the slider's, the buttons stay.
    drag();
    Pump([] { return false; }, 0.3);
    EXPECT_EQ(ids(), moved);
}

} // namespace
