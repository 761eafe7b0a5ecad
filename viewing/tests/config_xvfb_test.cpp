// The viewer's configuration sheet on a real X display (Xvfb): the pages each
// user is offered and their order, what Cancel and OK write (stores read by
// sqlite3), the monitor-group check, the popup-menu exclusions over a
// dispatcher double, the predefined-text parsing, the cutline settings
// carried into the display engine and the image stacks, the thumbnail
// fonts, the label sample following keys typed by xdotool, and each page's
// grab against its committed picture.
#include "../../paneforge/tests/modal_xvfb_fixture.h"
#include "storesql.h"

#include "../../common/tests/hostdouble.h"
#include "../../tagwidgets/tests/langbundles.h"
#include "basecraft/registry.h"
#include "basecraft/security.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/popupmenuexclude.h"
#include "inkmarks/annotsettings.h"
#include "modelcore/imagestack.h"
#include "paneforge/viewing/predeftexts.h"
#include "pixelvane/annotcls.h"
#include "pixelvane/annotviewport.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "svcbridge/connection/cnclient.h"
#include "testsupport/shotcompare.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/vwprops.h"
#include "widgetry/monitorsystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using V = std::vector<std::string>;

// Finds a message box by its shape: a visible top-level window with a direct child of id 1001, the
// control whose text the tests read as the message. It returns null while no box is up, so steps
// use it both to wait for a box and to wait until it is gone.
CWnd* Box() {
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && w->GetDlgItem(1001)) return w;
    return nullptr;
}

std::string Text(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return text.ToUtf8();
}

// The id must name a control the dialog really has, since the text is read straight through the
// looked-up pointer. Page controls exist only once the page's window is created, so calls belong
// in steps that run after Shown.
std::string Item(CWnd* dialog, int id) { return Text(dialog->GetDlgItem(id)); }

// Sends real X input through xdotool, so keys and clicks take the same way as a user's. Standard
// error is folded into the output so that a failed call prints xdotool's own words, and EXPECT
// lets the running modal loop go on to its end.
void Xdo(const std::string& args) {
    std::string out;
    EXPECT_EQ(NTest::Run("xdotool " + args + " 2>&1", &out), 0) << out;
}

// Clicks the middle of the control in screen coordinates with the real pointer. The control has to
// be visible and uncovered, because X delivers the click to whatever window lies at that point.
void ClickOn(CWnd* dialog, int id) {
    CRect r;
    dialog->GetDlgItem(id)->GetWindowRect(&r);
    Xdo("mousemove " + std::to_string(r.CenterPoint().x) + " " + std::to_string(r.CenterPoint().y) + " click 1");
}

// The window id of the font dialog the window layer shows; empty while none shows.
std::string FontDialog() {
    // The search exits with a nonzero status when no window matches, which becomes the empty
    // string. When several match, only the first line is kept; without a newline find gives npos
    // and substr keeps the whole output.
    std::string out;
    if (NTest::Run("xdotool search --onlyvisible --name '^Select Font$' 2>/dev/null", &out) != 0) return {};
    return out.substr(0, out.find('\n'));
}

// Focuses the dialog before typing, because the keys go to the window that holds the focus. Wait
// until FontDialog is not empty before calling this, or the command is built without a window id.
void FontDialogKeys(const std::string& keys) { Xdo("windowfocus " + FontDialog() + " key --delay 50 " + keys); }

// Delivers the notification of a click without moving the pointer. It is posted, so the step
// returns before the page handles it and the effect must be awaited in a later step. The
// notification alone does not tick a check box; a caller that needs the tick sets it first.
void Press(CWnd* dialog, int id) {
    dialog->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
}

// Grabs land in the directory named by LV_XVFB_OUT, or in the current directory when the variable
// is not set.
std::string OutDir() { return std::getenv("LV_XVFB_OUT") ? std::getenv("LV_XVFB_OUT") : "."; }

// Reads the labels off the tab control itself, so the result is the order the user sees and not
// the order of the sheet's members. The buffer holds 64 characters with the terminator, so a
// longer label would come back cut.
std::vector<std::string> Tabs(CPropertySheet& sheet) {
    std::vector<std::string> tabs;
    CTabCtrl* tab = sheet.GetTabControl();
    for (int i = 0; i < tab->GetItemCount(); ++i) {
        wchar_t text[64] = {};
        TCITEMW item;
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        tab->GetItem(i, &item);
        tabs.push_back(CString(text).ToUtf8());
    }
    return tabs;
}

// One popup menu entry of the dispatcher double: a command, or a submenu (id 0).
struct SEntry {
    UINT id;
    const wchar_t* text;
};

// Gives each test fresh stores, both modules initialised against a host double, and a dispatcher
// whose menus come from m_entries. Several of the things set up are process-wide (module infos,
// viewport and annotation settings, the dispatcher pointer), so whatever SetUp points at this
// object or its stores has to be released in TearDown.
class ViewerConfig : public NTest::CModalOnX {
protected:
    void SetUp() override {
        CModalOnX::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so its failure has to be
        // looked up here before anything relies on the display or the stores.
        if (HasFatalFailure()) return;
        NTagWidgetsTest::AddBundles(m_bundles, {"Viewing_en-us.lvlang"});
        MachineKey(L"Modules\\Common");
        MachineKey(L"Modules\\Viewing");
        // The same two paths are created under the current user as well, because the pages read
        // and write both a machine and a user store.
        for (const wchar_t* path : {L"Modules\\Common", L"Modules\\Viewing"}) {
            CGRegKey user;
            ASSERT_TRUE(user.Open(HKEY_CURRENT_USER, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), path), KEY_ALL_ACCESS,
                                  true));
        }
        // The global dispatcher points into this fixture's own member. TearDown clears it again,
        // since the member dies with the fixture.
        g_pEventDispatcher = &m_host.dispatcher;
        // The callback reads m_entries when a menu is asked for, not now. A test can therefore
        // fill the list after SetUp, as long as it does so before the popup page opens.
        m_host.dispatcher.fillMenu = [this](CMenu* menu) {
            for (const SEntry& e : m_entries) {
                if (e.id) {
                    menu->AppendMenu(MF_STRING, e.id, e.text);
                } else {
                    auto sub = std::make_unique<CMenu>();
                    sub->CreatePopupMenu();
                    // The entry inside the submenu is there to be ignored: the popup page is
                    // expected to list the submenu as one line and not to descend to "inside".
                    sub->AppendMenu(MF_STRING, 9999, L"inside");
                    menu->AppendMenu(MF_POPUP, std::move(sub), e.text);
                }
            }
        };
        ASSERT_NE(CCommonModuleInfo::Instance()->Init(0, m_host.Host()), 0);
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(1, m_host.Host()));
        // The viewport settings are static and may still hold what an earlier test in this process
        // loaded, so they are reset before being initialised from this test's machine key.
        CVAnnotViewport::ResetSettings();
        MachineKey(L"ViewportAnnotations\\Default");
        CVAnnotViewport::InitSettings(MachineKey());
        CGKey fonts;
        ASSERT_TRUE(CVAnnotViewport::GetViewportAnnotSettings(&fonts));
        CCtlFontInfo(L"Arial", 140, 0, true).SaveToRegistry(&fonts, CString());
        MachineKey(L"ImageAnnotations\\Cutline");
        // From here on the annotation settings work on this test's machine key. The
        // predefined-text, tick-rate and cutline tests write through the same object, and TearDown
        // swaps in an empty key.
        CAnnotSettings::InitFromKey(MachineKey());
        // The Machine page asks the connection service for origins: a pipe nobody serves refuses at once.
        CGKey services;
        // The pipe name carries the process id, so two test runs on one machine cannot meet on the
        // same name.
        ASSERT_TRUE(services.OpenVestral(L"Services", true));
        ASSERT_TRUE(services.SetTagCString(CSCN_CIClient::kPipeSetting,
                                           CString::FromUtf8("\\\\.\\pipe\\LvViewerConfig" + std::to_string(::getpid()) + "\\Connect")));
    }
    // The annotation settings, the viewport settings and the module let go of their keys before
    // the base class tears down the stores, and the dispatcher pointer is cleared while the host
    // double still exists.
    void TearDown() override {
        CAnnotSettings::Get()->SetKey(CGKey());
        CVAnnotViewport::ResetSettings();
        CViewModuleInfo::Instance()->Terminate();
        g_pEventDispatcher = nullptr;
        CModalOnX::TearDown();
    }
    // Runs a modal call with its steps and hands RunModalSteps a closing action as well. That
    // action closes message boxes first and only then cancels the windows, because a dialog with a
    // box in front of it cannot end before the box does.
    INT_PTR Run(const std::function<INT_PTR()>& run, std::vector<SModalStep> steps) {
        return RunModalSteps(run, std::move(steps), [] {
            // WM_CLOSE is sent and not posted, so a closed box is gone before Box looks for the
            // next one. The bound of four keeps the loop finite even if a box refuses to close.
            for (int i = 0; i < 4; ++i)
                if (CWnd* box = Box()) box->SendMessage(WM_CLOSE);
            for (CWnd* w : NUi::GetTopLevelWindows())
                if (w->IsWindowVisible()) w->PostMessage(WM_COMMAND, IDCANCEL);
        });
    }
    // A sheet of one page, run with the steps.
    INT_PTR RunPage(CUIPropertyPage& page, std::vector<SModalStep> steps) {
        // The sheet keeps the address of the caller's page, so the page is declared in the test
        // and outlives the sheet. That also lets a test read the page after the run, when the
        // sheet is already destroyed.
        CUIPropertySheetWithDefault sheet(L"Viewer");
        sheet.AddPage(&page);
        return Run([&] { return sheet.DoModal(); }, std::move(steps));
    }
    // The page has no window until the sheet is running, so the handle is tested before visibility
    // is asked. The returned function refers to the page and must not be called after the page is
    // gone.
    static std::function<bool()> Shown(CWnd& page) {
        return [&page] { return page.m_hWnd && page.IsWindowVisible(); };
    }
    // Every value both stores hold, sorted.
    std::vector<std::string> Everything() {
        // User rows get the prefix "user:" so that the same key and value in both stores stay
        // distinguishable, as in "user:modules\viewing|ShowMenu|1". The sorting is needed by
        // callers that compare two snapshots with set_difference.
        std::vector<std::string> rows = NViewTest::Values(MachineFile(), "");
        for (const std::string& row : NViewTest::Values(UserFile(), "")) rows.push_back("user:" + row);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Creates the Cutline key below the annotation settings when it is absent. The check is an
    // EXPECT because the function returns a value, and gtest's ASSERT macros can only leave
    // functions returning void.
    CGKey Cutline() {
        CGKey annotations, cutline;
        CAnnotSettings::Get()->GetKey(&annotations);
        EXPECT_TRUE(cutline.Open(annotations, L"Cutline", true));
        return cutline;
    }
    // The viewer's permission ConfigureFilters held or withdrawn.
    void FilterEditing(bool held) {
        // The permission counts as held when the value is absent, so granting means deleting it
        // and withdrawing means writing 0. The assertions here leave only this function; a caller
        // has to ask HasFatalFailure afterwards.
        CGRegKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER,
                             CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), L"Modules\\Viewing\\Permissions"),
                             KEY_ALL_ACCESS, true));
        if (held)
            key.DeleteValue(L"ConfigureFilters");
        else
            ASSERT_TRUE(key.SetValue(L"ConfigureFilters", DWORD{0}));
        // The module answers from permissions it has already read, so they are read again after
        // the store changed; the next line confirms that the change arrived.
        CViewModuleInfo::Instance()->RefreshPermissions(false);
        ASSERT_EQ(CViewModuleInfo::Instance()->HasPermission(CViewModuleInfo::ConfigureFilters), held);
    }

    // The module names stand in the order of the indexes 0 and 1 that SetUp passes to the two Init
    // calls. Keep the three places in step.
    NTest::CHostDouble m_host{{L"Common", L"Viewing"}};
    // Empty unless a test fills it, which leaves the dispatcher's menus without entries.
    std::vector<SEntry> m_entries;
};

// ---- the General page ---------------------------------------------------------------

TEST(MonitorGroupText, TwoGroupsAcceptEachGroupOnceAndTheProtocolGroupMustBeNamed) {
    // The text counts groups from 1 and the result from 0, so "2,1" gives {1, 0}. Repeated commas
    // between numbers are skipped but a trailing one is refused. "12" is the single number twelve,
    // not groups 1 and 2, and the row of nines exceeds 64 bits and must be refused, not wrapped
    // into range. Empty text is valid and names no group.
    const struct {
        const wchar_t* text;
        bool valid;
        std::vector<int> groups;
    } cases[] = {
        {L"1 2", true, {0, 1}}, {L"2,1", true, {1, 0}}, {L"  1 ,, 2", true, {0, 1}}, {L"1 1", false, {}},
        {L"0", false, {}},      {L"3", false, {}},      {L"1 2,", false, {}},        {L"", true, {}},
        {L"12", false, {}},     {L"99999999999999999999", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        RG<int> groups;
        EXPECT_EQ(CPropVWGeneral::CheckMonitorGroups(c.text, 2, &groups), c.valid);
        // What the list holds after a refusal is left open, so it is compared for accepted texts
        // only.
        if (!c.valid) continue;
        std::vector<int> got;
        for (int i = 0; i < groups.GetSize(); ++i) got.push_back(groups[i]);
        EXPECT_EQ(got, c.groups);
    }
    // The list is zero-based while the protocol group is not: second holds 1, which is group 2, so
    // 2 passes and 1 fails. With the empty list only the range 1 to 2 is checked, so 3 fails.
    RG<int> none, second;
    second.Add(1);
    EXPECT_TRUE(CPropVWGeneral::CheckHangingProtocolGroup(1, none, 2)) << "empty text: 1 lies in the groups";
    EXPECT_TRUE(CPropVWGeneral::CheckHangingProtocolGroup(2, none, 2));
    EXPECT_FALSE(CPropVWGeneral::CheckHangingProtocolGroup(3, none, 2));
    EXPECT_FALSE(CPropVWGeneral::CheckHangingProtocolGroup(1, second, 2)) << "a group the text does not name";
    EXPECT_TRUE(CPropVWGeneral::CheckHangingProtocolGroup(2, second, 2));
}

// Each step records the sample and then causes the next change, and the following step waits until
// the sample differs from the last one recorded. The waits are what tie the typed keys, which
// arrive through the X server, to the right sample: "103/9" loses its slash, then gains "-" and
// then ":".
TEST_F(ViewerConfig, TheLabelSampleFollowsEachKeyTypedInTheSeparatorAndEachPickedReference) {
    CPropVWGeneral page;
    page.Construct(1);
    std::vector<std::string> samples;
    std::string picked;
    auto sample = [&] { return Item(&page, CPropVWGeneral::kLabelSample); };
    const INT_PTR result = RunPage(
        page, {{Shown(page),
                [&] {
                    samples.push_back(sample());
                    CRect r;
                    page.GetDlgItem(CPropVWGeneral::kLabelSeparator)->GetWindowRect(&r);
                    // The box's rectangle reaches over its list: the field is at its top.
                    Xdo("mousemove " + std::to_string(r.left + 8) + " " + std::to_string(r.top + 8) +
                        " click 1 key End BackSpace");
                }},
               {[&] { return sample() != samples.back(); },
                [&] {
                    samples.push_back(sample());
                    Xdo("type -");
                }},
               {[&] { return sample() != samples.back(); },
                [&] {
                    samples.push_back(sample());
                    Xdo("type :");
                }},
               {[&] { return sample() != samples.back(); },
                [&] {
                    samples.push_back(sample());
                    auto* box = static_cast<CComboBox*>(page.GetDlgItem(CPropVWGeneral::kLabelSeries));
                    box->SetCurSel(1);
                    // SetCurSel does not notify the parent, so the selection change is announced
                    // by hand. It is sent and not posted, because the next line reads the sample
                    // that the page's handler must already have rewritten.
                    page.SendMessage(WM_COMMAND, MAKEWPARAM(CPropVWGeneral::kLabelSeries, CBN_SELCHANGE),
                                     reinterpret_cast<LPARAM>(box->m_hWnd));
                    picked = sample();
                    page.GetParent()->PostMessage(WM_COMMAND, IDOK);
                }}});
    EXPECT_EQ(result, IDOK);
    // Every intermediate text is expected, so a page that refreshed the sample only when the field
    // loses focus would never pass the first wait. Picking the second series entry then turns the
    // 103 into 1 and keeps the typed separator.
    EXPECT_EQ(samples, V({"103/9", "1039", "103-9", "103-:9"}));
    EXPECT_EQ(picked, "1-:9");
    const auto common = NViewTest::Values(UserFile(), "Modules\\Common");
    EXPECT_NE(std::find(common.begin(), common.end(), "modules\\common|LabelSeparator|-:"), common.end())
        << ::testing::PrintToString(common);
}

TEST_F(ViewerConfig, AWrongMonitorGroupTextOrProtocolGroupKeepsThePageOpenOnItsControl) {
    // Each monitor a group of its own.
    for (const wchar_t* group : {L"Monitors\\Group 0", L"Monitors\\Group 1"}) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(group, true));
        ASSERT_TRUE(key.SetTagCString(L"MonitorLayout", L"1 1"));
    }
    // The monitor system is a singleton that may already have been built from other keys.
    // Terminating it makes the next call build it again, now with the two groups written above.
    CCtlMonitorSystem::Instance()->Terminate();
    ASSERT_EQ(CCtlMonitorSystem::Instance()->GetMonitorGroupCount(), 2);
    // A guard and not a last line, so that the two-group layout is dropped on every way out,
    // including a failed assertion. Later tests then build the monitor system from their own keys.
    struct SRebuild {
        ~SRebuild() { CCtlMonitorSystem::Instance()->Terminate(); }
    } rebuild;
    CPropVWGeneral page;
    page.Construct(1);
    ASSERT_TRUE(page.HasMonitorGroupItems());
    std::vector<std::string> boxes;
    std::vector<int> focus;
    std::vector<SModalStep> steps = {{Shown(page), [] {}}};
    // One pair for each check. "1 1" repeats a group and fails the group text; "2" is a valid text
    // but does not name protocol group 1, so only the second check fails.
    for (const auto& texts : std::vector<std::pair<const wchar_t*, const wchar_t*>>{{L"1 1", L"1"}, {L"2", L"1"}}) {
        const wchar_t* groups = texts.first;
        const wchar_t* hp = texts.second;
        // The two pointers are captured by value because the steps run long after the loop's
        // variables are gone. They point at string literals, which stay valid.
        steps.push_back({[] { return true; }, [&page, groups, hp] {
                             page.GetDlgItem(CPropVWGeneral::kMonitorGroups)->SetWindowText(groups);
                             page.GetDlgItem(CPropVWGeneral::kMonitorGroupHP)->SetWindowText(hp);
                             // OK is posted because the page answers with a message box that runs
                             // its own modal loop. A sent message would not return until the box
                             // is closed, and the step that closes it could not run.
                             page.GetParent()->PostMessage(WM_COMMAND, IDOK);
                         }});
        steps.push_back({[] { return Box() != nullptr; }, [&] {
                             boxes.push_back(Text(Box()) + ": " + Text(Box()->GetDlgItem(1001)));
                             Box()->SendMessage(WM_CLOSE);
                         }});
        steps.push_back({[] { return Box() == nullptr; }, [&] {
                             // Read only after the box has gone, when the focus is back in the
                             // page and shows which control the user is being led to.
                             CWnd* focused = CWnd::GetFocus();
                             focus.push_back(focused ? focused->GetDlgCtrlID() : 0);
                         }});
    }
    steps.push_back({[] { return true; }, [&] {
                         // The protocol group still holds "1" from the last refused try. Naming
                         // both groups makes that same value valid, so the sheet closes this time.
                         page.GetDlgItem(CPropVWGeneral::kMonitorGroups)->SetWindowText(L"2, 1");
                         page.GetParent()->PostMessage(WM_COMMAND, IDOK);
                     }});
    EXPECT_EQ(RunPage(page, std::move(steps)), IDOK);
    EXPECT_EQ(boxes, V({"Workstation: Invalid monitor group configuration, please enter values between 1 and 2.",
                        "Workstation: Hanging protocol monitor group is not valid"}));
    EXPECT_EQ(focus, std::vector<int>({CPropVWGeneral::kMonitorGroups, CPropVWGeneral::kMonitorGroupHP}));
    // The text goes to the machine store as it was typed, with its comma and space, and not in a
    // normalised form.
    const auto module = NViewTest::Values(MachineFile(), "Modules\\Viewing");
    EXPECT_NE(std::find(module.begin(), module.end(), "modules\\viewing|MonitorGroups|2, 1"), module.end())
        << ::testing::PrintToString(module);
}

// ---- the popup-menu page --------------------------------------------------------------

TEST(PopupExclusions, ASubmenuByTextACommandByTheIdAtItsTextsPlace) {
    // The two lists are parallel: the id at a position belongs to the text at the same position.
    RG<unsigned long> ids;
    RG<CString> texts;
    for (auto [id, text] : std::vector<std::pair<unsigned long, const wchar_t*>>{
             {CPropVWPopup::kSubmenu, L"Filters"}, {555, L"Pan"}, {100, L"Zoom"}, {200, L"Zoom"}}) {
        ids.Add(id);
        texts.Add(text);
    }
    // A submenu is matched by text alone, so "Pan" counts as excluded for a submenu although it is
    // listed with id 555. A command needs its id at the first place its text occurs: for "Zoom"
    // that place holds 100, so 200 is not excluded even though the pair (200, Zoom) is in the
    // list.
    const struct {
        unsigned long id;
        const wchar_t* text;
        bool excluded;
    } cases[] = {
        {CPropVWPopup::kSubmenu, L"Filters", true}, {CPropVWPopup::kSubmenu, L"Pan", true},
        {101, L"Pan", false},                       {555, L"Pan", true},
        {100, L"Zoom", true},                       {200, L"Zoom", false},
        {100, L"Other", false},                     {CPropVWPopup::kSubmenu, L"Layouts", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPropVWPopup::IsExcluded(c.id, c.text, ids, texts), c.excluded) << c.id << " " << CString(c.text).ToUtf8();
}

TEST_F(ViewerConfig, ThePopupPageChecksWhatIsNotExcludedAndAllCheckedStoresEmptyLists) {
    m_entries = {{100, L"Zoom"}, {0, L"Filters"}, {101, L"Pan"}, {102, L"Reset"}};
    // The stored exclusions cover three situations: a submenu, a text whose id differs from the
    // menu's (555 against 101 for Pan), and a command whose id and text both match.
    RG<unsigned long> ids;
    RG<CString> texts;
    ids.Add(CPropVWPopup::kSubmenu);
    texts.Add(L"Filters");
    ids.Add(555);
    texts.Add(L"Pan");
    ids.Add(102);
    texts.Add(L"Reset");
    ASSERT_TRUE(SetPopupmenuExcludes(MODULE_ORIGIN_VIEWER, MENU_ORIGIN_VIEWPORT, ids, texts));
    // Both menus start with the same exclusions, so the empty lists found later show that each
    // menu was written and not just the viewport one.
    ASSERT_TRUE(SetPopupmenuExcludes(MODULE_ORIGIN_VIEWER, MENU_ORIGIN_QUEUEGRID, ids, texts));
    CPropVWPopup page;
    page.Construct(0);
    std::string lines;
    const INT_PTR result = RunPage(page, {{Shown(page), [&] {
                                               auto* list = static_cast<CCheckListBox*>(
                                                   page.GetDlgItem(CPropVWPopup::kViewportList));
                                               for (int i = 0; i < list->GetCount(); ++i) {
                                                   CString text;
                                                   list->GetText(i, text);
                                                   lines += (list->GetCheck(i) == BST_CHECKED ? "[x] " : "[ ] ") +
                                                            text.ToUtf8() + ";";
                                               }
                                               // Ticking every line in both lists must clear the
                                               // stored exclusions completely, including the entry
                                               // with id 555 that no menu line stood for.
                                               for (int id : {CPropVWPopup::kViewportList, CPropVWPopup::kSelectionList}) {
                                                   auto* l = static_cast<CCheckListBox*>(page.GetDlgItem(id));
                                                   for (int i = 0; i < l->GetCount(); ++i) l->SetCheck(i, BST_CHECKED);
                                               }
                                               page.GetParent()->PostMessage(WM_COMMAND, IDOK);
                                           }}});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(lines, "[x] Zoom;[ ] Filters  (menu);[x] Pan;[ ] Reset;") << "Pan is excluded under another id only";
    for (EMenuOrigin menu : {MENU_ORIGIN_VIEWPORT, MENU_ORIGIN_QUEUEGRID}) {
        RG<unsigned long> storedIds;
        RG<CString> storedTexts;
        GetPopupmenuExcludes(MODULE_ORIGIN_VIEWER, menu, &storedIds, &storedTexts);
        EXPECT_EQ(storedIds.GetSize(), 0) << menu;
        EXPECT_EQ(storedTexts.GetSize(), 0) << menu;
    }

    // Unchecking the submenu line and a command stores the submenu by text with id -1.
    CPropVWPopup again;
    again.Construct(0);
    EXPECT_EQ(RunPage(again, {{Shown(again), [&] {
                                   auto* list = static_cast<CCheckListBox*>(again.GetDlgItem(CPropVWPopup::kViewportList));
                                   // The lines follow m_entries, so 1 is the Filters submenu and 3
                                   // is Reset. The two exclusions are expected back in that order,
                                   // Reset with its own id 102.
                                   list->SetCheck(1, BST_UNCHECKED);
                                   list->SetCheck(3, BST_UNCHECKED);
                                   again.GetParent()->PostMessage(WM_COMMAND, IDOK);
                               }}}),
              IDOK);
    RG<unsigned long> storedIds;
    RG<CString> storedTexts;
    GetPopupmenuExcludes(MODULE_ORIGIN_VIEWER, MENU_ORIGIN_VIEWPORT, &storedIds, &storedTexts);
    ASSERT_EQ(storedIds.GetSize(), 2);
    EXPECT_EQ(storedIds[0], CPropVWPopup::kSubmenu);
    EXPECT_EQ(storedTexts[0], L"Filters");
    EXPECT_EQ(storedIds[1], 102ul);
}

// ---- the image-annotation page ----------------------------------------------------------

TEST_F(ViewerConfig, PredefinedTextsParseIntoGroupsReportSeparatorHeadingsAndDropEmptyGroups) {
    CUIPredefTextAnnotsMgr manager(CViewModuleInfo::Instance()->GetKeyUser());
    // Lines are trimmed and blank ones dropped, a bare line feed ends a line as well, and a line
    // of three dashes separates as well as one of five. Two separators in a row leave an empty
    // group in the manager. A separator with words in it still separates, but the words are
    // reported and the result is not clean.
    const struct {
        const wchar_t* text;
        std::vector<std::vector<std::string>> groups; // empty groups included, as parsed
        const wchar_t* shownAgain;
        bool clean;
        const wchar_t* report;
    } cases[] = {
        {L"  left \r\n\r\nright  \r\n", {{"left", "right"}}, L"left\r\nright", true, L""},
        {L"a\r\n---\r\n-----\r\nb", {{"a"}, {}, {"b"}}, L"a\r\n-----------------------------------\r\nb", true, L""},
        {L"a\r\n-- Spine --\r\nb",
         {{"a"}, {"b"}},
         L"a\r\n-----------------------------------\r\nb",
         false,
         L"Removed unexpected text ' Spine ' from separator '-- Spine --'.\r\n"
         L"Use only '-'s to separate different predefined text annotation groups."},
        {L"---\r\nonly", {{}, {"only"}}, L"only", true, L""},
        {L"x\n-----\ny\n", {{"x"}, {"y"}}, L"x\r\n-----------------------------------\r\ny", true, L""},
        {L"", {}, L"", true, L""},
    };
    // One manager serves all cases, so the comparison also shows that parsing replaces the groups
    // of the case before and does not add to them; the last, empty text must leave none.
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        CString report;
        EXPECT_EQ(CPropVWImageAnnotation::ParseTexts(c.text, &manager, &report), c.clean);
        EXPECT_EQ(report.ToUtf8(), CString(c.report).ToUtf8());
        std::vector<std::vector<std::string>> groups;
        for (int g = 0; g < manager.GetGroupCount(); ++g) {
            RG<CString> group;
            manager.GetGroup(&group, g);
            groups.emplace_back();
            for (int i = 0; i < group.GetSize(); ++i) groups.back().push_back(group[i].ToUtf8());
        }
        EXPECT_EQ(groups, c.groups);
        // Writing the groups back gives the form the page shows: CRLF line ends, one fixed
        // separator line whatever was typed, and no trace of empty groups. So "---" followed by
        // "only" comes back as just "only".
        EXPECT_EQ(CPropVWImageAnnotation::FormatTexts(manager).ToUtf8(), CString(c.shownAgain).ToUtf8());
    }
}

TEST_F(ViewerConfig, TheDefaultButtonSetsTheTickRateAloneAndLevelOneItemsStayDisabledForUsers) {
    CGKey annotations;
    CAnnotSettings::Get()->GetKey(&annotations);
    // Starting values that differ from what the button sets: the rate is 50 against the default
    // 10, and the tick marks are on so that a reset reaching beyond the rate would show.
    ASSERT_TRUE(annotations.SetTagBool(L"AddPrefix", true));
    ASSERT_TRUE(annotations.SetTagBool(L"AddTickMarks", true));
    ASSERT_TRUE(annotations.SetTagDWORD(L"TickRate", 50));
    // The level 0 round comes first and leaves the stored settings as they were, so the level 1
    // round still starts from the rate of 50.
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        CPropVWImageAnnotation page;
        page.Construct(level);
        std::string rate, enabled;
        // One digit per control in this order, so "100101" means that 463, 538 and 464 are enabled
        // for a user while 119, 122 and the tick rate field 123 are not. An administrator has all
        // six.
        const INT_PTR result = RunPage(page, {{Shown(page), [&] {
                                                   for (int id : {463, 119, 122, 538, 123, 464})
                                                       enabled += page.GetDlgItem(id)->IsWindowEnabled() ? "1" : "0";
                                                   Press(&page, CPropVWImageAnnotation::kTickRateDefault);
                                               }},
                                              {[&] { return level == 0 || Item(&page, 123) == "10"; }, [&] {
                                                   // At level 0 the step does not wait for the rate,
                                                   // since the button is not expected to change it
                                                   // there. At level 1 it waits for "10", because the
                                                   // press was only posted.
                                                   rate = Item(&page, 123);
                                                   page.GetParent()->PostMessage(WM_COMMAND, IDOK);
                                               }}});
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(enabled, level == 0 ? "100101" : "111111") << "prefixes and the tick rate are for administrators";
        const auto stored = NViewTest::Values(MachineFile(), "ImageAnnotations");
        auto has = [&](const std::string& row) { return std::find(stored.begin(), stored.end(), row) != stored.end(); };
        if (level == 1) {
            EXPECT_EQ(rate, "10");
            EXPECT_TRUE(has("imageannotations|TickRate|10")) << ::testing::PrintToString(stored);
        }
        // Checked at both levels: neither OK nor the default button may switch the tick marks off.
        EXPECT_TRUE(has("imageannotations|AddTickMarks|1")) << ::testing::PrintToString(stored);
    }
}

TEST_F(ViewerConfig, EditedPredefinedTextsRebuildTheGroupsAndASeparatorHeadingIsReportedOnOk) {
    CUIPredefTextAnnotsMgr* manager = CViewModuleInfo::Instance()->GetPredefTextAnnotsMgr();
    ASSERT_NE(manager, nullptr);
    CString report;
    // Fills the module's own manager and not a local one, because that is the one the page shows
    // and rebuilds.
    CPropVWImageAnnotation::ParseTexts(L"one\r\n---\r\ntwo", manager, &report);
    CPropVWImageAnnotation page;
    page.Construct(1);
    std::string shown, box;
    const INT_PTR result = RunPage(
        page, {{Shown(page),
                [&] {
                    shown = Item(&page, CPropVWImageAnnotation::kTexts);
                    page.GetDlgItem(CPropVWImageAnnotation::kTexts)->SetWindowText(L"one\r\n-- Heading --\r\nthree\r\n");
                    page.GetParent()->PostMessage(WM_COMMAND, IDOK);
                }},
               {[] { return Box() != nullptr; },
                [&] {
                    box = Text(Box()) + ": " + Text(Box()->GetDlgItem(1001));
                    Box()->SendMessage(WM_CLOSE);
                }}});
    // Unlike a wrong monitor group, a heading inside a separator does not hold the page open: the
    // text is corrected, the user is told, and the sheet still ends with OK.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shown, "one\r\n-----------------------------------\r\ntwo") << "the manager's groups";
    EXPECT_EQ(box, "Predefined Text Annotations: Removed unexpected text ' Heading ' from separator '-- Heading --'.\r\n"
                   "Use only '-'s to separate different predefined text annotation groups.");
    // The same manager object is asked again: it has to hold the new groups at once, with "two"
    // replaced by "three", and not only after the settings are next loaded.
    ASSERT_EQ(manager->GetGroupCount(), 2);
    RG<CString> second;
    manager->GetGroup(&second, 1);
    ASSERT_EQ(second.GetSize(), 1);
    EXPECT_EQ(second[0], L"three");
    CGKey texts;
    // Opened without creating it, so the assertion also proves that the page made the key.
    ASSERT_TRUE(texts.Open(CViewModuleInfo::Instance()->GetKeyUser(), L"PredefinedTextAnnotations", false));
    CString stored;
    ASSERT_TRUE(texts.GetTagCString(&stored, L"Texts"));
    // The stored text is the formatted one and not the typed one: the heading has become a plain
    // separator and the trailing line break is gone.
    EXPECT_EQ(stored.ToUtf8(), "one\r\n-----------------------------------\r\nthree") << "stored as shown next time";
}

// ---- the cutline settings -----------------------------------------------------------------

TEST_F(ViewerConfig, StoredCutlineSettingsReachTheCutlineSetAndTheImageStacks) {
    CGKey cutline = Cutline();
    // Style names match in capitals only. "DASH" is 1, "DOT" is 2 and "DASH DOT DOT" is 4, while
    // "dash", "Dash Dot", "nonsense" and an empty text all fall back to 0, the index of "SOLID".
    const struct {
        const wchar_t* styleDefault;
        const wchar_t* styleShown;
        int indexDefault, indexShown;
    } styles[] = {
        {L"DASH", L"DOT", 1, 2}, {L"dash", L"Dash Dot", 0, 0}, {L"DASH DOT DOT", L"nonsense", 4, 0}, {L"", L"SOLID", 0, 0}};
    for (const auto& s : styles) {
        SCOPED_TRACE(CString(s.styleDefault).ToUtf8());
        ASSERT_TRUE(cutline.SetTagCString(L"LineStyleDefault", s.styleDefault));
        ASSERT_TRUE(cutline.SetTagCString(L"LineStyleShown", s.styleShown));
        // Only the default colour is stored; the displayed and active colours stay absent so that
        // their built-in defaults show. Colours carry red in the lowest byte, which is why
        // 0x00FFFF below is yellow and 0x0000FF is red.
        ASSERT_TRUE(cutline.SetTagDWORD(L"ColorDefault", 0x00FF00));
        CPropVWCutlines::ApplySettings(cutline);
        const auto normal = CVAnnotCLS::GetColorStyle(CVAnnotCLS::CUTLINE_NORMAL);
        const auto firstLast = CVAnnotCLS::GetColorStyle(CVAnnotCLS::CUTLINE_FIRST_LAST);
        EXPECT_EQ(normal.lineStyle, s.indexDefault);
        EXPECT_EQ(normal.color, 0x00FF00u);
        EXPECT_EQ(firstLast.lineStyle, normal.lineStyle) << "type 1 follows type 0";
        EXPECT_EQ(firstLast.color, normal.color);
        EXPECT_EQ(CVAnnotCLS::GetColorStyle(CVAnnotCLS::CUTLINE_DISPLAYED).lineStyle, s.indexShown);
        EXPECT_EQ(CVAnnotCLS::GetColorStyle(CVAnnotCLS::CUTLINE_DISPLAYED).color, 0x00FFFFu) << "yellow by default";
        EXPECT_EQ(CVAnnotCLS::GetColorStyle(CVAnnotCLS::CUTLINE_ACTIVE).color, 0x0000FFu) << "red by default";
    }

    // Switched off first, so that the labels can only be on afterwards because ApplyShowLabels
    // turned them on for an absent tag.
    CVAnnotCLS::SetShowCutlineLabels(false);
    CPropVWCutlines::ApplyShowLabels(cutline);
    EXPECT_TRUE(CVAnnotCLS::ShowCutlineLabels()) << "absent: labels show";
    ASSERT_TRUE(cutline.SetTagBool(CUTLINES_SHOW_LABELS_TAG, false));
    CPropVWCutlines::ApplyShowLabels(cutline);
    EXPECT_FALSE(CVAnnotCLS::ShowCutlineLabels());

    // The choice text is turned into a format: "@0018.1030@ (Protocol)" loses its dot and its
    // remark and becomes "@00181030@". The remark still has to match exactly, since "(protocol)"
    // yields "?" and an "<invalid>" sample. A count setting of 0 drops the image part, while 1, 2
    // or no setting keeps it; images 3 to 17 are the 15 in the samples.
    const struct {
        const wchar_t* description; // null: absent
        int showCount;              // -1: absent
        const char* format;
        const char* imageNumber;
        const char* sample;
    } descriptions[] = {
        {nullptr, -1, "Series @00200011@", "@00200013@", "Series 103 (15 images: 3 - 17)"},
        {L"@0018.1030@ (Protocol)", 0, "@00181030@", "", "LUMBAR SPINE WITH CONTRAST"},
        {L"@0018.1030@ (protocol)", 1, "?", "@00200013@", "<invalid> (15 images: 3 - 17)"},
        {L"'Series' <index series> (default)", 2, "Series @SeriesIndex@", "@00200013@", "Series 1 (15 images: 3 - 17)"},
    };
    for (const auto& d : descriptions) {
        SCOPED_TRACE(d.format);
        // The rows share one key, so both tags are removed before each row. Otherwise an absent
        // value would quietly be the one left by the row before.
        cutline.DeleteTag(L"SetDescription");
        cutline.DeleteTag(L"SetDescrShowImgCount");
        if (d.description) {
            ASSERT_TRUE(cutline.SetTagCString(L"SetDescription", d.description));
        }
        if (d.showCount >= 0) {
            ASSERT_TRUE(cutline.SetTagDWORD(L"SetDescrShowImgCount", static_cast<DWORD>(d.showCount)));
        }
        CPropVWPopup::ApplySettings(cutline);
        const CDImageStack::FORMAT format = CDImageStack::GetDescriptionFormat();
        EXPECT_EQ(format.m_description.ToUtf8(), d.format);
        EXPECT_EQ(format.m_singleImage, L"Image %1");
        EXPECT_EQ(format.m_multipleImages, L"Images %1-%2");
        EXPECT_EQ(format.m_imageNumber.ToUtf8(), d.imageNumber);
        // The default stands in when the tag is absent, as in the first row, so the sample is made
        // from the same choice the format came from.
        CString choice = CPropVWCutlines::kDefaultDescription;
        cutline.GetTagCString(&choice, L"SetDescription");
        // The absent marker -1 counts as showing the images, in line with the expected format of
        // the first row.
        EXPECT_EQ(CPropVWCutlines::DescriptionSample(choice, d.showCount != 0).ToUtf8(), d.sample);
    }
}

// ---- the thumbnail-index and information pages ------------------------------------------

TEST_F(ViewerConfig, AHeaderFontIsStoredOnlyWhenChangedAndTheInformationSizeKeepsFiftyToThreeHundred) {
    // Collects the stored header fonts of the user. Both the study and the series font match the
    // pattern, so an unexpected write of the other one is seen too.
    auto fonts = [&] {
        std::vector<std::string> rows;
        for (const std::string& row : NViewTest::Values(UserFile(), "Modules\\Common"))
            if (row.find("HeaderFont|") != std::string::npos) rows.push_back(row);
        return rows;
    };
    // The font dialog cancelled, then confirmed as it opened: nothing is stored.
    {
        CPropVWPictorial page;
        page.Construct(0);
        bool cancelled = false;
        // The steps alternate between waiting for the dialog to appear and waiting for it to
        // vanish. Without the second wait the next click could come while the first dialog is
        // still open, and the search would find the old window again.
        EXPECT_EQ(RunPage(page, {{Shown(page), [&] { ClickOn(&page, CPropVWPictorial::kStudyFont); }},
                                 {[] { return !FontDialog().empty(); }, [] { FontDialogKeys("Escape"); }},
                                 {[] { return FontDialog().empty(); },
                                  [&] {
                                      cancelled = true;
                                      ClickOn(&page, CPropVWPictorial::kSeriesFont);
                                  }},
                                 {[] { return !FontDialog().empty(); }, [] { FontDialogKeys("Return"); }},
                                 {[] { return FontDialog().empty(); },
                                  [&] { page.GetParent()->PostMessage(WM_COMMAND, IDOK); }}}),
                  IDOK);
        // If the steps ended early the font dialog may still be on the display, where the next
        // block would take it for its own.
        if (!FontDialog().empty()) FontDialogKeys("Escape");
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(fonts(), V{}) << "a font confirmed unchanged is not stored";
    }
    // Another family chosen for the series header: that font alone is stored.
    std::string chosen;
    {
        CPropVWPictorial page;
        page.Construct(0);
        // Down moves to the next family in the list and Return confirms it. Which family that is
        // depends on the fonts installed, so the name is read from the page and not written into
        // the test.
        EXPECT_EQ(RunPage(page, {{Shown(page), [&] { ClickOn(&page, CPropVWPictorial::kSeriesFont); }},
                                 {[] { return !FontDialog().empty(); }, [] { FontDialogKeys("Down Return"); }},
                                 {[] { return FontDialog().empty(); },
                                  [&] {
                                      chosen = page.GetSeriesFont().GetFaceName().ToUtf8();
                                      page.GetParent()->PostMessage(WM_COMMAND, IDOK);
                                  }}}),
                  IDOK);
        if (!FontDialog().empty()) FontDialogKeys("Escape");
        const auto stored = fonts();
        // Exactly one row: the series font was changed, and the study font, which the page holds
        // as well, must not be written along with it.
        ASSERT_EQ(stored.size(), 1u) << ::testing::PrintToString(stored);
        EXPECT_NE(stored[0].find("pictorial|SeriesHeaderFont|"), std::string::npos) << stored[0];
        EXPECT_NE(stored[0].find("\"" + chosen + "\""), std::string::npos) << stored[0];
    }
    {
        // A new page reads the store again. The series font has to be the chosen one, while the
        // study font, never stored, has to be the built-in default.
        CPropVWPictorial page;
        page.Construct(0);
        std::string study, series;
        EXPECT_EQ(RunPage(page, {{Shown(page), [&] {
                                      study = CCtlFontInfo(page.GetStudyFont()).ToString().ToUtf8();
                                      series = page.GetSeriesFont().GetFaceName().ToUtf8();
                                      page.GetParent()->PostMessage(WM_COMMAND, IDCANCEL);
                                  }}}),
                  IDCANCEL);
        EXPECT_EQ(series, chosen);
        // Everything from the quoted face name on is cut off, because the face may differ between
        // machines. What remains are the numbers of the font, with 700 as the bold weight.
        EXPECT_EQ(study.substr(0, study.find(" \"")), "-11 0 0 0 700 0 0 0 0 1 2 4 34") << "the bold default";
    }

    CGKey tooltabs;
    ASSERT_TRUE(tooltabs.Open(CViewModuleInfo::Instance()->GetKeyUser(), L"Tooltabs", true));
    std::string stayed;
    CPropVWPatientInfo info;
    info.Construct(0);
    std::vector<SModalStep> steps = {{Shown(info), [&] {
                                           EXPECT_TRUE(info.GetDlgItem(CPropVWPatientInfo::kSize)->IsWindowEnabled());
                                           EXPECT_EQ(Item(&info, CPropVWPatientInfo::kSize), "80");
                                       }}};
    // The values just outside the range on either side. Each try gets two steps, one to type and
    // confirm and one to look whether the page is still there, because the posted OK is handled
    // between them.
    for (const wchar_t* text : {L"49", L"301"}) {
        steps.push_back({[] { return true; }, [&, text] {
                             info.GetDlgItem(CPropVWPatientInfo::kSize)->SetWindowText(text);
                             info.GetParent()->PostMessage(WM_COMMAND, IDOK);
                         }});
        steps.push_back({[] { return true; }, [&] {
                             // Any box the refusal brought up is closed first so that the next try
                             // can reach the page; what the test insists on is only that the page
                             // stays open.
                             if (CWnd* box = Box()) box->SendMessage(WM_CLOSE);
                             stayed += info.IsWindowVisible() ? "open " : "closed ";
                         }});
    }
    steps.push_back({[] { return true; }, [&] {
                         // The upper bound itself is accepted and ends the sheet, so the limits
                         // are inclusive at this end.
                         info.GetDlgItem(CPropVWPatientInfo::kSize)->SetWindowText(L"300");
                         info.GetParent()->PostMessage(WM_COMMAND, IDOK);
                     }});
    EXPECT_EQ(RunPage(info, std::move(steps)), IDOK);
    EXPECT_EQ(stayed, "open open ");
    const auto stored = NViewTest::Values(UserFile(), "Modules\\Viewing\\Tooltabs");
    EXPECT_NE(std::find(stored.begin(), stored.end(), "modules\\viewing\\tooltabs|InfoSize|300"), stored.end())
        << ::testing::PrintToString(stored);
}

// ---- the sheet -------------------------------------------------------------------------

TEST_F(ViewerConfig, PagesFollowTheAdministratorAndTheFilterPermissionInTheViewersOrder) {
    // Whether the study-status page is offered depends on the installation, so the test asks the
    // page itself and adjusts the expected list instead of assuming either answer.
    const bool statuses = CLVPropStatusPermissions::IsAllowedToShow() != FALSE;
    // The two conditions act independently. An administrator gets Machine at the front and
    // Viewport Annotations before Thumbnail Index; the filter permission adds Filters at the end
    // for either kind of user.
    const struct {
        bool administrator, filterEditor;
        V tabs;
    } cases[] = {
        {true, true,
         {"Machine", "General", "Popup Menus", "Information", "Modalities", "Image Annotations", "Cutlines",
          "Viewport Annotations", "Thumbnail Index", "Filters"}},
        {true, false,
         {"Machine", "General", "Popup Menus", "Information", "Modalities", "Image Annotations", "Cutlines",
          "Viewport Annotations", "Thumbnail Index"}},
        {false, true,
         {"General", "Popup Menus", "Information", "Modalities", "Image Annotations", "Cutlines", "Thumbnail Index",
          "Filters"}},
        {false, false,
         {"General", "Popup Menus", "Information", "Modalities", "Image Annotations", "Cutlines", "Thumbnail Index"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.administrator ? "administrator" : "user") + (c.filterEditor ? ", filters" : ""));
        // The permission is set before the sheet is constructed, and each case builds a sheet of
        // its own, so that the pages are chosen under the permission of that case.
        FilterEditing(c.filterEditor);
        if (HasFatalFailure()) return;
        CVWProps sheet(c.administrator ? 1 : 0, c.administrator);
        V tabs;
        EXPECT_EQ(Run([&] { return sheet.DoModal(); },
                      {{[&] { return sheet.m_hWnd && sheet.GetTabControl() && sheet.GetTabControl()->IsWindowVisible(); },
                        [&] {
                            tabs = Tabs(sheet);
                            sheet.PostMessage(WM_COMMAND, IDCANCEL);
                        }}}),
                  IDCANCEL);
        // The study-status page comes last when the installation offers it.
        V shown = tabs;
        // Takes off the last tab without looking at its name. The size check below and the
        // comparison of the remaining tabs catch a page that is missing or misplaced.
        if (statuses && !shown.empty()) shown.pop_back();
        EXPECT_EQ(shown, c.tabs);
        EXPECT_EQ(tabs.size(), c.tabs.size() + (statuses ? 1 : 0));
    }
    FilterEditing(true);
}

// The configure command as the process's user is: root is a local
// administrator, the run under setpriv as nobody is not.
TEST_F(ViewerConfig, ConfigureWritesNothingOnCancelAndOnlyTheChangeOnOkWithTheMessageOnce) {
    const bool administrator = CGSecurity::IsAdministrator() != 0;
    CViewCommandHandler* handler = CViewCommandHandler::Instance();
    // The handler creates the sheet itself, so the test has no pointer to it and looks it up among
    // the visible top-level windows by its type. The result is null while no sheet is shown, and
    // it is looked up afresh in each step and not kept.
    auto sheetShown = [] {
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (w->IsWindowVisible() && dynamic_cast<CVWProps*>(w)) return static_cast<CVWProps*>(w);
        return static_cast<CVWProps*>(nullptr);
    };
    // Taken before the sheet is opened for the first time, so that both the Cancel run and the OK
    // run are measured against the same state.
    const auto before = Everything();
    V tabs;
    // The lambda returns 0 only to fit the signature Run expects; how the sheet ended is judged by
    // the stores and the message, not by a result.
    Run([&] { handler->ConfigureViewer(administrator ? 1 : 0); return INT_PTR{0}; },
        {{[&] { return sheetShown() && sheetShown()->GetTabControl(); },
          [&] {
              tabs = Tabs(*sheetShown());
              // Each page shown once, so that each reads its values.
              for (int i = sheetShown()->GetPageCount() - 1; i >= 0; --i) sheetShown()->SetActivePage(i);
          }},
         {[] { return true; }, [&] { sheetShown()->PostMessage(WM_COMMAND, IDCANCEL); }}});
    EXPECT_EQ(Box(), nullptr) << "Cancel shows no message";
    // Merely showing every page must not leave a value behind either, such as a default written
    // while a control was being filled.
    EXPECT_EQ(Everything(), before) << "Cancel writes nothing";
    EXPECT_EQ(tabs.front() == "Machine", administrator);
    EXPECT_EQ(std::find(tabs.begin(), tabs.end(), "Viewport Annotations") != tabs.end(), administrator);

    int boxes = 0;
    std::string message;
    Run([&] { handler->ConfigureViewer(administrator ? 1 : 0); return INT_PTR{0}; },
        {{[&] { return sheetShown() && sheetShown()->GetTabControl(); },
          [&] {
              CVWProps* sheet = sheetShown();
              // All pages are shown again before the change, so that on OK each page has live
              // controls and could write. Only then does the comparison say anything about the
              // pages that were not touched.
              for (int i = sheet->GetPageCount() - 1; i >= 0; --i) sheet->SetActivePage(i);
              // The General page is found by its address, because its index shifts: for an
              // administrator Machine stands in front of it.
              for (int i = 0; i < sheet->GetPageCount(); ++i)
                  if (sheet->GetPage(i) == &sheet->m_general) sheet->SetActivePage(i);
          }},
         {[&] { return sheetShown()->m_general.IsWindowVisible(); },
          [&] {
              CVWProps* sheet = sheetShown();
              // As the user ticks it: the page hears the click.
              static_cast<CButton*>(sheet->m_general.GetDlgItem(CPropVWGeneral::kShowMenu))->SetCheck(BST_CHECKED);
              // Both steps are needed: the tick sets what the page will read, and the notification
              // tells the page that something changed.
              Press(&sheet->m_general, CPropVWGeneral::kShowMenu);
          }},
         {[] { return true; }, [&] { sheetShown()->PostMessage(WM_COMMAND, IDOK); }},
         {[] { return Box() != nullptr; },
          [&] {
              ++boxes;
              message = Text(Box()) + ": " + Text(Box()->GetDlgItem(1001));
              Box()->SendMessage(WM_CLOSE);
          }}});
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(message, "Viewer Configuration: Some of the changed settings take effect only after the program is "
                       "started again.");
    auto after = Everything();
    V added;
    // Both snapshots are sorted, as set_difference requires. A changed value would appear as one
    // row removed and one added, so an empty removed list means that ShowMenu was not stored
    // before.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    V removed;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(removed));
    EXPECT_EQ(added, V{"user:modules\\viewing|ShowMenu|1"});
    EXPECT_EQ(removed, V{});
}

// ---- the pages as they look ---------------------------------------------------------------

TEST_F(ViewerConfig, EachPageLooksAsItsCommittedPicture) {
    // Built as an administrator's sheet, so the pictures show the administrator's form of each
    // page.
    CVWProps sheet(1, true);
    std::vector<std::string> names;
    std::vector<SModalStep> steps = {
        {[&] { return sheet.m_hWnd && sheet.GetTabControl() && sheet.GetTabControl()->IsWindowVisible(); }, [] {}}};
    const struct {
        CUIPropertyPage* page;
        const char* name;
    } pages[] = {{&sheet.m_general, "config_general"},   {&sheet.m_popup, "config_popup"},
                 {&sheet.m_patientInfo, "config_info"},  {&sheet.m_imageAnnotation, "config_imageannotation"},
                 {&sheet.m_cutlines, "config_cutlines"}, {&sheet.m_pictorial, "config_pictorial"},
                 {&sheet.m_modality, "config_modality"}};
    for (const auto& p : pages) {
        const std::string grab = OutDir() + "/" + p.name + ".png";
        // Removes the grab of an earlier run, so that a picture which could not be taken now is
        // not replaced by an old one in the comparison.
        std::remove(grab.c_str());
        // Each page takes three steps: activate it, wait until it is visible, grab it. The table
        // entry is captured by value because the loop variable is gone when the steps run; the
        // sheet lives until the end of the test and is captured by reference.
        steps.push_back({[] { return true; }, [&sheet, p] {
                             for (int i = 0; i < sheet.GetPageCount(); ++i)
                                 if (sheet.GetPage(i) == p.page) sheet.SetActivePage(i);
                         }});
        steps.push_back({[p] { return p.page->m_hWnd && p.page->IsWindowVisible(); }, [] {}});
        // The grab happens in the waiting condition and not in the action, so it is repeated until
        // GrabAgain accepts the picture. Only then does the page's name join the list to compare.
        steps.push_back({[p, grab] {
                             CRect r;
                             p.page->GetWindowRect(&r);
                             return NTest::GrabAgain(NTest::CScreenArea(r), grab);
                         },
                         [&names, p] { names.push_back(p.name); }});
    }
    steps.push_back({[] { return true; }, [&] { sheet.PostMessage(WM_COMMAND, IDCANCEL); }});
    EXPECT_EQ(Run([&] { return sheet.DoModal(); }, std::move(steps)), IDCANCEL);
    // Compared after the sheet has closed, so a difference in one page does not disturb the grabs
    // of the others.
    for (const std::string& name : names) {
        const std::string grab = OutDir() + "/" + name + ".png";
        const std::string committed = std::string(LV_VIEWING_SHOTS) + "/" + name + ".png";
        // A committed picture is written only on request and only where none exists, so an
        // existing one is never replaced. To renew a picture, delete the committed one first; in
        // the run that writes it, the grab is compared with its own copy.
        if (std::getenv("LV_WRITE_SHOTS") && !std::filesystem::exists(committed))
            std::filesystem::copy_file(grab, committed);
        EXPECT_TRUE(NTest::ShotWithin(grab, committed, 400)) << name;
    }
}

} // namespace
