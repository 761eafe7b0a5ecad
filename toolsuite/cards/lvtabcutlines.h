// CLVTabCutlines: the tool-tab card that lists the cutline sets of the
// active image, each with a check box that shows or hides it, and offers
// the cutline commands as buttons. The list is read anew from the image at
// every update; a running cine leaves it as it is.
#pragma once

#include "common/desktop/lvtabcard.h"
#include "platform/ui/controls.h"
#include "widgetry/checklistboxex.h"
#include "widgetry/wndmove.h"

class CLVTabCutlines : public CLVTabCard {
public:
    CLVTabCutlines();
    ~CLVTabCutlines() override;

    bool Create(CLVTabCtrl* tabCtrl) override;
    ETabType GetTabType() const override { return TAB_CUT_LINES; }
    void UpdateFromViewport(CUIViewport* viewport) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnCheckChange();

    DECLARE_MESSAGE_MAP()

private:
    void Refill();

    CUIControl<CButton> m_frame;
    CUICheckListBoxEx m_list;
    CUIControl<CButton> m_showAll;
    CUIControl<CButton> m_hideAll;
    CUIControl<CStatic> m_label;
    CUIControl<CButton> m_modes[4];
};
