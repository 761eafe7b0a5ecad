// The column dialog's entry until its page is built.
#include "queuegrid/dialogs/dlgeditcolumn.h"

#include "platform/ui/dialog.h"

int CDlgEditColumn::DoModal() {
    (void)m_parent;
    return IDCANCEL;
}
