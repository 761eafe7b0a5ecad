// ILVMainObject: what the host needs of the start module registered under
// id 20 (QI_MAIN_OBJECT): the workstation's main window.
#pragma once

#include "common/services/moduleprotocol.h"

class CWnd;

class ILVMainObject : public IGUnknown {
public:
    // Null when the module has no window to give.
    virtual CWnd* GetMainWindow() = 0;
};
