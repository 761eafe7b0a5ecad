// Menus in language bundles: written by the bundle generator, read back
// by the bundle reader and loaded into a CMenu; toolbars the same way, as
// their words.
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

extern const unsigned char kMenuTestBundle[];
extern const std::size_t kMenuTestBundleSize;

namespace {

std::shared_ptr<const NUi::CResourceBundle> Bundle() {
    CString error;
    auto bundle = NUi::CResourceBundle::FromBytes(kMenuTestBundle, kMenuTestBundleSize, &error);
    EXPECT_TRUE(bundle) << error.ToUtf8();
    return bundle;
}

CString Text(const CMenu& menu, int position) {
    CString text;
    menu.GetMenuString(position, text, MF_BYPOSITION);
    return text;
}

} // namespace

TEST(MenuResource, LoadMenuBuildsPopupsSeparatorsAndStatesFromTheChain) {
    auto bundle = Bundle();
    ASSERT_TRUE(bundle);
    NUi::AddBuiltInResourceBundle(bundle);
    CMenu bar;
    ASSERT_TRUE(bar.LoadMenu(300));
    ASSERT_EQ(bar.GetMenuItemCount(), 2);
    EXPECT_EQ(Text(bar, 1), L"Second");
    ASSERT_TRUE(bar.GetSubMenu(1));
    EXPECT_EQ(bar.GetSubMenu(1)->GetMenuItemCount(), 0);
    CMenu* popup = bar.GetSubMenu(0);
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->GetMenuItemCount(), 4);
    EXPECT_EQ(popup->GetMenuItemID(0), 4001u);
    EXPECT_EQ(Text(*popup, 0), L"First");
    UINT type = 0, id = 0;
    ASSERT_TRUE(popup->GetMenuItemInfo(1, &type, &id));
    EXPECT_EQ(type, MFT_SEPARATOR);
    EXPECT_EQ(popup->GetMenuState(4002, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), MF_GRAYED | MF_CHECKED);
    ASSERT_TRUE(popup->GetSubMenu(3));
    EXPECT_EQ(Text(*popup, 3), L"Deeper");
    EXPECT_EQ(popup->GetSubMenu(3)->GetMenuItemID(0), 4003u);
    EXPECT_TRUE(popup->GetSubMenu(3)->GetMenuState(4003, MF_BYCOMMAND) & MF_RADIOCHECK);

    EXPECT_FALSE(bar.LoadMenu(300)); // holds one already
    CMenu none;
    EXPECT_FALSE(none.LoadMenu(301));
    EXPECT_EQ(none.GetSafeHmenu(), nullptr);
    NUi::RemoveResourceBundle(bundle.get());
    EXPECT_FALSE(none.LoadMenu(300));
}

TEST(MenuResource, EveryCutOrFlippedMenuEntryIsRefusedWhole) {
    std::vector<unsigned char> bytes(kMenuTestBundle, kMenuTestBundle + kMenuTestBundleSize);
    CString error;
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(NUi::CResourceBundle::FromBytes(bytes.data(), n, &error)) << n;
    // Unknown flag bits, and a popup whose item count claims more than the entry holds.
    const std::size_t firstFlags = 12 + 12 + 4; // file head, entry head, the menu's item count
    for (const auto& [offset, value] :
         {std::pair<std::size_t, unsigned char>{firstFlags + 1, 0x40}, {firstFlags + 12 + 4, 0xFF}}) {
        std::vector<unsigned char> bad = bytes;
        bad[offset] = value;
        EXPECT_FALSE(NUi::CResourceBundle::FromBytes(bad.data(), bad.size(), &error)) << offset;
    }
    EXPECT_TRUE(NUi::CResourceBundle::FromBytes(bytes.data(), bytes.size(), &error));
}

TEST(MenuResource, RadioMarksMoveWithinTheirRangeOnly) {
    CMenu menu;
    menu.CreatePopupMenu();
    for (UINT id = 10; id <= 14; ++id) menu.AppendMenu(MF_STRING, id, L"item");
    auto sub = std::make_unique<CMenu>();
    sub->AppendMenu(MF_STRING, 15, L"inner");
    menu.AppendMenu(MF_POPUP, std::move(sub), L"more");
    const auto marks = [&] {
        std::string out;
        for (UINT id = 10; id <= 15; ++id)
            out += (menu.GetMenuState(id, MF_BYCOMMAND) & (MF_CHECKED | MF_RADIOCHECK)) == (MF_CHECKED | MF_RADIOCHECK)
                       ? 'o'
                       : '.';
        return out;
    };
    EXPECT_TRUE(menu.CheckMenuRadioItem(10, 12, 11, MF_BYCOMMAND));
    EXPECT_EQ(marks(), ".o....");
    EXPECT_TRUE(menu.CheckMenuRadioItem(13, 15, 15, MF_BYCOMMAND)); // into a popup
    EXPECT_EQ(marks(), ".o...o");
    EXPECT_TRUE(menu.CheckMenuRadioItem(10, 12, 10, MF_BYCOMMAND));
    EXPECT_EQ(marks(), "o....o");
    EXPECT_FALSE(menu.CheckMenuRadioItem(10, 12, 9, MF_BYCOMMAND)); // outside: nothing changes
    EXPECT_FALSE(menu.CheckMenuRadioItem(10, 20, 20, MF_BYCOMMAND));
    EXPECT_EQ(marks(), "o....o");
}

TEST(ToolbarResource, WordsAsWrittenAndBrokenOnesRejected) {
    auto bundle = Bundle();
    ASSERT_TRUE(bundle);
    NUi::AddBuiltInResourceBundle(bundle);
    const auto bytes = NUi::FindResourceToolbar(302);
    ASSERT_TRUE(bytes);
    const std::vector<unsigned char> words{1, 0, 24, 0, 24, 0, 3, 0, 100, 0, 0, 0, 0xFF, 0xFF};
    EXPECT_EQ(*bytes, words);
    EXPECT_FALSE(NUi::FindResourceToolbar(300)); // a menu's id
    NUi::RemoveResourceBundle(bundle.get());

    // An item count that does not match the items is a broken bundle.
    for (const unsigned char count : {static_cast<unsigned char>(2), static_cast<unsigned char>(4)}) {
        std::vector<unsigned char> file{'L', 'V', 'R', 'B', 1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 46, 1, 0, 0, 10, 0, 0, 0};
        const std::vector<unsigned char> toolbar{1, 0, 24, 0, 24, 0, count, 0, 100, 0};
        file.insert(file.end(), toolbar.begin(), toolbar.end());
        CString error;
        EXPECT_FALSE(NUi::CResourceBundle::FromBytes(file.data(), file.size(), &error)) << int(count);
        EXPECT_NE(error.Find(L"broken"), -1) << error.ToUtf8();
    }
}
