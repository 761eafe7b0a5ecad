// The view configuration dialog's entry until its pages are built.
#include "queuegrid/dialogs/dlgviewconfig.h"

#include "platform/ui/dialog.h"

int CUIDlgViewConfig::DoModal() {
    (void)m_parent;
    (void)m_view;
    return IDCANCEL;
}
