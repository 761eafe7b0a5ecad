// CLVTabAnnotation: the tool-tab card that starts annotations and
// measurements on the active viewport, sets the annotation level and
// switches the display of annotations, their labels, user information and
// the caliper. Every button is a viewport command; the card mirrors the
// image's display switches and stays as it is while a cine runs.
#pragma once

#include "common/desktop/lvtabcard.h"
#include "platform/ui/controls.h"
#include "widgetry/wndmove.h"

#include <array>

class CLVTabAnnotation : public CLVTabCard {
public:
    CLVTabAnnotation();
    ~CLVTabAnnotation() override;

    bool Create(CLVTabCtrl* tabCtrl) override;
    ETabType GetTabType() const override { return TAB_ANNOTATION; }
    void UpdateFromViewport(CUIViewport* viewport) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    CUIControl<CButton>* Control(unsigned id);

    std::array<CUIControl<CButton>, 22> m_controls;
};
