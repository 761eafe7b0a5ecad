#include "platform/ui/scrollbar.h"

#include "platform/ui/backend.h"
#include "platform/ui/wndstate.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

class CScrollData : public NUi::CClassData {
public:
    SCROLLINFO info;
};

CScrollData& DataOf(CWnd* wnd) {
    auto* data = dynamic_cast<CScrollData*>(NUi::GetClassData(wnd));
    if (!data) {
        NUi::SetClassData(wnd, std::make_unique<CScrollData>());
        data = static_cast<CScrollData*>(NUi::GetClassData(wnd));
    }
    return *data;
}

LRESULT ScrollBarProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CScrollData& data = DataOf(wnd);
    SCROLLINFO& b = data.info;
    switch (message) {
    case SBM_SETSCROLLINFO: {
        const auto* in = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!in) return b.nPos;
        if (in->fMask & SIF_RANGE) {
            b.nMin = in->nMin;
            b.nMax = std::max(in->nMin, in->nMax);
        }
        if (in->fMask & SIF_PAGE) b.nPage = in->nPage;
        if (in->fMask & SIF_POS) b.nPos = in->nPos;
        // In 64 bits: a range of the whole int does not overflow.
        const long long range = static_cast<long long>(b.nMax) - b.nMin + 1;
        b.nPage = static_cast<UINT>(std::min<long long>(b.nPage, range));
        const long long top = static_cast<long long>(b.nMax) - std::max<long long>(0, static_cast<long long>(b.nPage) - 1);
        b.nPos = static_cast<int>(std::clamp<long long>(b.nPos, b.nMin, std::max<long long>(b.nMin, top)));
        b.nTrackPos = b.nPos;
        if (wParam)
            if (NUi::IWndPeer* peer = wnd->GetPeer()) peer->Sync(NUi::ESync::Items);
        return b.nPos;
    }
    case SBM_GETSCROLLINFO: {
        auto* out = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!out) return FALSE;
        if (out->fMask & SIF_RANGE) {
            out->nMin = b.nMin;
            out->nMax = b.nMax;
        }
        if (out->fMask & SIF_PAGE) out->nPage = b.nPage;
        if (out->fMask & SIF_POS) out->nPos = b.nPos;
        if (out->fMask & SIF_TRACKPOS) out->nTrackPos = b.nTrackPos;
        return TRUE;
    }
    case NUi::kScrollPeerTrack:
        b.nTrackPos = static_cast<int>(static_cast<std::intptr_t>(wParam));
        return 0;
    default: return NUi::DefaultClassProc(wnd, message, wParam, lParam);
    }
}

CWnd* MakeScrollBar() { return new CScrollBar; }

} // namespace

namespace NUi {
void RegisterScrollBarClass() { RegisterClass(WC_SCROLLBAR, &ScrollBarProc, &MakeScrollBar); }
} // namespace NUi

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_SCROLLBAR, L"", style | WS_CHILD, rect, parent, id);
}

int CScrollBar::SetScrollInfo(const SCROLLINFO& info, BOOL redraw) {
    return static_cast<int>(SendMessage(SBM_SETSCROLLINFO, redraw ? 1 : 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL CScrollBar::GetScrollInfo(SCROLLINFO* info, UINT mask) {
    if (!info) return FALSE;
    info->fMask = mask;
    return static_cast<BOOL>(SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
}

void CScrollBar::SetTrackPos(int pos) {
    SendMessage(NUi::kScrollPeerTrack, static_cast<WPARAM>(static_cast<std::intptr_t>(pos)));
}
