// The menu lines of the text log that the program tests read: item texts,
// separators, submenus and each item's state as the menu holds it when it
// opens (a WM_INITMENUPOPUP handler greys and checks items in place).
#include "platform/ui/menu.h"
#include "platform/ui/textlog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(TextLog, MenuLineGivesEachItemItsStateAfterItsText) {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 1, L"&Open");
    menu.AppendMenu(MF_STRING | MF_GRAYED, 2, L"&Save\tCtrl+S");
    menu.AppendMenu(MF_SEPARATOR);
    auto grid = std::make_unique<CMenu>();
    grid->CreatePopupMenu();
    grid->AppendMenu(MF_STRING | MF_CHECKED, 11, L"1 x 1");
    grid->AppendMenu(MF_STRING, 12, L"2 x 2");
    grid->AppendMenu(MF_STRING | MF_DISABLED, 13, L"3 x 3");
    menu.AppendMenu(MF_POPUP, std::move(grid), L"&Grid");
    EXPECT_EQ(NUi::TextLogMenuLine(*menu.m_hMenu),
              "menu|&Open|&Save Ctrl+S{greyed}|-|&Grid[|1 x 1{checked}|2 x 2|3 x 3{greyed}]");

    // Changed in place, as before the menu opens: the line follows.
    menu.EnableMenuItem(1, MF_GRAYED);
    menu.EnableMenuItem(2, MF_ENABLED);
    menu.CheckMenuItem(11, MF_UNCHECKED);
    menu.CheckMenuItem(13, MF_CHECKED);
    menu.EnableMenuItem(3, MF_BYPOSITION | MF_GRAYED);
    EXPECT_EQ(NUi::TextLogMenuLine(*menu.m_hMenu),
              "menu|&Open{greyed}|&Save Ctrl+S|-|&Grid{greyed}[|1 x 1|2 x 2|3 x 3{greyed,checked}]");
}
