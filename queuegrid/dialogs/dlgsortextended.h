// CUIDlgSortExtended: the dialog that edits a multi-key sort order (which
// columns sort the list, in which order and direction) and whether the
// view's items stay locked. Until its page exists it shows nothing and
// answers IDCANCEL, so no order changes.
#pragma once

#include "basecraft/refobject.h"

class CUIWLHeader;
class CWnd;
class IUIWLView;

class CUIDlgSortExtended {
public:
    // header: the column header whose kind the dialog sorts; null for the view's initial order.
    CUIDlgSortExtended(CWnd* parent, IUIWLView* view, CUIWLHeader* header);
    ~CUIDlgSortExtended();

    int DoModal();
    // What the caller applies with IUIWLView::EnableLockItems after OK.
    bool IsItemsLocked() const { return m_itemsLocked; }

private:
    CWnd* m_parent;
    ref_ptr<IUIWLView> m_view;
    CUIWLHeader* m_header;
    bool m_itemsLocked = false;
};
