// CUIDlgViewFilter: the dialog that edits one column filter of a view: its
// tag, whether it is on, and its initial values.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rgr.h"

class CUIWLFilter;
class CWnd;

class CUIDlgViewFilter {
public:
    // filters: the view's filters, only to refuse a tag another filter has (may be null).
    CUIDlgViewFilter(CWnd* parent, RGR<CUIWLFilter>* filters, CUIWLFilter* filter);
    ~CUIDlgViewFilter();

    // OK changes the filter in place.
    int DoModal();

private:
    CWnd* m_parent;
    RGR<CUIWLFilter>* m_filters;
    ref_ptr<CUIWLFilter> m_filter;
};
