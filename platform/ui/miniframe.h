// CMiniFrameWnd: a small floating frame, such as a tool window, over the
// window that owns it. Without a class of its own it is a frame window.
#pragma once

#include "platform/ui/frame.h"

// A small floating window that stays over its owner (a tool window).
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
// A move or resize of a top-level window by the user has ended.
constexpr UINT WM_EXITSIZEMOVE = 0x0232;

class CMiniFrameWnd : public CFrameWnd {
public:
    // A top-level frame at rect (screen coordinates) owned by parent's
    // top-level window; WS_EX_TOOLWINDOW keeps it over that window.
    BOOL CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                  CWnd* parent = nullptr, UINT id = 0);
};
