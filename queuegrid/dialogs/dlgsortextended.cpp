// The extended sort dialog's entry until its page is built.
#include "queuegrid/dialogs/dlgsortextended.h"

#include "queuegrid/control/wlview.h"

#include "platform/ui/dialog.h"

CUIDlgSortExtended::CUIDlgSortExtended(CWnd* parent, IUIWLView* view, CUIWLHeader* header)
    : m_parent(parent), m_view(view), m_header(header), m_itemsLocked(view && view->IsItemsLocked()) {}

CUIDlgSortExtended::~CUIDlgSortExtended() = default;

int CUIDlgSortExtended::DoModal() {
    (void)m_parent;
    (void)m_header;
    return IDCANCEL;
}
