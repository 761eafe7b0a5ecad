// CUILayoutMenu: a popup menu of layout miniatures, in columns of five,
// whose commands apply the layouts: 19785 + index for the first list (the
// automated protocols' layouts), 19885 + index for the second (the default
// protocols'). The layouts stay the caller's and must outlive the menu.
#pragma once

#include "basecraft/rgr.h"
#include "platform/geometry.h"
#include "platform/ui/menu.h"

class CCtlMonitorGroup;
class CVLayout;

class CUILayoutMenu : public CMenu {
public:
    static constexpr UINT kFirstListId = 19785;
    static constexpr UINT kSecondListId = 19885;
    // A miniature's size; its item is three pixels larger on every side.
    static constexpr int kMiniatureWidth = 100;
    static constexpr int kMiniatureHeight = 50;
    static constexpr int kItemMargin = 3;
    static constexpr int kItemsPerColumn = 5;

    CUILayoutMenu() = default;
    ~CUILayoutMenu() override;

    // False, and no menu, when both lists are empty.
    bool Create(const CCtlMonitorGroup& group, const RGR<CVLayout>& first, const RGR<CVLayout>& second);

protected:
    void MeasureItem(MEASUREITEMSTRUCT* item) override;
    // The miniature right-aligned on the menu colour, or on the highlight
    // colour with the layout's name when the item is selected.
    void DrawItem(DRAWITEMSTRUCT* item) override;

private:
    void AppendMenuItems(const RGR<CVLayout>& layouts, UINT firstId);

    CRect m_miniature;
    unsigned long m_rescaleFactor = 100;
};
