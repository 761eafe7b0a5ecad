#include "paneforge/framework/dockbar.h"

#include <algorithm>

namespace {
// What a row and the free area of the frame keep at least while a splitter moves.
constexpr int kKeep = 50;
} // namespace

void CUIDockBar::TrackingLimits(UINT dockBarId, const CRect& splitter, int rowHeight, const CRect& free, int* min,
                                int* max) {
    switch (dockBarId) {
    case AFX_IDW_DOCKBAR_TOP:
        *min = splitter.top - rowHeight + kKeep;
        *max = std::max(free.bottom - kKeep, static_cast<int>(splitter.bottom));
        break;
    case AFX_IDW_DOCKBAR_BOTTOM:
        *min = std::min(free.top + kKeep, static_cast<int>(splitter.top));
        *max = splitter.top + rowHeight - kKeep;
        break;
    case AFX_IDW_DOCKBAR_LEFT:
        *min = splitter.left - rowHeight + kKeep;
        *max = std::max(free.right - kKeep, static_cast<int>(splitter.right));
        break;
    case AFX_IDW_DOCKBAR_RIGHT:
        *min = std::min(free.left + kKeep, static_cast<int>(splitter.left));
        *max = splitter.left + rowHeight - kKeep;
        break;
    default:
        break;
    }
}

void CUIDockBar::CalcTrackingLimits(Splitter* splitter) {
    if (!splitter || splitter->m_bBetweenBars) return SECDockBar::CalcTrackingLimits(splitter);
    auto* frame = dynamic_cast<SECFrameWnd*>(m_pDockSite);
    if (!frame) return SECDockBar::CalcTrackingLimits(splitter);
    // The layout keeps splitters and the free area in the frame's client coordinates.
    TrackingLimits(splitter->m_nDockBarID, splitter->m_rect, splitter->m_nRowHeight,
                   frame->GetDockLayout().m_rectClient, &splitter->m_nMinPos, &splitter->m_nMaxPos);
}
