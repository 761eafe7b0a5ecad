// CUIFrameWnd: the frame of the monitor windows. All of them share one
// registered window class and one background colour, which fills their
// client area when it is erased.
#pragma once

#include "platform/ui/dockframe.h"

class CUIFrameWnd : public SECFrameWnd {
public:
    CUIFrameWnd();
    ~CUIFrameWnd() override;

    // The first call of any instance takes the skin's button-face colour as
    // background and registers the shared window class, which replaces an
    // empty class name; then the frame is made.
    virtual BOOL Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                        CWnd* parent, const wchar_t* menuName, DWORD exStyle, void* context, HICON icon);

    static void SetBackgroundClr(COLORREF color);
    static COLORREF GetBackgroundClr();
    // The shared window class's name; empty before the first Create.
    static const CString& GetFrameClassName() { return s_className; }
    // Nothing to copy from an empty frame.
    int CopyToClipboard() { return FALSE; }

    DECLARE_MESSAGE_MAP()

protected:
    // Fills the client area with the background colour; false (logged)
    // without a usable context.
    BOOL OnEraseBkgnd(CDC* dc);

private:
    static CString s_className;
    static COLORREF s_background;
};
