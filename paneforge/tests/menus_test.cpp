// The menu functions on real menus of the window layer: search by text,
// separators, merging, tidying, shortcuts, window/level preset items,
// menu resources from a language bundle, the update pass, and the five
// notifications. Menus are written and read back in a short notation:
// "Text=id", "-" for a separator, "Text{...}" for a submenu, "|" before
// an item that starts a new column (MF_MENUBARBREAK), "~" before a grayed one.
#include "paneforge/framework/menumsgs.h"
#include "paneforge/framework/menuutils.h"
#include "paneforge/framework/shortcuttable.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "platform/ui/shortcuts.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace NUIMenuUtils;

// Parses items up to the closing brace (or the end) into menu.
void Parse(CMenu* menu, const std::wstring& text, std::size_t* at) {
    while (*at < text.size() && text[*at] != L'}') {
        if (text[*at] == L',') {
            ++*at;
            continue;
        }
        UINT flags = 0;
        if (text[*at] == L'|') {
            flags |= MF_MENUBARBREAK;
            ++*at;
        }
        if (text[*at] == L'~') {
            flags |= MF_GRAYED;
            ++*at;
        }
        const std::size_t end = text.find_first_of(L",{}", *at);
        const std::wstring item = text.substr(*at, end == std::wstring::npos ? std::wstring::npos : end - *at);
        *at = end == std::wstring::npos ? text.size() : end;
        if (item == L"-") {
            menu->AppendMenu(MF_SEPARATOR | flags);
        } else if (*at < text.size() && text[*at] == L'{') {
            ++*at;
            auto sub = std::make_unique<CMenu>();
            sub->CreatePopupMenu();
            Parse(sub.get(), text, at);
            ++*at; // the closing brace
            menu->AppendMenu(flags, std::move(sub), CString(item));
        } else {
            const std::size_t eq = item.rfind(L'=');
            const UINT id = static_cast<UINT>(std::stoul(item.substr(eq + 1)));
            menu->AppendMenu(MF_STRING | flags, id, item.substr(0, eq).c_str());
        }
    }
}

std::unique_ptr<CMenu> Make(const std::wstring& text) {
    auto menu = std::make_unique<CMenu>();
    menu->CreatePopupMenu();
    std::size_t at = 0;
    Parse(menu.get(), text, &at);
    return menu;
}

std::wstring Dump(const CMenu& menu) {
    std::wstring out;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (i) out += L",";
        const UINT state = menu.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_MENUBARBREAK) out += L"|";
        if (state & MF_GRAYED) out += L"~";
        CString text;
        menu.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        if (const CMenu* sub = menu.GetSubMenu(i)) {
            out += text.Str() + L"{" + Dump(*sub) + L"}";
        } else if (menu.GetMenuItemID(i) == 0 && text.IsEmpty()) {
            out += L"-";
        } else {
            out += text.Str() + L"=" + std::to_wstring(menu.GetMenuItemID(i));
        }
    }
    return out;
}

std::string Narrow(const std::wstring& text) { return CString(text).ToUtf8(); }

} // namespace

TEST(MenuSearch, TextsMatchInComparisonForm) {
    struct Case {
        const wchar_t* items;
        const wchar_t* wanted;
        int position;
    };
    const Case cases[] = {
        // A trailing mnemonic group and ampersands do not count.
        {L"New=1,&Open(&O)=2", L"Open", 1},
        {L"New=1,&Open(&O)=2", L"&Open", 1},
        // Only the group goes, not the blank before it.
        {L"New=1,&Open (&O)=2", L"Open ", 1},
        // Only a carriage return ends the compared text, not a tab.
        {L"Open\tCtrl+O=2", L"Open", -1},
        {L"Open\rCtrl+O=2", L"Open", 0},
        // A group at the very start stays (without its ampersand).
        {L"(&O)=3", L"(O)", 0},
        // Case counts.
        {L"open=1", L"Open", -1},
        // The empty text finds the first item without text, such as a separator.
        {L"A=1,-,B=2", L"", 1},
        {L"", L"A", -1},
    };
    for (const Case& c : cases) {
        auto menu = Make(c.items);
        EXPECT_EQ(FindMenuString(*menu, CString(c.wanted)), c.position) << Narrow(c.items) << " / " << Narrow(c.wanted);
    }
    // A text id without a string searches for the empty text.
    auto menu = Make(L"A=1,-,B=2");
    EXPECT_EQ(FindMenuString(*menu, 64999u), 1);
}

TEST(MenuSearch, ItemsBySubmenuAndCommand) {
    auto menu = Make(L"A=5,Sub{X=7,Y=8},Empty{},B=7");
    EXPECT_EQ(FindMenuItem(*menu, 7), 3) << "direct items only";
    EXPECT_EQ(FindMenuItem(*menu, -1), -1);
    EXPECT_EQ(FindSubMenu(*menu, 7), 1);
    EXPECT_EQ(FindSubMenu(*menu, 8), -1);
    EXPECT_TRUE(CheckMenu(menu.get(), 8, true));
    EXPECT_TRUE(EnableMenu(menu.get(), 5, false));
    EXPECT_FALSE(EnableMenu(menu.get(), 99, true));
    EXPECT_EQ(menu->GetMenuState(8, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(Dump(*menu), L"~A=5,Sub{X=7,Y=8},Empty{},B=7");
}

TEST(MenuTidy, RedundantSeparatorsGo) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"A=1,-,-,B=2", L"A=1,-,B=2"},
        {L"-,A=1", L"A=1"},
        {L"-,-,A=1", L"A=1"},
        {L"A=1,-", L"A=1"},
        // The scan does not look back: of a trailing run of two one stays.
        {L"A=1,-,-", L"A=1,-"},
        {L"A=1,-,-,-,B=2,-,C=3", L"A=1,-,B=2,-,C=3"},
        {L"S{-,X=1,-,-,Y=2},-,B=2", L"S{X=1,-,Y=2},-,B=2"},
    };
    for (const auto& [before, after] : cases) {
        auto menu = Make(before);
        RemoveRedundantSeparators(menu.get(), true);
        EXPECT_EQ(Dump(*menu), after) << Narrow(before);
    }
    auto flat = Make(L"S{-,X=1},-,-,B=2");
    RemoveRedundantSeparators(flat.get(), false);
    EXPECT_EQ(Dump(*flat), L"S{-,X=1},-,B=2") << "without the flag submenus stay as they are";
}

TEST(MenuTidy, SanitizeRemovesMarkerEmptySubmenusAndTextAfterReturn) {
    auto menu = Make(L"A\rhidden=1,INSERT_HERE-DO NOT TRANSLATE=0,-,Empty{},S{INSERT_HERE-DO NOT TRANSLATE=0,-,X\rY=2}");
    SanitizeMenu(menu.get());
    // Separators are tidied before empty submenus go: the one before "Empty" stays.
    EXPECT_EQ(Dump(*menu), L"A=1,-,S{X=2}");
}

TEST(MenuMerge, Cases) {
    struct Case {
        const wchar_t* target;
        const wchar_t* source;
        bool result;
        const wchar_t* merged;
        const wchar_t* left;
    };
    const Case cases[] = {
        // Without a marker new items go to the end, with their states.
        {L"A=1", L"~B=2,-,|C=3", true, L"A=1,~B=2,-,|C=3", L""},
        // At the marker, in order.
        {L"A=1,INSERT_HERE-DO NOT TRANSLATE=0,Z=9", L"B=2,C=3", true,
         L"A=1,B=2,C=3,INSERT_HERE-DO NOT TRANSLATE=0,Z=9", L""},
        // A plain item already there stops the merge: the rest stays in the source.
        {L"A=1,B=2", L"C=3,B=2,D=4", true, L"A=1,B=2,C=3", L"B=2,D=4"},
        // Submenus of the same text merge (mnemonics aside).
        {L"&View{A=1}", L"View{B=2,Deep{X=5}}", true, L"&View{A=1,B=2,Deep{X=5}}", L"View{}"},
        // A placeholder (-1 in the template) becomes the source's submenu.
        {L"Tools=65535,Z=9", L"Tools{T=4}", true, L"Tools{T=4},Z=9", L"Tools{}"},
        // A plain item against a submenu fails; what moved stays moved.
        {L"S{X=1}", L"N=5,S=2", false, L"S{X=1},N=5", L"S=2"},
        {L"S=3", L"S{X=1}", false, L"S=3", L"S{X=1}"},
        // An empty source changes nothing.
        {L"A=1", L"", true, L"A=1", L""},
    };
    NTest::CTempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        NTest::CLogCapture log(dir / ("merge" + std::to_string(n++) + ".log"));
        auto target = Make(c.target);
        auto source = Make(c.source);
        EXPECT_EQ(MergeMenus(target.get(), source.get()), c.result) << Narrow(c.target) << " + " << Narrow(c.source);
        EXPECT_EQ(Dump(*target), c.merged) << Narrow(c.target) << " + " << Narrow(c.source);
        EXPECT_EQ(Dump(*source), c.left) << Narrow(c.target) << " + " << Narrow(c.source);
        EXPECT_EQ(log.Logged(11412).size(), c.result ? 0u : 1u);
    }
}

TEST(MenuMerge, MovedSubmenusOutliveTheirSource) {
    auto target = Make(L"A=1");
    {
        auto source = Make(L"S{X=2,T{Y=3}}");
        ASSERT_TRUE(MergeMenus(target.get(), source.get()));
    }
    SanitizeMenu(target.get());
    EXPECT_EQ(Dump(*target), L"A=1,S{X=2,T{Y=3}}");
    EXPECT_TRUE(CheckMenu(target.get(), 3, true));
}

TEST(MenuShortcuts, TabBeforeTheColumnBreakBlanksAfter) {
    CUIShortcutTable table(nullptr, L"");
    DWORD key = 0;
    for (const auto& [text, id] : {std::pair{L"Ctrl+1", 1u}, {L"Ctrl+2", 2u}, {L"Ctrl+3", 3u}, {L"Ctrl+4", 4u}}) {
        ASSERT_TRUE(SECShortcutUtils::ParseHotKeyDescription(text, &key));
        table.AssignAccel(key, id, CString(L"cmd") + std::to_wstring(id).c_str());
    }
    auto menu = Make(L"One=1,Two=2,Sub{Four=4},|Three=3,Five=5,~Four=4");
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "keys.log");
    AssignShortcuts(menu.get(), &table);
    EXPECT_EQ(Dump(*menu), L"One\tCtrl+1=1,Two\tCtrl+2=2,Sub{Four\tCtrl+4=4},|Three    Ctrl+3=3,Five=5,~Four    Ctrl+4=4");
    // Twice appends twice: the earlier text is kept.
    AssignShortcuts(menu.get(), &table);
    CString text;
    menu->GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, L"One\tCtrl+1\tCtrl+1");
    AssignShortcuts(nullptr, &table);
    AssignShortcuts(menu.get(), nullptr);
    EXPECT_EQ(log.Logged(11413).size(), 2u);
}

TEST(MenuPresets, OldPresetItemsGoAndAMenuWithoutTheFirstGetsNone) {
    // The items of an earlier viewport's presets go; with no viewport no preset is added.
    auto menu = Make(L"Zoom=10,Lung=10405,Bone=10406,Brain=10407,After=10500");
    UpdateWindowLevelPresets(menu.get(), nullptr);
    EXPECT_EQ(Dump(*menu), L"Zoom=10,After=10500");
    auto without = Make(L"Zoom=10,Bone=10406,Gap=10408");
    UpdateWindowLevelPresets(without.get(), nullptr);
    EXPECT_EQ(Dump(*without), L"Zoom=10,Gap=10408") << "removal stops at the first missing id";
}

TEST(MenuBuild, ItemsSubmenusAndSeparatorsByPositionAndCommand) {
    auto menu = Make(L"A=1,B=2");
    AddMenuItemI18N(menu.get(), 3, L"C", -1);
    AddMenuSeparator(menu.get(), 1);
    auto sub = Make(L"X=7");
    AddSubmenuI18N(menu.get(), sub.get(), L"Sub", 0);
    EXPECT_EQ(sub->GetSafeHmenu(), nullptr) << "the submenu's handle went to the menu";
    auto before = Make(L"Y=8");
    AddSubmenuBeforeI18N(menu.get(), before.get(), L"Before", 3);
    EXPECT_EQ(Dump(*menu), L"Sub{X=7},A=1,-,B=2,Before{Y=8},C=3");
}

class MenuResources : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string out = m_dir / "menus";
        NTest::WriteFile(out + ".json", R"({
 "strings": {"61100": "Tools", "61101": "Open the file\nOpen", "61102": "Zoom"},
 "menus": {
  "61100": [{"text": "Menu", "items": [
    {"text": "First", "items": [{"text": "F1", "id": 61201}]},
    {"text": "", "id": 0},
    {"text": "Plain", "id": 61202},
    {"text": "Second", "items": [{"text": "S1", "id": 61203}, {"text": "S2", "id": 61204}]}]}]
 }})");
        std::string output;
        ASSERT_EQ(NTest::Run("/usr/bin/python3 '" LV_BUNDLE_GENERATOR "' '" + out + ".lvlang' '" + out + ".json' 2>&1",
                             &output),
                  0)
            << output;
        CString error;
        m_bundle = NUi::CResourceBundle::Load(CString::FromUtf8(out + ".lvlang"), &error);
        ASSERT_NE(m_bundle, nullptr) << error.ToUtf8();
        NUi::AddResourceBundle(m_bundle);
    }
    void TearDown() override {
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
    }

    NTest::CTempDir m_dir;
    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
};

TEST_F(MenuResources, PopupMenuKeepsEverySubmenuUsable) {
    CMenu menu;
    menu.CreatePopupMenu();
    ASSERT_TRUE(LoadPopupMenu(&menu, 61100));
    EXPECT_FALSE(LoadPopupMenu(&menu, 61999));
    ASSERT_EQ(menu.GetMenuItemCount(), 1);
    // The template's one top-level popup came over whole.
    EXPECT_EQ(Dump(menu), L"Menu{First{F1=61201},-,Plain=61202,Second{S1=61203,S2=61204}}");
    EXPECT_TRUE(CheckMenu(&menu, 61204, true));
    EXPECT_TRUE(CheckMenu(&menu, 61201, true));
}

TEST_F(MenuResources, ResourceSubmenusTexts) {
    auto menu = Make(L"A=1,B=2");
    AddSubmenuI18N(menu.get(), 61100u, L"", -1); // captioned by the menu's own string
    AddSubmenuBeforeI18N(menu.get(), 61100u, L"Given", 2u);
    AddSubmenuI18N(menu.get(), 61999u, L"Missing", 0); // no resource: nothing
    AddMenuItemI18N(menu.get(), 61101, L"", 0); // the string up to its line feed
    EXPECT_EQ(FindMenuString(*menu, 61102u), -1);
    EXPECT_EQ(Narrow(Dump(*menu)).substr(0, 30), "Open the file=61101,A=1,Given{");
    EXPECT_EQ(FindMenuString(*menu, 61100u), 4);
    // The template's popup is the submenu: its items open at once, not a second level of its own name.
    EXPECT_EQ(Dump(*menu->GetSubMenu(4)), L"First{F1=61201},-,Plain=61202,Second{S1=61203,S2=61204}");
}

namespace {

class CUpdateTarget : public CCmdTarget {
public:
    void OnUpdateChecked(CCmdUI* ui) { ui->SetCheck(1); }
    void OnUpdateRemoving(CCmdUI* ui) {
        ++m_removals;
        ui->m_pMenu->DeleteMenu(ui->m_nIndex, MF_BYPOSITION);
    }
    int m_removals = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CUpdateTarget, CCmdTarget)
ON_UPDATE_COMMAND_UI(11, OnUpdateChecked)
ON_UPDATE_COMMAND_UI(13, OnUpdateRemoving)
ON_UPDATE_COMMAND_UI(21, OnUpdateChecked)
END_MESSAGE_MAP()

} // namespace

TEST(MenuUpdate, HandlersRunAndItemsWithoutOneAreGrayed) {
    CUpdateTarget target;
    auto menu = Make(L"Handled=11,Unhandled=12,-,Gone=13,After=14,System=61536,Sub{Unhandled=21},Other{X=22}");
    HandleUpdateCmdUI(menu.get(), &target);
    EXPECT_EQ(target.m_removals, 1);
    // A submenu is updated by its first command and never grayed for want of a handler.
    EXPECT_EQ(Dump(*menu), L"Handled=11,~Unhandled=12,-,~After=14,System=61536,Sub{Unhandled=21},Other{X=22}");
    EXPECT_EQ(menu->GetMenuState(0, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(menu->GetMenuState(5, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
}

namespace {

template <class M>
class CCounter : public TIObserver<M> {
public:
    void OnNotify(const M&) override { ++count; }
    int count = 0;
};

template <class M>
int CountSent() {
    CCounter<M> counter;
    EXPECT_FALSE(M::HasObservers());
    M::AttachObserver(&counter);
    EXPECT_TRUE(M::HasObservers());
    (new M)->Send();
    M::DetachObserver(&counter);
    (new M)->Send();
    EXPECT_FALSE(M::HasObservers());
    return counter.count;
}

} // namespace

TEST(MenuNotifications, EachReachesItsOwnObservers) {
    EXPECT_EQ(CountSent<CMsgSendImage>(), 1);
    EXPECT_EQ(CountSent<CMsgPrintImage>(), 1);
    EXPECT_EQ(CountSent<CMsgShowImageInfo>(), 1);
    EXPECT_EQ(CountSent<CMsgSizeViewport>(), 1);
    EXPECT_EQ(CountSent<CMsgOnImagingOperation>(), 1);
}
