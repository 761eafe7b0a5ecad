/*
 * Settles on a printer name, either the default one or one picked from a list, and turns it into
 * the dialog's result. Both ways end in Choose, which sets the device name and the handle
 * together. A cancelled or failed choice therefore leaves the earlier values in place.
 */
#include "platform/ui/printdlg.h"

#include "platform/lasterror.h"
#include "platform/ui/backend.h"

#include <algorithm>
#include <cerrno>
#include <vector>

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent) : m_pParent(parent) {
    // A print dialog (not setup only) always hands back a printer handle.
    m_pd.Flags = flags | (printSetupOnly ? PD_PRINTSETUP : PD_RETURNDC);
}

// Without PD_RETURNDC the stored handle becomes null. A preset handle is replaced here, not
// released, so its owner needs a copy of it.
bool CPrintDialog::Choose(const CString& name) {
    HDC printer = nullptr;
    if (m_pd.Flags & PD_RETURNDC) {
        printer = NPlat::CreatePrinterDC(name);
        if (!printer) return false;
    }
    m_strDevice = name;
    m_pd.hDC = printer;
    return true;
}

BOOL CPrintDialog::GetDefaults() {
    const CString name = NPlat::GetDefaultPrinterName();
    if (name.IsEmpty()) {
        NPlat::SetLastError(ENODEV);
        return FALSE;
    }
    return Choose(name) ? TRUE : FALSE;
}

INT_PTR CPrintDialog::DoModal() {
    NUi::IUiBackend* backend = NUi::GetBackend();
    if (!backend) return IDCANCEL;
    std::vector<CString> names = NPlat::EnumPrinterNames();
    const CString defaultName = NPlat::GetDefaultPrinterName();
    if (!defaultName.IsEmpty() && std::find(names.begin(), names.end(), defaultName) == names.end())
        names.insert(names.begin(), defaultName);
    names.push_back(CString(kPrintToFilePort));
    // The preset printer is the current entry; one no longer offered comes first.
    const CString preset = m_pd.hDC ? NPlat::GetPrinterName(m_pd.hDC) : defaultName;
    auto at = std::find(names.begin(), names.end(), preset);
    // The file entry is already in the list, so begin() is a real entry even without printers.
    // Inserting can move the elements, hence the iterator is taken from insert.
    if (at == names.end()) at = preset.IsEmpty() ? names.begin() : names.insert(names.begin(), preset);
    int index = static_cast<int>(at - names.begin());
    if (!backend->ChoosePrinter(names, &index, m_pParent)) return IDCANCEL;
    if (index < 0 || index >= static_cast<int>(names.size())) return IDCANCEL;
    return Choose(names[static_cast<std::size_t>(index)]) ? IDOK : IDCANCEL;
}

CString CPrintDialog::GetPortName() const { return m_strDevice; }
