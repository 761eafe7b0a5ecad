// The controls that the cards of the tool tabs use: they keep the desktop's
// shortcuts working while they have the focus. CLVTabComboBox can take
// back a drop-down choice the user cancelled; CLVTabTTComboBox shows a
// tooltip over its edit field and its list.
#pragma once

#include "platform/ui/ctlcolor.h"
#include "platform/ui/tooltipctrl.h"
#include "widgetry/comboboxex.h"
#include "widgetry/parsededit.h"
#include "widgetry/wndmove.h"

namespace NLVTabControls {
// The card keyboard rule: while control has the focus and lives in a card,
// the active desktop's shortcuts first, then the card's dialog keys. True
// when the message was taken.
bool TranslateCardKeys(CWnd* control, MSG* msg);
} // namespace NLVTabControls

class CLVTabComboBox : public CUIComboBoxEx {
public:
    void SetCancel(bool cancel) { m_cancel = cancel; }
    bool IsCancel() const { return m_cancel; }
    // The selection when the box got the focus, kept to undo a cancelled choice.
    void SaveCurSel() { m_savedSel = GetCurSel(); }
    void RestoreCurSel() { SetCurSel(m_savedSel); }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void DoOnSetFocus() override;
    void DoOnSelEndCancel() override;
    void DoOnCloseUp(CWnd* next) override;

private:
    int m_savedSel = 0;
    bool m_cancel = false;
};

// A window of a combo box's part (its edit field or its list) with a
// tooltip whose text the combo box gives.
template <class T>
class TLVTTPart : public T {
public:
    void Init(CComboBox* owner) {
        if (!m_tip.Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX)) return;
        TOOLINFOW tool;
        tool.uFlags = TTF_IDISHWND;
        tool.uId = reinterpret_cast<UINT_PTR>(this->m_hWnd);
        tool.hwnd = owner ? owner->m_hWnd : nullptr;
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        m_tip.AddTool(tool);
        m_tip.SetMaxTipWidth(300);
        m_tip.Activate(TRUE);
    }
    CToolTipCtrl& GetToolTip() { return m_tip; }
    BOOL PreTranslateMessage(MSG* msg) override {
        if (m_tip.GetSafeHwnd()) m_tip.RelayEvent(msg);
        return T::PreTranslateMessage(msg);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        const LRESULT result = T::WindowProc(message, wParam, lParam);
        if (message == WM_MOUSEMOVE && m_tip.GetSafeHwnd()) {
            CRect client;
            this->GetClientRect(&client);
            const CPoint at(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            const bool inside = client.PtInRect(at) != FALSE;
            m_tip.Activate(inside ? TRUE : FALSE);
            if (inside) m_tip.Update();
        }
        return result;
    }

private:
    CToolTipCtrl m_tip;
};

class CLVTTEdit : public TLVTTPart<CEdit> {};
class CLVTTListBox : public TLVTTPart<CListBox> {};

class CLVTabTTComboBox : public CLVTabComboBox {
public:
    void SetTooltipText(const CString& text) { m_tooltip = text; }
    // The colour requests of the box's parts: the first of each kind takes that part over.
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    // The text of a tip over the list or the edit part; false for other tools.
    BOOL OnToolTip(UINT id, NMHDR* header, LRESULT* result);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Points the notification at the tooltip text; derived boxes describe the entry under the cursor.
    virtual void UpdateTooltip(NMTTDISPINFOW* info);

    CLVTTEdit m_edit;
    CLVTTListBox m_list;
    CString m_tooltip;
};

class CLVTabEdit : public CUIControl<CEdit> {
public:
    BOOL PreTranslateMessage(MSG* msg) override;
};

class CLVTabParsedEdit : public CUIControl<CUIParsedEdit> {
public:
    BOOL PreTranslateMessage(MSG* msg) override;
};
