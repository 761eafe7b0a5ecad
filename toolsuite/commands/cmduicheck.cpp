/*
 * Stores the command id before routing the update request, since handlers are looked up by it.
 */
#include "toolsuite/commands/cmduicheck.h"

CCmdUICheck::CCmdUICheck(UINT id, CCmdTarget* target, bool disableIfNoHandler) {
    m_nID = id;
    if (target) DoUpdate(target, disableIfNoHandler ? TRUE : FALSE);
}
