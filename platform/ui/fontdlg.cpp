/*
 * Copies the initial font record into the dialog, points the backend's CHOOSEFONTW at that copy
 * and turns its answer into IDOK or IDCANCEL.
 */
#include "platform/ui/fontdlg.h"

#include "platform/ui/backend.h"
#include "platform/ui/wnd.h"

CFontDialog::CFontDialog(const LOGFONTW* initial, DWORD flags, CDC*, CWnd* parent) : m_pParent(parent) {
    if (initial) {
        m_lf = *initial;
        flags |= CF_INITTOLOGFONTSTRUCT;
    }
    m_cf.Flags = flags;
    m_cf.lpLogFont = &m_lf;
}

INT_PTR CFontDialog::DoModal() {
    NUi::IUiBackend* backend = NUi::GetBackend();
    m_cf.lpLogFont = &m_lf;
    return backend && backend->ChooseFont(m_cf, m_pParent) ? IDOK : IDCANCEL;
}
