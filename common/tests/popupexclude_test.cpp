// Popup-menu exclusions in the user's registry and their removal from a
// real menu, with Common's module information over a host double.
#include "common/services/commonmoduleinfo.h"
#include "common/services/popupmenuexclude.h"
#include "hostdouble.h"
#include "platform/ui/menu.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Stores popup-menu exclusions in the user's registry, one list for each pair of module and menu,
// then reads them back and applies them to menus built in memory. The fixture first initialises
// the shared module information with a host double, whose user key holds the lists, and makes the
// double's dispatcher the global one, through which modules contribute menu items. An exclusion is
// an id with a text; submenus have no command id, so they go by 0xFFFFFFFF and their text.
constexpr EModuleOrigin kDataSelector = static_cast<EModuleOrigin>(3);

class CommonPopupExclude : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        ASSERT_NE(CCommonModuleInfo::Instance()->Init(0, m_host.Host()), 0);
        g_pEventDispatcher = &m_host.dispatcher;
    }
    void TearDown() override {
        // The dispatcher is part of this fixture object, and gtest makes a new one for each test;
        // left set, the global would point into a destroyed object.
        g_pEventDispatcher = nullptr;
        CRegistryTest::TearDown();
    }
    // The menu's items, one line each: the id (or "sep", "popup") and the text.
    static std::vector<std::string> Items(const CMenu& menu) {
        std::vector<std::string> items;
        for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
            const UINT id = menu.GetMenuItemID(i);
            CString text;
            menu.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
            // A separator reports id 0 and a submenu kMenuError, so both are told apart before the
            // id is printed as a number.
            items.push_back((id == 0 ? std::string("sep") : id == kMenuError ? "popup" : std::to_string(id)) + " " +
                            text.ToUtf8());
        }
        return items;
    }
    // Builds a popup with texts such as "Item 201". The caller owns it until it is handed to
    // AppendMenu.
    static std::unique_ptr<CMenu> Submenu(std::initializer_list<UINT> ids) {
        auto sub = std::make_unique<CMenu>();
        sub->CreatePopupMenu();
        for (const UINT id : ids) sub->AppendMenu(MF_STRING, id, (L"Item " + std::to_wstring(id)).c_str());
        return sub;
    }
    // Splits the pairs into the two parallel lists that the function takes, where equal indexes
    // belong together. A failed ASSERT leaves only this helper, and the calling test goes on.
    static void Store(EModuleOrigin module, EMenuOrigin menu, std::vector<std::pair<unsigned long, CString>> list) {
        RG<unsigned long> ids;
        RG<CString> texts;
        for (const auto& [id, text] : list) {
            ids.Add(id);
            texts.Add(text);
        }
        ASSERT_TRUE(SetPopupmenuExcludes(module, menu, ids, texts));
    }

    NTest::CHostDouble m_host;
};

TEST_F(CommonPopupExclude, TextsWithQuotesAndBackslashesRoundTrip) {
    // Covers what could break the quoted form: quotes, a backslash right before the closing quote,
    // an empty text, outer and double blanks, a non-ASCII letter, and the largest 32-bit id, which
    // a signed type would lose.
    const std::vector<std::pair<unsigned long, CString>> stored = {
        {100, L"Zoom"},
        {4294967295UL, L"Say \"hi\" twice"},
        {7, L"ends in a backslash\\"},
        {8, L"\\\"mixed\\\" 'quotes'"},
        {9, L"\""},
        {10, L""},
        {11, L"  spaced  out  "},
        {12, L"Stra\u00dfe"},
    };
    Store(kDataSelector, MENU_ORIGIN_QUEUEGRID, stored);

    RG<unsigned long> ids;
    RG<CString> texts;
    GetPopupmenuExcludes(kDataSelector, MENU_ORIGIN_QUEUEGRID, &ids, &texts);
    // Fatal, because the loop indexes both lists and the stored entries by the same i.
    ASSERT_EQ(ids.GetSize(), static_cast<int>(stored.size()));
    ASSERT_EQ(texts.GetSize(), ids.GetSize());
    for (int i = 0; i < ids.GetSize(); ++i) {
        EXPECT_EQ(ids[i], stored[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(texts[i].ToUtf8(), stored[static_cast<std::size_t>(i)].second.ToUtf8());
    }

    // The value's name and an entry as stored, read past the functions.
    RG<CString> raw;
    // The value's name ends in the pair: 3 is kDataSelector, and the number after it stands for
    // the menu.
    ASSERT_TRUE(CCommonModuleInfo::Instance()->GetKeyUser().GetTagRGCString(&raw, L"PopupmenuExclude_3_4"));
    ASSERT_GE(raw.GetSize(), 2);
    EXPECT_EQ(raw[0].ToUtf8(), "100\"Zoom\"");
    // The id stands directly before the opening quote, and each quote inside the text gets a
    // backslash.
    EXPECT_EQ(raw[1].ToUtf8(), "4294967295\"Say \\\"hi\\\" twice\"");

    // Other pairs are apart; an empty list replaces the whole value.
    ids.RemoveAll();
    GetPopupmenuExcludes(kDataSelector, MENU_ORIGIN_VIEWPORT, &ids, &texts);
    EXPECT_EQ(ids.GetSize(), 0);
    Store(kDataSelector, MENU_ORIGIN_QUEUEGRID, {});
    // Had the empty list left the old value in place, this call would bring the eight entries
    // back.
    GetPopupmenuExcludes(kDataSelector, MENU_ORIGIN_QUEUEGRID, &ids, &texts);
    EXPECT_EQ(ids.GetSize(), 0);
}

TEST_F(CommonPopupExclude, EntriesWrittenByHandAreRead) {
    struct Case {
        const wchar_t* entry;
        bool read;
        unsigned long id;
        const char* text;
    };
    // Blanks before the id and before the text are skipped, and either kind of quote may enclose
    // the text. Without quotes the text ends at the next blank, so "7 bare words" gives "bare";
    // without a closing quote it runs to the end. An entry is refused when it does not begin with
    // an unsigned number that fits 32 bits: 4294967296 is one too many.
    const Case cases[] = {
        {L"5\"Print\"", true, 5, "Print"},
        {L"  6   'single \\'quoted\\''", true, 6, "single 'quoted'"},
        {L"7 bare words", true, 7, "bare"},
        {L"8\"unterminated", true, 8, "unterminated"},
        {L"9", true, 9, ""},
        {L"\"no id\"", false, 0, ""},
        {L"-1\"negative\"", false, 0, ""},
        {L"4294967296\"too large\"", false, 0, ""},
        {L"", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.entry).ToUtf8());
        unsigned long id = 0;
        CString text;
        ASSERT_EQ(NLVPopupmenuExclude::ParseEntry(c.entry, &id, &text), c.read);
        // For a refused entry nothing is checked about id and text, so callers should not count on
        // their values.
        if (!c.read) continue;
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(text.ToUtf8(), c.text);
    }
}

TEST_F(CommonPopupExclude, ExcludedCommandsAndSubmenusLeaveABuiltMenu) {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 100, L"&Zoom");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_POPUP, Submenu({201, 100}), L"&Tools");
    menu.AppendMenu(MF_STRING, 300, L"Print");
    menu.AppendMenu(MF_STRING, 100, L"Zoom"); // the same command from a second module
    menu.AppendMenu(MF_POPUP, Submenu({400}), L"Layout\rA&lt");
    menu.AppendMenu(MF_POPUP, Submenu({500}), L"Other");
    menu.AppendMenu(MF_POPUP, Submenu({600}), L"tools");

    // Nothing stored: the menu stays as it is.
    DoPopupmenuExclude(MODULE_ORIGIN_VIEWER, MENU_ORIGIN_VIEWPORT, &menu);
    EXPECT_EQ(menu.GetMenuItemCount(), 8);

    // The submenus are stored without ampersands: "Tools" has to match "&Tools", and "Alt" the
    // part of "Layout\rA&lt" after the carriage return.
    Store(MODULE_ORIGIN_VIEWER, MENU_ORIGIN_VIEWPORT, {{100, L"Zoom"}, {0xFFFFFFFF, L"Tools"}, {0xFFFFFFFF, L"Alt"}});
    // Another pair's exclusions do not apply.
    DoPopupmenuExclude(MODULE_ORIGIN_VIEWER, MENU_ORIGIN_QUEUEGRID, &menu);
    EXPECT_EQ(menu.GetMenuItemCount(), 8);

    DoPopupmenuExclude(MODULE_ORIGIN_VIEWER, MENU_ORIGIN_VIEWPORT, &menu);
    // Of eight items four go: both commands with id 100, Tools and Layout. The separator stays
    // although it is now first, and "tools" stays because the comparison heeds case.
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"sep ", "300 Print", "popup Other", "popup tools"}));
    // Index 2 is now Other; finding 500 in it shows that the submenus still belong to their items
    // after the removals.
    ASSERT_NE(menu.GetSubMenu(2), nullptr);
    EXPECT_EQ(menu.GetSubMenu(2)->GetMenuItemID(0), 500u);
}

TEST_F(CommonPopupExclude, TheItemsAMenuCanHoldComeFromTheModules) {
    RG<unsigned long> ids;
    RG<CString> texts;
    GetPopupmenuItems(MODULE_ORIGIN_VIEWER, MENU_ORIGIN_VIEWPORT, &ids, &texts);
    EXPECT_EQ(ids.GetSize(), 0) << "no module contributes";
    // The request is logged even though no module adds anything.
    EXPECT_EQ(m_host.dispatcher.calls, (std::vector<std::string>{"popup 2 2"}));

    // Exclusions stored for the pair do not narrow the list.
    Store(MODULE_ORIGIN_VIEWER, MENU_ORIGIN_VIEWPORT, {{100, L"Zoom"}});
    // Plays the part of a contributing module: the double runs this on the menu it is given.
    m_host.dispatcher.fillMenu = [](CMenu* target) {
        target->AppendMenu(MF_STRING, 100, L"&Zoom");
        target->AppendMenu(MF_SEPARATOR);
        target->AppendMenu(MF_POPUP, Submenu({201}), L"&Tools && more");
    };
    GetPopupmenuItems(MODULE_ORIGIN_VIEWER, MENU_ORIGIN_VIEWPORT, &ids, &texts);
    // Three items give two entries: the separator is dropped, and the submenu counts as one entry
    // without its inner command 201.
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids[0], 100u);
    EXPECT_EQ(texts[0].ToUtf8(), "Zoom");
    EXPECT_EQ(ids[1], 0xFFFFFFFFUL);
    // Every ampersand is removed, also the doubled one that a menu would show as a single "&", so
    // two blanks remain side by side.
    EXPECT_EQ(texts[1].ToUtf8(), "Tools  more");
    EXPECT_EQ(m_host.dispatcher.calls.back(), "popup 2 2");
}

} // namespace
