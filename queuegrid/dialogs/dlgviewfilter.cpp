// The filter dialog's entry until its page is built.
#include "queuegrid/dialogs/dlgviewfilter.h"

#include "queuegrid/header/wlfilter.h"

#include "platform/ui/dialog.h"

CUIDlgViewFilter::CUIDlgViewFilter(CWnd* parent, RGR<CUIWLFilter>* filters, CUIWLFilter* filter)
    : m_parent(parent), m_filters(filters), m_filter(filter) {}

CUIDlgViewFilter::~CUIDlgViewFilter() = default;

int CUIDlgViewFilter::DoModal() {
    (void)m_parent;
    (void)m_filters;
    return IDCANCEL;
}
