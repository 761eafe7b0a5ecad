#include "widgetry/acceltranslator.h"

#include "platform/ui/accel.h"
#include "platform/ui/frame.h"
#include "platform/ui/wnd.h"

void CUIAccelTranslator::SetAccelTable(const IAccelBase* frame) {
    m_hAccel = frame ? frame->GetAccelTable(m_bWithoutArrowKeys) : nullptr;
}

void CUIAccelTranslator::InitAccelTable(CWnd* wnd) {
    if (!wnd) return;
    CWnd* top = wnd;
    while (top && (top->GetStyle() & WS_CHILD)) top = top->GetParent();
    CFrameWnd* frame = wnd->GetTopLevelFrame();
    if (!top || !frame || top != static_cast<CWnd*>(frame)) return;
    CFrameWnd* parentFrame = wnd->GetParentFrame();
    SetAccelTable(dynamic_cast<const IAccelBase*>(parentFrame));
}

bool CUIAccelTranslator::TryAccelerator(CWnd* wnd, MSG* msg) const {
    return m_hAccel && wnd && TranslateAccelerator(wnd->m_hWnd, m_hAccel, msg) != 0;
}
