// CUIWLToolTip: a one-line tip inside its parent at a position that follows
// the parent's scrolling; the worklist tree shows its type-ahead search in it.
#pragma once

#include "widgetry/childwndex.h"

#include "platform/ui/controls.h"

constexpr UINT IDD_UI_WL_TOOLTIP = 10973;
constexpr UINT IDC_UI_WL_TOOLTIP_TEXT = 1172;

class CUIWLToolTip : public CUIChildWndEx {
public:
    CUIWLToolTip();

    bool Create(CWnd* parent);
    // Without a window the text is only kept (false).
    bool SetText(const CString& text);
    const CString& GetText() const { return m_text; }
    bool Show(bool show);
    // The scroll origin of the parent and the tip's position in its content.
    bool SetOrigin(POINT origin);
    bool SetPosition(POINT position);

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void Reposition();

private:
    POINT m_origin{0, 0};
    POINT m_position{0, 0};
    CString m_text;
    CUIControl<CStatic> m_textCtrl;
};
