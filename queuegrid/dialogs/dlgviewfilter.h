// CUIDlgViewFilter: the dialog that edits one column filter of a view: its
// tag, whether it is on, and its initial values (one per line, "*" for all).
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rgr.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/wndmove.h"

#include <memory>

class CUIWLFilter;
class CWnd;

namespace NVevavAzo {
class CUIEditTag;
}

class CUIDlgViewFilter : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 10528;
    static constexpr int kTagPlaceholder = 1060;
    static constexpr int kEnabledCheck = 1061;
    static constexpr int kValuesEdit = 1062;
    static constexpr int kValuesLabel = 10125;
    static constexpr int kHelpButton = 57670;

    // filters: the view's filters, only to refuse a tag another filter has (may be null).
    CUIDlgViewFilter(CWnd* parent, RGR<CUIWLFilter>* filters, CUIWLFilter* filter);
    ~CUIDlgViewFilter() override;

    // For tests: the tag edit in the placeholder's place (null before the dialog shows).
    NVevavAzo::CUIEditTag* GetTagEdit() const { return m_tagEdit.get(); }

    BOOL OnInitDialog() override;
    // Changes the filter in place.
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

    CUIControl<CStatic> m_placeholder;
    CUIControl<CButton> m_enabledCheck;
    CUIControl<CEdit> m_valuesEdit;
    CUIControl<CStatic> m_valuesLabel;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_help;

private:
    RGR<CUIWLFilter>* m_filters; // not owned
    ref_ptr<CUIWLFilter> m_filter;
    int m_enabled = 0;
    CString m_values;
    std::unique_ptr<NVevavAzo::CUIEditTag> m_tagEdit;
};
