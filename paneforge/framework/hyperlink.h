// CUIHyperLink: a static control that shows a link underlined in blue and
// opens it when clicked, through a replaceable opener (the desktop's
// handler of the link by default).
#pragma once

#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

#include <functional>

class CUIHyperLink : public CStatic {
public:
    CUIHyperLink();
    ~CUIHyperLink() override;

    // The link, which is both shown and opened.
    void SetURL(const CString& url);
    const CString& GetURL() const { return m_url; }

    // Opens a link; true when it could be handed on.
    using COpener = std::function<bool(const CString& url)>;
    // Replaces the opener of every link; an empty one restores the default.
    static void SetOpener(COpener opener);
    // The default: the desktop's handler (xdg-open), without a shell.
    static bool OpenWithDesktop(const CString& url);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    void OnLButtonUp(UINT flags, CPoint point);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);

    DECLARE_MESSAGE_MAP()

private:
    CString m_url;
    CFont m_font;
    HCURSOR m_hand = nullptr;
};
