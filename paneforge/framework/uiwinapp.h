// CUIWinApp: the base of the workstation's application object. At start-up
// it settles the user-interface language and the collation locale, hands
// the display engine its texts, answers "help" on the command line and lets
// the derived application make its main window; at exit it destroys it.
#pragma once

#include "basecraft/winappbase.h"
#include "platform/cstring.h"
#include "platform/types.h"

class CWnd;

class CUIWinApp : public CGWinAppBase {
public:
    // With a name, registers it as the window message that asks a running
    // instance to come to the foreground (s_dwMessageForeground).
    explicit CUIWinApp(const wchar_t* name = nullptr);
    ~CUIWinApp() override;

    // Language, command line, collation locale, engine texts, message
    // channel, the derived application's main window, the user's name;
    // false when start-up is to stop (help shown, no main window).
    bool InitInstance() override;
    // Destroys the main window, then the base's exit.
    int ExitInstance() override;
    // The program's message box with the application name as caption.
    int DoMessageBox(const wchar_t* prompt, UINT type, UINT promptId) override;

    // The derived application's own start-up; returns its main window, or
    // none on failure.
    virtual CWnd* CreateMainWindow() = 0;

    static void SetPermissionCustomizeUI(bool allow) { _bAllowCustomizeUI = allow; }
    static bool HasPermissionCustomizeUI() { return _bAllowCustomizeUI; }

    // The registered foreground message; 0 while no name was registered.
    static DWORD s_dwMessageForeground;

protected:
    // Shows the command-line help.
    virtual void Usage();
    // The help text for an application name (what Usage shows).
    static CString UsageText(const CString& appName);

private:
    // False when help was asked for (and shown).
    BOOL ParseStandardArgs();

    static bool _bAllowCustomizeUI;
};
