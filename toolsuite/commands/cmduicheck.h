// CCmdUICheck: a command-UI probe that asks a command's update rule
// whether the command is enabled, before the command runs.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/cmdtarget.h"

class CCmdUICheck : public CCmdUI {
public:
    // Routes the update request for id through the target at once.
    CCmdUICheck(UINT id, CCmdTarget* target, bool disableIfNoHandler);

    void Enable(BOOL on = TRUE) override { m_bEnabled = on != FALSE; }
    void SetCheck(int check = 1) override { m_nCheck = check; }
    void SetRadio(BOOL on = TRUE) override { SetCheck(on ? 1 : 0); }
    void SetText(const wchar_t* text) override { m_strText = text; }

    bool IsEnabled() const { return m_bEnabled; }
    int GetCheck() const { return m_nCheck; }
    const CString& GetText() const { return m_strText; }

private:
    bool m_bEnabled = false;
    int m_nCheck = 0;
    CString m_strText;
};
