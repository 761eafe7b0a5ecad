#include "tasklane/config/dlgconfiggeneral.h"

#include "basecraft/security.h"
#include "modelcore/studystate.h"
#include "tagwidgets/displayconv.h"
#include "tasklane/config/dlgscript.h"
#include "tasklane/lists/implementation.h"

namespace {

constexpr unsigned int kPriorStateTag = 0x0032000A;

} // namespace

BEGIN_MESSAGE_MAP(CDlgConfigGeneral, CDlgConfig)
ON_BN_CLICKED(CDlgConfigGeneral::kScriptButton, OnScript)
ON_BN_CLICKED(CDlgConfigGeneral::kMarkPriorsCheck, OnMarkPriors)
END_MESSAGE_MAP()

CDlgConfigGeneral::CDlgConfigGeneral(CWnd* parent, CImplementation* implementation)
    : CDlgConfig(kTemplate, parent, false), m_implementation(implementation) {
    Create(kTemplate, parent);
}

void CDlgConfigGeneral::DoDataExchange(CDataExchange* dx) {
    CDlgConfig::DoDataExchange(dx);
    DDX_Control(dx, 1054, m_groupTransactions);
    DDX_Control(dx, kTranslateCheck, m_translateCheck);
    DDX_Control(dx, kCheckAccessCheck, m_checkAccessCheck);
    DDX_Control(dx, kScriptButton, m_scriptButton);
    DDX_Control(dx, kAuditCheck, m_auditCheck);
    DDX_Control(dx, kMarkPriorsCheck, m_markPriorsCheck);
    DDX_Check(dx, kTranslateCheck, m_translate);
    DDX_Check(dx, kCheckAccessCheck, m_checkAccess);
    DDX_Check(dx, kAuditCheck, m_auditLog);
    DDX_Check(dx, kMarkPriorsCheck, m_markPriors);
    DDX_Control(dx, 1053, m_groupPatients);
    DDX_Control(dx, kPriorStateLabel, m_priorStateLabel);
    DDX_Control(dx, kPriorStateCombo, m_priorStateCombo);
    // The box shows display texts; the page keeps the state's DICOM value.
    if (dx->m_bSaveAndValidate) {
        const int selected = m_priorStateCombo.GetCurSel();
        CString text;
        if (selected >= 0) m_priorStateCombo.GetLBText(selected, text);
        m_priorState = NVevavAzo::GetDicomString(NDcm::CTag(kPriorStateTag), text);
    } else {
        const CString shown = NVevavAzo::GetDisplayString(NDcm::CTag(kPriorStateTag), m_priorState);
        m_priorStateCombo.SetCurSel(m_priorStateCombo.FindStringExact(-1, shown.GetString()));
    }
}

BOOL CDlgConfigGeneral::OnInitDialog() {
    CDlgConfig::OnInitDialog();
    // Nothing on the page moves when the dialog changes size.
    for (CUIWndMove* control : std::initializer_list<CUIWndMove*>{
             &m_groupTransactions, &m_translateCheck, &m_checkAccessCheck, &m_scriptButton, &m_auditCheck,
             &m_markPriorsCheck, &m_groupPatients, &m_priorStateLabel, &m_priorStateCombo})
        control->InitSizing(0, 0, 0, 0);
    InitPage();
    UpdateData(FALSE);
    if (!CGSecurity::IsAdministrator()) {
        for (int id : {kCheckAccessCheck, kScriptButton, kAuditCheck, kMarkPriorsCheck})
            if (CWnd* control = GetDlgItem(id)) control->EnableWindow(FALSE);
    }
    return TRUE;
}

void CDlgConfigGeneral::InitPage() {
    m_translate = m_implementation->GetTranslate() ? 1 : 0;
    m_checkAccess = m_implementation->GetCheckAccess() ? 1 : 0;
    m_script = m_implementation->GetCheckAccessScript();
    m_auditLog = m_implementation->GetAuditLog() ? 1 : 0;
    m_markPriors = CImplementation::GetUsePatientPriorState() ? 1 : 0;
    if (!m_markPriors || !FillPriorStates()) {
        m_priorStateLabel.EnableWindow(FALSE);
        m_priorStateCombo.EnableWindow(FALSE);
    }
    m_initialised = true;
}

bool CDlgConfigGeneral::FillPriorStates() {
    RG<CString> states;
    CDStudyStateProvider(-1).GetAllStates(&states);
    if (states.IsEmpty()) return false;
    // Ticked a second time, the box is filled anew rather than twice.
    m_priorStateCombo.ResetContent();
    for (int i = 0; i < states.GetSize(); ++i)
        m_priorStateCombo.AddString(NVevavAzo::GetDisplayString(NDcm::CTag(kPriorStateTag), states[i]),
                                    static_cast<DWORD>(i));
    const CString current = CImplementation::GetPatientPriorState();
    int selected = states.GetSize() - 1;
    for (int i = 0; i < states.GetSize(); ++i)
        if (states[i] == current) {
            selected = i;
            break;
        }
    m_priorStateCombo.SetCurSel(selected);
    m_priorState = states[selected];
    return true;
}

void CDlgConfigGeneral::OnMarkPriors() {
    UpdateData(TRUE);
    if (m_markPriors && !FillPriorStates()) {
        m_markPriors = 0;
        m_markPriorsCheck.SetCheck(0);
    }
    m_priorStateLabel.EnableWindow(m_markPriors ? TRUE : FALSE);
    m_priorStateCombo.EnableWindow(m_markPriors ? TRUE : FALSE);
}

void CDlgConfigGeneral::OnScript() {
    CDlgScript dialog(this, m_script);
    if (dialog.DoModal() == IDOK) m_script = dialog.GetScript();
}

void CDlgConfigGeneral::OnOK() {
    if (!m_initialised) return;
    UpdateData(TRUE);
    m_implementation->SetTranslate(m_translate != 0);
    m_implementation->SetCheckAccess(m_checkAccess != 0);
    m_implementation->SetCheckAccessScript(m_script);
    m_implementation->SetAuditLog(m_auditLog != 0);
    CImplementation::SetUsePatientPriorState(m_markPriors != 0);
    // Stored whether marking is on or not; empty when there are no states.
    CImplementation::SetPatientPriorState(m_priorState);
}
