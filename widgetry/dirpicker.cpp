#include "widgetry/dirpicker.h"

#include "widgetry/monitorsystem.h"

#include "platform/ui/backend.h"
#include "platform/ui/wnd.h"

CUIDirPickerDlg::CUIDirPickerDlg(const CString& title, unsigned long, CWnd* parent, const CString& path,
                                 const CString& root)
    : m_strPath(path), m_strRoot(root), m_strTitle(title), m_pParent(parent) {}

int CUIDirPickerDlg::DoModal() {
    NUi::IUiBackend* backend = NUi::GetBackend();
    if (!backend) return IDCANCEL;
    double scale = 1.0;
    try {
        if (const CCtlMonitorGroup* group = CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(m_pParent))
            scale = group->GetRescaleFactor() / 100.0;
    } catch (const CCtlMonitorException&) {}
    // Rooted, the tree starts at the starting folder itself and the choice stays inside it.
    CString chosen = m_strPath;
    const CString root = m_strRoot.IsEmpty() ? CString() : m_strPath;
    if (!backend->BrowseForFolder(m_strTitle, &chosen, root, m_pParent, scale)) return IDCANCEL;
    m_strPath = chosen;
    return IDOK;
}
