/*
 * Makes a top-level frame by dropping WS_CHILD from the style, with WC_FRAME for a null or empty
 * class name.
 */
#include "platform/ui/miniframe.h"

BOOL CMiniFrameWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                             const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(exStyle, className && *className ? className : WC_FRAME, windowName, style & ~WS_CHILD,
                          rect, parent, id);
}
