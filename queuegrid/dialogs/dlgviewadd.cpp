// The new-view dialog: a named copy of an existing view for a chosen RIS
// list, with a fresh UID.
#include "queuegrid/dialogs/dlgviewadd.h"

#include "queuegrid/control/wlfacade.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/control/wlviewmgr.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidgen.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/risresult.h"
#include "widgetry/messageboxes.h"
#include "widgetry/txttranslator.h"

namespace {

constexpr unsigned int kViewAddNoNameText = 10160;
constexpr unsigned int kViewAddCaption = 10161;
constexpr unsigned int kViewAddNameTakenText = 10162;
constexpr unsigned int kViewAddExclamationOk = 48;
constexpr wchar_t kViewAddListCategory[] = L"Worklist";

// The RIS lists; false (logged under the id) when they cannot be had.
bool QueryViewAddLists(RGR<IRisMetaListItem>* lists, int logId) {
    // The log id tells the two callers apart: 11442 is logged when the dialog opens, 11443 on OK.
    IRisAccess* access = NRRisFacade::Access();
    if (access && !RIS_FAILED(access->QueryMetaList(lists))) return true;
    NGEventLog::LogIf(NGEventLog::Error, logId, [] { return NGEventLog::CMessage(L"Could not query for META list"); });
    return false;
}

// Both combos and the name check in OnOK use this conversion, so a typed name is compared with
// exactly what the user sees.
CString ViewAddDisplayName(const CString& stored) {
    return CTxtTranslator::Instance()->GetDisplayString(stored, kViewAddListCategory);
}

} // namespace

CUIDlgViewAdd::CUIDlgViewAdd(CWnd* parent, CGKeyEnumParent* key)
    : CUIDialogEx(kTemplate, parent, false), m_key(key) {}

CUIDlgViewAdd::~CUIDlgViewAdd() = default;

void CUIDlgViewAdd::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, 1096, m_nameLabel);
    DDX_Control(dx, 1097, m_listLabel);
    DDX_Control(dx, 1098, m_modelLabel);
    DDX_Control(dx, kNameEdit, m_nameEdit);
    DDX_Control(dx, kListCombo, m_listCombo);
    DDX_Control(dx, kModelCombo, m_modelCombo);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kHelpButton, m_help);
    // m_name, m_list and m_model match the form only right after UpdateData. An index of -1 stands
    // for a combo without a selection.
    DDX_Text(dx, kNameEdit, m_name);
    DDX_CBIndex(dx, kListCombo, m_list);
    DDX_CBIndex(dx, kModelCombo, m_model);
}

BOOL CUIDlgViewAdd::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    for (CUIWndMove* label : {static_cast<CUIWndMove*>(&m_nameLabel), static_cast<CUIWndMove*>(&m_listLabel),
                              static_cast<CUIWndMove*>(&m_modelLabel)})
        label->InitSizing(0, 0, 0, 0);
    m_nameEdit.InitSizing(0, 0, 100, 0);
    m_listCombo.InitSizing(0, 0, 100, 0);
    m_modelCombo.InitSizing(0, 0, 100, 0);
    m_ok.InitSizing(0, 100, 0, 100);
    m_cancel.InitSizing(50, 100, 50, 100);
    m_help.InitSizing(100, 100, 100, 100);

    RGR<IRisMetaListItem> lists;
    // Leaving here keeps both combos empty, so OnOK finds no valid index and cannot make a view.
    if (!QueryViewAddLists(&lists, 11442)) return FALSE;
    for (const auto& item : lists)
        if (item) m_listCombo.AddString(ViewAddDisplayName(item->GetDescription()));
    m_list = m_listCombo.GetCount() > 0 ? 0 : -1;

    m_models.RemoveAll();
    if (CUIWLViewMgr* manager = CUIWLFacade::ViewMgr()) manager->GetViewList(&m_models);
    // No entry is skipped, because OnOK uses the combo's index directly in m_models. An unsorted
    // combo is needed for the two to stay in step.
    for (const auto& view : m_models) m_modelCombo.AddString(ViewAddDisplayName(view->GetDescription()));
    m_model = m_modelCombo.GetCount() > 0 ? 0 : -1;
    // Shows the preselected first rows; without it the later UpdateData(TRUE) would read the
    // combos back as unselected.
    UpdateData(FALSE);
    return TRUE;
}

// Every failed check returns without calling the base class, so the dialog stays open with the
// input in place.
void CUIDlgViewAdd::OnOK() {
    if (!UpdateData(TRUE)) return;
    if (m_name.IsEmpty()) {
        NUIWndUtils::MessageBoxW(kViewAddNoNameText, kViewAddCaption, kViewAddExclamationOk, this, false);
        return;
    }
    // Users tell views apart by the names they see, so a name is taken once any view shows it.
    for (const auto& view : m_models) {
        // If a stored name "X" is displayed as "Y", typing "Y" is refused, while this view does
        // not block "X".
        if (ViewAddDisplayName(view->GetDescription()) == m_name) {
            NUIWndUtils::MessageBoxW(kViewAddNameTakenText, kViewAddCaption, kViewAddExclamationOk, this, false);
            return;
        }
    }
    // The lists are asked for again, since OnInitDialog kept them only locally. The bounds test
    // below also covers an answer that is shorter than the one the combo was filled from.
    RGR<IRisMetaListItem> lists;
    if (!QueryViewAddLists(&lists, 11443)) return;
    if (m_list < 0 || m_list >= lists.GetSize() || !lists[m_list]) return;
    const CGUID listUid = lists[m_list]->GetUID();
    const CGUID uid = CGUID::GenerateUID(OSTREL_UID_DATA_WORKLIST);
    // The UID and the model index are checked before the view is made, so InitEx is not reached
    // with either of them invalid.
    if (!uid.IsValid() || m_model < 0 || m_model >= m_models.GetSize()) return;
    const ref_ptr<CUIWLView> view(new CUIWLView());
    view->InitEx(m_key, m_name, uid, listUid, m_models[m_model]);
    // Set only after InitEx, so GetView stays empty on every path that returned earlier.
    m_view = view.get();
    CUIDialogEx::OnOK();
}
