// CLVTabCine: the tool-tab card of the active viewport's cine: play, pause,
// stop and direction, the speed slider with the set and the measured speed,
// the range of frames the cine runs over, tagging cine frames, the stack
// cine mode and the cine link. Its buttons are commands of the cine command
// handler and the viewport; the card follows the active cine through the
// cine context's messages while it is the active tab.
#pragma once

#include "common/desktop/lvtabcard.h"
#include "common/desktop/lvtabcontrols.h"
#include "pixelvane/cinecontext.h"
#include "platform/ui/trackbar.h"
#include "platform/ui/updown.h"
#include "widgetry/wndmove.h"

class CLVTabCine : public CLVTabCard, public TIObserver<CVMsgCineContext> {
public:
    CLVTabCine();
    ~CLVTabCine() override;

    bool Create(CLVTabCtrl* tabCtrl) override;
    ETabType GetTabType() const override { return TAB_CINE; }
    // Follows the viewport while a cine runs too.
    void UpdateFromViewport(CUIViewport* viewport) override;
    void OnNotify(const CVMsgCineContext& message) override;

    // The measured speed's text as the card shows it, "%4.1lf" within 0.01 to 100.
    static CString FormatMeasuredSpeed(double framesPerSecond);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnHScroll(UINT code, UINT position, CWnd* bar);
    void OnKillFocusLast();
    void OnKillFocusFirst();

    DECLARE_MESSAGE_MAP()

private:
    void Enable(CUIViewport* viewport, bool on);
    void ShowMeasuredSpeed(const CVCineContext* cine);
    void ShowFrameRange(const CVCineContext* cine);
    void ApplyFrameRange(bool firstEdited);

    CUIControl<CButton> m_stackMode;
    CLVTabParsedEdit m_last;
    CUIControl<CStatic> m_lastLabel;
    CUIControl<CStatic> m_firstLabel;
    CUIControl<CStatic> m_setSpeed;
    CUIControl<CStatic> m_measured;
    CUIControl<CButton> m_playGroup;
    CUIControl<CButton> m_sweep;
    CUIControl<CButton> m_forward;
    CUIControl<CButton> m_backward;
    CUIControl<CSliderCtrl> m_speed;
    CUIControl<CSpinButtonCtrl> m_firstSpin;
    CLVTabParsedEdit m_first;
    CUIControl<CSpinButtonCtrl> m_lastSpin;
    CUIControl<CButton> m_play;
    CUIControl<CButton> m_stop;
    CUIControl<CButton> m_pause;
    CUIControl<CButton> m_tag;
    CUIControl<CButton> m_link[5];
    CUIControl<CButton> m_linkGroup;
};
