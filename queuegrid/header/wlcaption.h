// CUIWLCaption: the caption line at the top of a worklist control: a light
// that tells whether the list holds a valid query result, the title (the
// view's or the list's name) and a status text (the number of shown items
// and notes on filters, restricted and limited queries).
#pragma once

#include "basecraft/messages.h"
#include "widgetry/led.h"
#include "widgetry/wndmove.h"

#include "platform/ui/controls.h"
#include "platform/ui/ctlcolor.h"
#include "platform/ui/gdi.h"

class CDataExchange;
class CDC;
class CUIQueueGrid;
class CUIWLTreeCtrl;
struct CUIWLEvent;
namespace NDcm {
class CSet;
}

class CUIWLCaption final : public TIObserver<CUIWLEvent> {
public:
    CUIWLCaption();
    ~CUIWLCaption();
    CUIWLCaption(const CUIWLCaption&) = delete;
    CUIWLCaption& operator=(const CUIWLCaption&) = delete;

    // Binds the light, the status and the title of the control's template.
    void BindControls(CDataExchange* dx);
    // Attaches to the control's events and places the three controls in the caption band.
    void Attach(CUIQueueGrid* grid, CUIWLTreeCtrl* tree);
    // The height of the caption band: the title control's.
    int GetHeight() const;
    // Fills the caption band of the control's client area; 1.
    BOOL DrawBackground(CDC* dc);
    // The caption band's colours for its three controls (text colour 9 on the
    // band's brush, transparent); 0 for any other control, which keeps its default.
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    // The title, translated in the context "Worklist".
    void SetText(const CString& text);
    CString GetText() const { return m_text; }
    // Refreshes the title, the light and the status text.
    void Update();
    void OnNotify(const CUIWLEvent& event) override;

    CString GetTitleText() const;
    CString GetStatusText() const;
    CUILed::EMode GetLedMode() const { return m_led.GetMode(); }

    // True when the query holds a key that restricts it: not the query level,
    // not a private creator, and neither empty nor "*".
    static bool IsQueryRestricted(const NDcm::CSet& query);

private:
    CUIQueueGrid* m_grid = nullptr;
    CUIWLTreeCtrl* m_tree = nullptr;
    CString m_text;
    CUIControl<CUILed> m_led;
    CUIControl<CStatic> m_status;
    CUIControl<CStatic> m_title;
    CBrush m_inactiveBrush;
    CBrush m_activeBrush;
    bool m_attached = false;
};
