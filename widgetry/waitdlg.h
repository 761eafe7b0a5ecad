// CUIWaitDlgEx: the progress panel shown while a command runs on a worker
// thread: caption, animation, item text, progress bar, remaining time and
// Cancel, each left out by its style bit, the panel shrinking to what
// remains. Modeless inside a parent that polls IsCanceled, or modal.
// CLocalDlgWait: the modal form that follows a command processor's updates
// and ends itself when the command ends.
#pragma once

#include "widgetry/dialogex.h"

#include "basecraft/cmdprocessor/cmdprocessor.h"
#include "platform/ui/commctrl.h"

#include <memory>

// The parts of the panel by their style bits.
constexpr unsigned long WAITDLG_ANIMATION = 0x2;
constexpr unsigned long WAITDLG_TEXT = 0x4;
constexpr unsigned long WAITDLG_PROGRESS = 0x8;
constexpr unsigned long WAITDLG_CANCEL = 0x10;
constexpr unsigned long WAITDLG_REMAINING = 0x20;
constexpr unsigned long WAITDLG_ALL = 0xFFFF;
// The panel's template and its controls.
constexpr UINT IDD_UI_WAIT = 19002;
constexpr UINT IDC_UI_WAIT_ANIMATION = 1100;
constexpr UINT IDC_UI_WAIT_TEXT = 1101;
constexpr UINT IDC_UI_WAIT_PROGRESS = 1102;
constexpr UINT IDC_UI_WAIT_REMAINING = 1103;

class CUIWaitDlgEx : public CUIDialogEx {
public:
    // Modeless; made later with Create.
    explicit CUIWaitDlgEx(unsigned long style = WAITDLG_ALL);
    // Modal, over a pop-up copy of the panel's template; keeps a copy of the state.
    CUIWaitDlgEx(CWnd* parent, unsigned long style, const CGCmdState* state);
    ~CUIWaitDlgEx() override;

    // The modeless panel as a child of the parent (the template's own style); keeps a copy of the state.
    bool Create(CWnd* parent, const CGCmdState* state);
    // Before the window exists the state waits (a null one drops it) until it is initialised.
    void SetFromState(const CGCmdState* state, bool withAnimation);
    void SetStyle(unsigned long style);
    unsigned long GetStyle() const { return m_nStyle; }
    // 0 or an animation that no bundle has takes the animation part away.
    void SetAnimation(unsigned long id);
    void SetCaption(const CString& text);
    void SetText(const CString& text);
    // Milliseconds; INFINITE_TICK (unknown) and less than a second show nothing.
    void SetEstimateRemain(COstrelTick remaining);
    void SetRange(int maximum);
    void SetPos(int position);
    bool IsCanceled() const { return m_bCanceled; }

    BOOL OnInitDialog() override;
    // Cancel and Escape: the panel stays, its owner learns of it through IsCanceled.
    void OnCancel() override;

    // The texts of the remaining time, as the panel shows them (empty for none).
    static CString RemainingText(COstrelTick remaining);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void SetAnchors();

    unsigned long m_nStyle = WAITDLG_ALL;
    bool m_bCanceled = false;
    std::unique_ptr<CGCmdState> m_pPendingState;
    CUIControl<CStatic> m_remaining;
    CUIControl<CStatic> m_text;
    CUIControl<CButton> m_cancel;
    CUIControl<CProgressCtrl> m_progress;
    CUIControl<CAnimateCtrl> m_animation;

    DECLARE_MESSAGE_MAP()

private:
    void CtorCommon(unsigned long style);
};

class CLocalDlgWait : public CUIWaitDlgEx, public TIObserver<CGMsgCmdUpdate> {
public:
    CLocalDlgWait(CWnd* parent, const CGCmdState* state);

    void OnNotify(const CGMsgCmdUpdate& update) override;
    void OnCancel() override;
};
