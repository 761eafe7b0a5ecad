// The new-view dialog's entry until its page is built.
#include "queuegrid/dialogs/dlgviewadd.h"

#include "queuegrid/control/wlview.h"

#include "platform/ui/dialog.h"

int CUIDlgViewAdd::DoModal() {
    (void)m_parent;
    (void)m_key;
    return IDCANCEL;
}
