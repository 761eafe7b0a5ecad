// The cine speed of the active viewport on a desktop toolbar: the speed
// window (a slider of frames per second, the base of the toolbar's speed
// button), the speed button, and the indicator of the measured speed and
// direction, which writes its text only when the text changes.
#pragma once

#include "basecraft/messages.h"
#include "pixelvane/cinecontext.h"
#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "platform/ui/toolbtn.h"
#include "platform/ui/trackbar.h"
#include "widgetry/childwndex.h"

namespace NLVCineSpeed {

inline constexpr int kMinSpeed = 1;
inline constexpr int kMaxSpeed = 100;
inline constexpr int kPage = 5;

// The cine of the active desktop's active viewport, or null.
CVCineContext* GetActiveCineContext();
// The speed a slider notification (code, thumb position) asks of a cine at
// speed current, within 1 to 100; the end of tracking keeps it.
int StepSpeed(int current, UINT code, int position);
// "> " forward, "< " backward, nothing for sweeping or no running cine,
// then the speed text with the speed rounded in three places.
CString SpeedText(bool running, double speed, EVCineDir direction);

} // namespace NLVCineSpeed

class CLVCineSpeedWnd : public CUIChildWndEx {
public:
    CLVCineSpeedWnd();

    // Enabled at the active cine's speed, disabled without a cine.
    void UpdateSpeed();
    CSliderCtrl& GetSlider() { return m_slider; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnHScroll(UINT code, UINT position, CWnd* bar);

    CUIControl<CStatic> m_slow;
    CUIControl<CStatic> m_fast;
    CUIControl<CSliderCtrl> m_slider;

    DECLARE_MESSAGE_MAP()
};

class CLVCineSpeedBtn : public CLVCineSpeedWnd, public SECWndBtn {
public:
    static SECStdBtn* CreateButton();
    SECButtonClass* GetButtonClass() const override;
    CWnd* GetWnd() override { return this; }

protected:
    // The window from its template; the toolbar places and sizes it.
    BOOL CreateWnd(CWnd* parent, DWORD style, const CRect& rect, UINT id) override;
};

class CLVCineSpeedIndicator : public CStatic, public SECWndBtn, public TIObserver<CVMsgCineContext> {
public:
    CLVCineSpeedIndicator();
    ~CLVCineSpeedIndicator() override;

    static SECStdBtn* CreateButton();
    SECButtonClass* GetButtonClass() const override;
    CWnd* GetWnd() override { return this; }

    // The text of a cine, or of none.
    static CString GetSpeedText(const CVCineContext* context);
    // A frame of the active cine: the text when it changed.
    void OnNotify(const CVMsgCineContext& message) override;
    int GetTextWrites() const { return m_writes; }

protected:
    BOOL CreateWnd(CWnd* parent, DWORD style, const CRect& rect, UINT id) override;

private:
    int m_writes = 0;
};
