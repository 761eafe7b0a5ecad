// CUILed: a status light in four modes, drawn in colour, or as black
// shapes on a monitor group that is not a colour one.
#pragma once

#include "platform/ui/controls.h"

class CUILed : public CStatic {
public:
    enum EMode {
        kOff = 0, // the background only
        kWait = 1, // yellow; filled black in monochrome
        kOk = 2, // green; a circle in monochrome
        kError = 3, // red; a crossed circle in monochrome
    };
    static constexpr COLORREF kYellow = RGB(255, 229, 6);
    static constexpr COLORREF kGreen = RGB(0, 171, 89);
    static constexpr COLORREF kRed = RGB(237, 28, 39);

    // Records the mode and repaints at once.
    void SetMode(EMode mode);
    EMode GetMode() const { return m_mode; }

protected:
    // A light paints itself (SS_OWNERDRAW), whatever static style it is given.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    EMode m_mode = kOff;
};
