// CView: a window inside a frame that shows a document's picture. It
// paints through OnDraw with a context of the area being painted; views are
// made with new and delete themselves when their window goes, as frames do.
#pragma once

#include "platform/ui/wnd.h"

class CView : public CWnd {
public:
    CView();
    ~CView() override;

    // A visible child of the parent (usually a frame) at rect, in the
    // parent's client coordinates.
    BOOL Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;

    // Draws the view's picture; the context clips to what is being painted.
    virtual void OnDraw(CDC* dc) = 0;

    DECLARE_MESSAGE_MAP()

protected:
    // Sets the context up before OnDraw (nothing by default).
    virtual void OnPrepareDC(CDC* dc) { (void)dc; }
    void OnPaint();
    void PostNcDestroy() override;
};
