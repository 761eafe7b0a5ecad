// The result dialog's entry until its page is built.
#include "queuegrid/dialogs/dlgresult.h"

#include "orderlink/listctrl/riscmd.h"

#include "platform/ui/dialog.h"
#include "tagstream/set.h"

CString GetTagDisplayText(unsigned long, const NDcm::CSet&, const NDcm::CSet*) { return CString(); }

CUIDlgResult::CUIDlgResult(CWnd* parent, unsigned int, unsigned int) : m_parent(parent) {}

CUIDlgResult::CUIDlgResult(CWnd* parent, CString message, CString caption, bool)
    : m_parent(parent), m_message(std::move(message)), m_caption(std::move(caption)) {}

CUIDlgResult::~CUIDlgResult() = default;

void CUIDlgResult::SetItems(CRCmdStateItems* items) { m_items = ref_ptr<CRCmdStateItems>(items); }

int CUIDlgResult::DoModal() {
    (void)m_parent;
    return IDCANCEL;
}
