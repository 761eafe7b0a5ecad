#include "common/services/lvlistwnd.h"

#include "common/services/lvlistdlg.h"

CLVListWnd::CLVListWnd(SECToolBarManager* manager) : CUIControlBarEx(manager) {}

CLVListWnd::~CLVListWnd() = default;

bool CLVListWnd::CreateListDlg(CLVListDlg* dlg) {
    if (!dlg) return false;
    // A dialog that fails to come up still becomes the child, so that the
    // bar lets it go with itself.
    dlg->Create(CLVListDlg::kTemplateId, this);
    SetChild(dlg);
    dlg->EnableAutoPlace(false);
    return true;
}

CUIQueueGrid* CLVListWnd::GetQueueGrid() const {
    auto* dlg = dynamic_cast<CLVListDlg*>(GetChild());
    return dlg ? dlg->GetQueueGrid() : nullptr;
}
