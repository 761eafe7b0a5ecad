// CUIDlgSortQueryFields: the dialog that chooses the query fields of a
// worklist view out of its columns and orders them.
#pragma once

#include "queuegrid/header/wltagdescription.h"

#include "basecraft/refobject.h"
#include "basecraft/rgr.h"

class CUIWLHeader;
class CWnd;
class IUIWLView;

class CUIDlgSortQueryFields {
public:
    // header: the column header whose kind gives the columns; null for the view's own kind.
    CUIDlgSortQueryFields(CWnd* parent, IUIWLView* view, CUIWLHeader* header);
    ~CUIDlgSortQueryFields();

    int DoModal();
    // New copies of the chosen fields, in query order.
    RGR<CUIWLTagDescription> GetSelectedFields() const;

private:
    CWnd* m_parent;
    ref_ptr<IUIWLView> m_view;
    CUIWLHeader* m_header;
    RGR<CUIWLTagDescription> m_selected;
};
