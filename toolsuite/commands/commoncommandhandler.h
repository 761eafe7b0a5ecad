// CCommonCommandHandler: the process-wide target of the commands that
// belong to no one desktop (manual, about box, customisation, ...), the
// first the generic event handler routes a dispatched command through.
// Made on first use, it lives until the library unloads.
#pragma once

#include "platform/ui/cmdtarget.h"

class CCmdUI;

class CCommonCommandHandler : public CCmdTarget {
public:
    static CCommonCommandHandler* Instance();

    // Whether a customise sheet is open (the command refuses a second one).
    static bool IsCustomizing();

protected:
    void OnManual();
    void OnAbout();
    void OnUsers();
    void OnPaletteColorLUT();
    void OnCustomize();
    void OnSavePresentationState();
    void OnRelabelPresentationState();
    void OnDeletePresentationState();
    void OnUserPreferences();
    // The key-note lists behind the command-UI refill themselves.
    void OnUpdateKeyNotes(CCmdUI* cmdUI);

    DECLARE_MESSAGE_MAP()
};
