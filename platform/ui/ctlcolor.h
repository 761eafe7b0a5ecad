// The colours of a static control, as its parent chooses them: before a
// static paints, its parent hears WM_CTLCOLORSTATIC (wParam the control's
// device context, lParam the control's window), offered to the control
// itself first (ON_WM_CTLCOLOR_REFLECT). A brush in answer fills the
// control's background, and the text colour and background mode the
// handler set on the context draw its text; 0 leaves the control's own look.
#pragma once

#include "platform/ui/gdi.h"
#include "platform/ui/uitypes.h"

class CDC;
class CWnd;

// A brush handle is the brush object: it lives as long as its CBrush.
using HBRUSH = CBrush*;

constexpr UINT WM_CTLCOLOR = 0x0019; // the one map entry of the colour messages (ON_WM_CTLCOLOR)
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT CTLCOLOR_STATIC = 6;
// An edit's and a list box's colour messages (a combo box's parts ask with them too).
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
// System colours (GetSysColor) of caption bands: the active window's, an
// inactive one's, and the text on them; a parent gives them to the statics
// on such a band.
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_CAPTIONTEXT = 9;

// A notification the parent offers back to the control has its own map entry there.
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor): 0 for the default.
#define ON_WM_CTLCOLOR()                                                                                               \
    {WM_CTLCOLOR, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                        \
         return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(t)->OnCtlColor(                                      \
             reinterpret_cast<CDC*>(c.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)),                     \
             NUi::CtlColorKind(c.message)));                                                                           \
     }},
// In the control's own map: HBRUSH CtlColor(CDC* dc, UINT ctlColor); 0 lets the parent answer.
#define ON_WM_CTLCOLOR_REFLECT()                                                                                       \
    {WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                      \
         return reinterpret_cast<LRESULT>(                                                                             \
             static_cast<ThisClass*>(t)->CtlColor(reinterpret_cast<CDC*>(c.wParam), static_cast<UINT>(c.lParam)));     \
     }},

namespace NUi {

// The CTLCOLOR_ kind of a colour message (CTLCOLOR_STATIC for WM_CTLCOLORSTATIC).
UINT CtlColorKind(UINT message);

// How a static control is to be drawn, as its parent answered.
struct CStaticColors {
    COLORREF textColor = 0;
    COLORREF bkColor = 0;
    int bkMode = 0; // OPAQUE: the text's cells are filled with bkColor
    CPixels background; // the client area filled with the answered brush
};

// Asks the control's parent (and the control, by reflection) for its
// colours; false when the answer is 0: the control keeps its own look.
bool GetStaticColors(CWnd* control, CStaticColors* colors);

} // namespace NUi
