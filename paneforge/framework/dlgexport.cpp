#include "paneforge/framework/dlgexport.h"

#include "platform/fileops.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/resources.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/runcommand.h"


namespace {

constexpr UINT kTemplate = 10008;
constexpr int kCountLabelId = 1080, kCountId = 225, kFileLabelId = 1081, kFileId = 223, kBrowseId = 115;
constexpr int kSeparatorLabelId = 1082, kSeparatorId = 224, kAvailableLabelId = 1083, kAvailableId = 221;
constexpr int kAddId = 112, kRemoveId = 113, kSelectedLabelId = 1084, kSelectedId = 222, kExportId = 110;
constexpr int kHelpId = 0xE146;

constexpr UINT kNothingSelected = 10204, kNoFileName = 10205, kExportCaption = 10150;
constexpr UINT kReplaceFile = 10117, kReplaceCaption = 10206, kTextFiles = 10257;
constexpr UINT kExclamation = 0x30, kYesNo = 0x4;

bool FileExists(const CString& path) {
    NPlat::SFileFacts facts;
    return NPlat::GetFileFacts(path.ToUtf8(), &facts);
}

} // namespace

CUIDlgExport::CUIDlgExport(CWnd* parent) : CUIDialogEx(kTemplate, parent) {}

void CUIDlgExport::SetExportItems(const RG<CExportItem>& items, const RG<CString>& selectedKeys) {
    m_items = items;
    m_selected = selectedKeys;
}

const CExportItem* CUIDlgExport::FindItem(const CString& key) const {
    for (int i = 0; i < m_items.GetSize(); ++i)
        if (m_items[i].m_key == key) return &m_items[i];
    return nullptr;
}

void CUIDlgExport::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kCountLabelId, m_labelCount);
    DDX_Control(dx, kCountId, m_count);
    DDX_Control(dx, kFileLabelId, m_labelFile);
    DDX_Control(dx, kFileId, m_fileName);
    DDX_Control(dx, kBrowseId, m_browse);
    DDX_Control(dx, kSeparatorLabelId, m_labelSeparator);
    DDX_Control(dx, kSeparatorId, m_separator);
    DDX_Control(dx, kAvailableLabelId, m_labelAvailable);
    DDX_Control(dx, kAvailableId, m_available);
    DDX_Control(dx, kAddId, m_add);
    DDX_Control(dx, kRemoveId, m_remove);
    DDX_Control(dx, kSelectedLabelId, m_labelSelected);
    DDX_Control(dx, kSelectedId, m_chosen);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kExportId, m_export);
    DDX_Control(dx, kHelpId, m_help);
    DDX_Text(dx, kSeparatorId, m_sSeparator);
    DDV_NotEmptyEx(dx, m_sSeparator);
    if (dx->m_bFailed) return;
    DDX_Text(dx, kFileId, m_sFileName);
    DDV_NotEmptyEx(dx, m_sFileName);
    if (dx->m_bFailed) return;
    DDX_Text(dx, kCountId, m_sNrItems);
}

BOOL CUIDlgExport::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    for (CUIWndMove* fixed : std::initializer_list<CUIWndMove*>{&m_labelCount, &m_count, &m_labelFile,
                                                               &m_labelSeparator, &m_separator, &m_labelAvailable,
                                                               &m_add, &m_remove, &m_labelSelected})
        fixed->InitSizing(0, 0, 0, 0);
    m_fileName.InitSizing(0, 0, 100, 0);
    for (CUIWndMove* right : std::initializer_list<CUIWndMove*>{&m_browse, &m_cancel, &m_export, &m_help})
        right->InitSizing(100, 0, 100, 0);
    m_available.InitSizing(0, 0, 0, 100);
    m_chosen.InitSizing(0, 0, 0, 100);

    for (int i = 0; i < m_selected.GetSize(); ++i)
        if (const CExportItem* item = FindItem(m_selected[i])) {
            const int at = m_chosen.AddString(item->m_name.Str().c_str());
            m_chosen.SetItemData(at, reinterpret_cast<DWORD_PTR>(item));
        }
    m_available.SendMessage(WM_SETREDRAW, FALSE);
    m_available.ResetContent();
    for (int i = 0; i < m_items.GetSize(); ++i) {
        bool chosen = false;
        for (int k = 0; k < m_selected.GetSize() && !chosen; ++k) chosen = m_selected[k] == m_items[i].m_key;
        if (chosen) continue;
        const int at = m_available.AddString(m_items[i].m_name.Str().c_str());
        m_available.SetItemData(at, reinterpret_cast<DWORD_PTR>(&m_items[i]));
    }
    m_available.SendMessage(WM_SETREDRAW, TRUE);
    m_available.Invalidate();
    UpdateExportButton();
    if (m_chosen.GetCount() > 0) m_export.SetFocus();
    return TRUE;
}

void CUIDlgExport::UpdateExportButton() { m_export.EnableWindow(m_chosen.GetCount() > 0); }

void CUIDlgExport::Move(CListBox& from, CListBox& to) {
    const int current = from.GetCurSel();
    if (current >= 0) {
        CString text;
        from.GetText(current, text);
        const DWORD_PTR data = from.GetItemData(current);
        const int at = to.AddString(text.Str().c_str());
        to.SetItemData(at, data);
        from.DeleteString(static_cast<UINT>(current));
    }
    UpdateExportButton();
}

void CUIDlgExport::OnAdd() { Move(m_available, m_chosen); }

void CUIDlgExport::OnRemove() { Move(m_chosen, m_available); }

void CUIDlgExport::OnBrowse() {
    CString description;
    NUi::LoadStringW(kTextFiles, &description);
    const CString filter = description + L" (*." + L"txt" + L") ||";
    CString current;
    m_fileName.GetWindowText(current);
    for (const CString& initial : {current, CString()}) {
        CFileDialog dialog(FALSE, L"txt", initial.Str().c_str(), OFN_HIDEREADONLY, filter.Str().c_str(), this);
        if (dialog.DoModal() == IDOK) {
            m_fileName.SetWindowText(dialog.GetPathName().Str().c_str());
            return;
        }
        // Only a name the dialog could not take asks again, with none.
        if (CommDlgExtendedError() != FNERR_INVALIDFILENAME) return;
    }
}

void CUIDlgExport::OnExport() {
    if (!UpdateData(TRUE)) return;
    if (m_chosen.GetCount() == 0) {
        NUIWndUtils::MessageBoxW(kNothingSelected, kExportCaption, kExclamation, this);
        return;
    }
    if (m_sFileName.IsEmpty()) {
        NUIWndUtils::MessageBoxW(kNoFileName, kExportCaption, kExclamation, this);
        return;
    }
    if (FileExists(m_sFileName) &&
        NUIWndUtils::MessageBoxW(CUIMsgStr(kReplaceFile, 1) << m_sFileName, kReplaceCaption, kYesNo | kExclamation,
                                 this) == IDNO)
        return;
    m_selected.RemoveAll();
    for (int i = 0; i < m_chosen.GetCount(); ++i)
        m_selected.Add(reinterpret_cast<const CExportItem*>(m_chosen.GetItemData(i))->m_key);
    auto* generator = dynamic_cast<CExportFileGenerator*>(m_pParentWnd ? m_pParentWnd : GetParent());
    if (generator && generator->GenerateFile(m_selected, m_sFileName, m_sSeparator)) {
        EndDialog(kExported);
        return;
    }
    m_fileName.SetFocus();
    m_fileName.SetSel(0, -1);
}

BEGIN_MESSAGE_MAP(CUIDlgExport, CUIDialogEx)
ON_BN_CLICKED(kBrowseId, OnBrowse)
ON_BN_CLICKED(kExportId, OnExport)
ON_BN_CLICKED(kAddId, OnAdd)
ON_LBN_DBLCLK(kAvailableId, OnAdd)
ON_BN_CLICKED(kRemoveId, OnRemove)
ON_LBN_DBLCLK(kSelectedId, OnRemove)
END_MESSAGE_MAP()
