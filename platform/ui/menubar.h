// The kit's menu bar: a toolbar whose buttons are the top-level items of a
// menu, each showing its text; a press on one opens its popup below it and
// the chosen command goes to the bar's owner. A kit frame that is given a
// menu (EnableMenuBar) holds the bar object; its toolbar manager makes its
// window in the default docking.
#pragma once

#include "platform/ui/toolbar.h"

constexpr UINT AFX_IDW_MENUBAR = 0xE8FF;

class SECMenuBar : public SECCustomToolBar {
public:
    SECMenuBar() = default;
    ~SECMenuBar() override;

    // The menu's top-level items become the buttons (the menu stays the caller's).
    void SetMenu(HMENU menu);
    HMENU GetMenu() const { return m_hMenu; }
    // The item a button stands for: its position in the menu.
    static constexpr UINT kFirstItemId = 0xEF00;

    BOOL AcceptDrop() const override { return FALSE; }
    SECStdBtn* CreateButton(UINT id, SECCustomToolBar* toolbar = nullptr) override;

    DECLARE_MESSAGE_MAP()

protected:
    BOOL DragButton(int index, CPoint point) override {
        (void)index;
        (void)point;
        return TRUE; // the menu's items stay where the menu has them
    }
    void OnLButtonDown(UINT flags, CPoint pt);

private:
    HMENU m_hMenu = nullptr;
};
