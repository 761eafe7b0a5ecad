// CUIChildWndEx: a dialog-template window that lives inside another window
// (a tab page, a splitter pane, a form in a desktop). It takes its frame's
// shortcuts, never ends itself on Enter or Escape, and reports its template
// size at the present scale as its minimum size.
#pragma once

#include "widgetry/acceltranslator.h"
#include "widgetry/fontinfo.h"
#include "widgetry/wndmove.h"

#include "platform/ui/dialog.h"

class CUIChildWndEx : public CUIControl<CDialog>, public CUIAccelTranslator {
public:
    CUIChildWndEx();
    CUIChildWndEx(UINT templateId, CWnd* parent);

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

protected:
    void OnGetMinMaxInfo(MINMAXINFO* info);
    LRESULT OnCommandHelp(WPARAM, LPARAM) { return 0; }

    CCtlFontInfo m_fontInfo; // kept for derived dialogs
    int m_nTemplateWidth = 0; // at scale 1.0; 0 until initialised
    int m_nTemplateHeight = 0;

    DECLARE_MESSAGE_MAP()
};
