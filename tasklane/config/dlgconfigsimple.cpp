#include "tasklane/config/dlgconfigsimple.h"

#include "tasklane/lists/metalistlvwl.h"

CDlgConfigSimple::CDlgConfigSimple(UINT templateId, CWnd* parent, ref_ptr<CMetaListItemLVWL> copy)
    : CUIDialogEx(templateId, parent), m_copy(std::move(copy)) {}

CDlgConfigSimple::~CDlgConfigSimple() = default;

BOOL CDlgConfigSimple::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    LoadValues();
    return TRUE;
}
