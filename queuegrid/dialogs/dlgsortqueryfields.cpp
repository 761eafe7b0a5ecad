// The query-field dialog's entry until its page is built.
#include "queuegrid/dialogs/dlgsortqueryfields.h"

#include "queuegrid/control/wlview.h"

#include "platform/ui/dialog.h"

CUIDlgSortQueryFields::CUIDlgSortQueryFields(CWnd* parent, IUIWLView* view, CUIWLHeader* header)
    : m_parent(parent), m_view(view), m_header(header) {}

CUIDlgSortQueryFields::~CUIDlgSortQueryFields() = default;

int CUIDlgSortQueryFields::DoModal() {
    (void)m_parent;
    (void)m_header;
    return IDCANCEL;
}

RGR<CUIWLTagDescription> CUIDlgSortQueryFields::GetSelectedFields() const {
    RGR<CUIWLTagDescription> copies;
    for (const auto& field : m_selected) copies.Add(new CUIWLTagDescription(*field));
    return copies;
}
