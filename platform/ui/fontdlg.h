// CFontDialog: the standard font dialog, shown modally by the window
// toolkit: a font record, its size in tenths of a point and a colour in,
// the user's choice out. Without a toolkit it cannot be shown (IDCANCEL).
#pragma once

#include "platform/ui/gdi.h"

class CDC;
class CWnd;

constexpr DWORD CF_SCREENFONTS = 0x1;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x40;
constexpr DWORD CF_EFFECTS = 0x100;
constexpr DWORD CF_FORCEFONTEXIST = 0x10000;

struct CHOOSEFONTW {
    DWORD Flags = 0;
    LOGFONTW* lpLogFont = nullptr;
    int iPointSize = 0; // tenths of a point
    COLORREF rgbColors = 0;
};

class CFontDialog {
public:
    explicit CFontDialog(const LOGFONTW* initial = nullptr, DWORD flags = CF_EFFECTS | CF_SCREENFONTS,
                         CDC* printer = nullptr, CWnd* parent = nullptr);
    CFontDialog(const CFontDialog&) = delete;
    CFontDialog& operator=(const CFontDialog&) = delete;

    // IDOK with the choice in m_cf and m_lf (the initial record when confirmed
    // unchanged), or IDCANCEL.
    INT_PTR DoModal();
    void GetCurrentFont(LOGFONTW* font) const { *font = m_lf; }
    // Tenths of a point.
    int GetSize() const { return m_cf.iPointSize; }
    COLORREF GetColor() const { return m_cf.rgbColors; }

    CHOOSEFONTW m_cf;
    LOGFONTW m_lf;

private:
    CWnd* m_pParent;
};
