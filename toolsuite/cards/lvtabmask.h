// CLVTabMask: the tool-tab card that starts masks (shutters) of four shapes
// on the active viewport, chooses the mask type and sets the image's
// shutter state. Its buttons are viewport commands and its list the
// desktop's mask-type choice; the card mirrors the viewport's state.
#pragma once

#include "common/desktop/lvtabcard.h"
#include "common/desktop/lvtabcontrols.h"
#include "platform/ui/controls.h"
#include "widgetry/wndmove.h"

class CLVTabMask : public CLVTabCard {
public:
    CLVTabMask();
    ~CLVTabMask() override;

    bool Create(CLVTabCtrl* tabCtrl) override;
    ETabType GetTabType() const override { return TAB_MASK; }
    void UpdateFromViewport(CUIViewport* viewport) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    CUIControl<CStatic> m_typeLabel;
    CLVTabComboBox m_type;
    CUIControl<CButton> m_create[4];
    CUIControl<CStatic> m_stateLabel;
    CUIControl<CButton> m_states[3];
};
