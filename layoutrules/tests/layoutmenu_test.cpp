// The layout menu without a display: its items' ids, column breaks and
// layouts, and the size of an item. Its pictures are compared on a real
// display (layoutmenu_shot).
#include "layoutrules/editor/layoutmenu.h"
#include "layoutrules/layout.h"
#include "platform/ui/controls.h"
#include "widgetry/monitorsystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const wchar_t* const kOneViewport = L"[L LayoutName(\"Single\") SplitNone [S No(0) SplitNone [V No(0) V] S] L]";

class CTestLayoutMenu : public CUILayoutMenu {
public:
    using CUILayoutMenu::DrawItem;
    using CUILayoutMenu::MeasureItem;
};

RGR<CVLayout> Layouts(int count) {
    RGR<CVLayout> list;
    for (int i = 0; i < count; ++i) list.Add(new CVLayout(kOneViewport, CCtlMonitorConfig{1, 1}));
    return list;
}

} // namespace

TEST(LayoutMenu, ItemsRunInColumnsOfFiveAcrossBothLists) {
    struct Case {
        int first;
        int second;
        std::vector<UINT> ids;
    };
    const Case cases[] = {
        {1, 0, {19785}},
        {0, 2, {19885, 19886}},
        {7, 3, {19785, 19786, 19787, 19788, 19789, 19790, 19791, 19885, 19886, 19887}},
        {5, 1, {19785, 19786, 19787, 19788, 19789, 19885}},
    };
    CCtlMonitorGroup group(nullptr); // the rescale factor is all the menu asks of it
    for (const Case& c : cases) {
        const RGR<CVLayout> first = Layouts(c.first);
        const RGR<CVLayout> second = Layouts(c.second);
        CUILayoutMenu menu;
        ASSERT_TRUE(menu.Create(group, first, second));
        ASSERT_EQ(menu.GetMenuItemCount(), static_cast<int>(c.ids.size()));
        for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
            const UINT state = menu.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
            EXPECT_EQ(menu.GetMenuItemID(i), c.ids[static_cast<std::size_t>(i)]) << i;
            EXPECT_TRUE(state & MF_OWNERDRAW) << i;
            EXPECT_EQ((state & MF_MENUBREAK) != 0, i % 5 == 0) << c.first << "+" << c.second << " item " << i;
            const CVLayout* expected = i < c.first ? first[i] : second[i - c.first];
            EXPECT_EQ(menu.GetMenuItemData(static_cast<UINT>(i), MF_BYPOSITION), reinterpret_cast<UINT_PTR>(expected));
        }
    }
}

TEST(LayoutMenu, NoLayoutsNoMenu) {
    CCtlMonitorGroup group(nullptr); // the rescale factor is all the menu asks of it
    CUILayoutMenu menu;
    EXPECT_FALSE(menu.Create(group, RGR<CVLayout>(), RGR<CVLayout>()));
    EXPECT_EQ(menu.GetSafeHmenu(), nullptr);
}

TEST(LayoutMenu, ItemsAreMeasuredAroundTheMiniature) {
    CCtlMonitorGroup group(nullptr); // the rescale factor is all the menu asks of it
    const RGR<CVLayout> layouts = Layouts(1);
    CTestLayoutMenu menu;
    ASSERT_TRUE(menu.Create(group, layouts, RGR<CVLayout>()));
    MEASUREITEMSTRUCT measure;
    measure.CtlType = ODT_MENU;
    measure.itemData = menu.GetMenuItemData(0, MF_BYPOSITION);
    menu.MeasureItem(&measure);
    EXPECT_EQ(measure.itemWidth, 106u);
    EXPECT_EQ(measure.itemHeight, 56u);
}
