/*
 * Paints by handing one paint context to OnPrepareDC and then OnDraw, and frees the object after
 * its window has gone.
 */
#include "platform/ui/view.h"

#include "platform/ui/dc.h"

CView::CView() = default;

CView::~CView() = default;

BOOL CView::Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect, CWnd* parent,
                   UINT id) {
    // A null or empty class name falls back to WC_FRAME.
    return CreateEx(0, className && *className ? className : WC_FRAME, windowName, style | WS_CHILD, rect, parent,
                    id);
}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::PostNcDestroy() { delete this; }

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()
