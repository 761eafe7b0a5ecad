/*
 * Binds a window to its frame's shortcuts and tries key messages against them. Binding keeps only
 * the frame's window handle; each attempt turns it back into a frame and asks for the current
 * table.
 */
#include "widgetry/acceltranslator.h"

#include "platform/ui/accel.h"
#include "platform/ui/frame.h"
#include "platform/ui/wnd.h"

void CUIAccelTranslator::SetAccelTable(const IAccelBase* frame) {
    const auto* window = dynamic_cast<const CWnd*>(frame);
    m_hFrame = window ? window->m_hWnd : nullptr;
}

void CUIAccelTranslator::InitAccelTable(CWnd* wnd) {
    if (!wnd) return;
    CWnd* top = wnd;
    while (top && (top->GetStyle() & WS_CHILD)) top = top->GetParent();
    CFrameWnd* frame = wnd->GetTopLevelFrame();
    // A window inside a popup of its own stops here, leaving any earlier binding unchanged.
    if (!top || !frame || top != static_cast<CWnd*>(frame)) return;
    CFrameWnd* parentFrame = wnd->GetParentFrame();
    SetAccelTable(dynamic_cast<const IAccelBase*>(parentFrame));
}

HACCEL CUIAccelTranslator::FrameTable() const {
    const auto* frame = dynamic_cast<const IAccelBase*>(CWnd::FromHandle(m_hFrame));
    return frame ? frame->GetAccelTable(m_bWithoutArrowKeys) : nullptr;
}

bool CUIAccelTranslator::TryAccelerator(CWnd* wnd, MSG* msg) const {
    if (!wnd) return false;
    const HACCEL table = FrameTable();
    return table && TranslateAccelerator(wnd->m_hWnd, table, msg) != 0;
}
