/*
 * Asks for the name of an XML file and imports or exports hanging protocols when the user
 * confirms. The base class runs the dialog and calls the virtual Transfer from OnOK; its result
 * decides whether the dialog closes. The edit box, the file browser and Transfer share m_fileName,
 * which UpdateData keeps in step with the window.
 */
#include "layoutrules/editor/manager/dlghpimexport.h"

#include "layoutrules/editor/manager/hpmgrids.h"
#include "layoutrules/hangingprotocol.h"
#include "layoutrules/hpxml.h"
#include "platform/ui/filedialog.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/waitcursor.h"

#include <utility>

BEGIN_MESSAGE_MAP(CUIDlgHPImExport, CUIDialogEx)
ON_BN_CLICKED(NHPMgrIds::kBrowse, OnBrowse)
END_MESSAGE_MAP()

CUIDlgHPImExport::CUIDlgHPImExport(CWnd* parent, bool import, CString fileName)
    : CUIDialogEx(kTemplate, parent), m_fileName(std::move(fileName)), m_import(import) {}

void CUIDlgHPImExport::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, NHPMgrIds::kFileLabel, m_statics[0]);
    DDX_Control(dx, NHPMgrIds::kBrowse, m_browse);
    DDX_Control(dx, NHPMgrIds::kFileName, m_fileEdit);
    DDX_Control(dx, NHPMgrIds::kFileHint, m_statics[1]);
    const int buttons[] = {IDOK, IDCANCEL, NHPMgrIds::kHelp};
    for (int i = 0; i < 3; ++i) DDX_Control(dx, buttons[i], m_buttons[i]);
    DDX_Text(dx, NHPMgrIds::kFileName, m_fileName);
}

BOOL CUIDlgHPImExport::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_statics[0].InitSizing(0, 0, 0, 100);
    m_fileEdit.InitSizing(0, 0, 100, 100);
    m_browse.InitSizing(100, 0, 100, 100);
    m_statics[1].InitSizing(0, 100, 100, 100);
    for (auto& button : m_buttons) button.InitSizing(100, 100, 100, 100);
    SetWindowText(CString(CUIMsgStr(m_import ? 19773 : 19774, 0)));
    m_buttons[0].SetWindowText(CString(CUIMsgStr(m_import ? 19775 : 19776, 0)));
    return TRUE;
}

void CUIDlgHPImExport::OnBrowse() {
    // Takes over what was typed, so that the browser opens with that name.
    UpdateData(TRUE);
    const CString filter =
        CString(CUIMsgStr(19777, 0)) + L" (*.xml)|*.xml|" + CString(CUIMsgStr(19778, 0)) + L" (*.*)|*.*||";
    // Only the export asks before an existing file is chosen. The "xml" argument is the extension
    // added when the user types none.
    CFileDialog browser(m_import ? TRUE : FALSE, L"xml", m_fileName,
                        m_import ? 0 : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, this, 0, TRUE);
    if (browser.DoModal() != IDOK) return;
    m_fileName = browser.GetPathName();
    // Without this the edit box would keep its old text, and UpdateData(TRUE) in OnOK would
    // overwrite the chosen path with it.
    UpdateData(FALSE);
}

// After a failed transfer the user can correct the name and press OK again, so Transfer may run
// several times on one object.
void CUIDlgHPImExport::OnOK() {
    UpdateData(TRUE);
    bool done = false;
    {
        CUIWaitCursor wait;
        done = Transfer();
    }
    if (done) CUIDialogEx::OnOK();
}

bool CUIDlgHPImport::Transfer() {
    CString error;
    if (NHPUtils::LoadFromXmlFile(m_fileName, &m_protocols, &m_modules, &error)) return true;
    // A malformed item leaves the reader without words: the user still learns what is wrong.
    if (error.IsEmpty()) error = CUIMsgStr(19781, 0);
    NUIWndUtils::MessageBoxI18N(CString(CUIMsgStr(19779, 0)) + error, 19732u, NHPMgrIds::kMbIconExclamation, this,
                                true);
    return false;
}

bool CUIDlgHPExport::Transfer() {
    CString error;
    // The protocols and the monitor configuration are dereferenced here, so neither pointer may be
    // null.
    if (NHPUtils::SaveToXmlFile(m_fileName, *m_protocols, m_module, *m_monitorConfig, &error)) return true;
    NUIWndUtils::MessageBoxI18N(CUIMsgStr(19756, 1) << error, 19733u, NHPMgrIds::kMbIconExclamation, this, true);
    return false;
}
