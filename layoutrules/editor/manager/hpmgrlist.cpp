#include "layoutrules/editor/manager/hpmgrlist.h"

#include "layoutrules/hangingprotocol.h"
#include "layoutrules/hpmgr.h"

#include <utility>

namespace {

// The target's protocols go, the source's take their place, the source is left empty.
template <class List>
void MoveOver(List* from, List* to) {
    to->RemoveAll();
    std::swap(*from, *to);
}

} // namespace

CUIDlgHPMgrList::CUIDlgHPMgrList(CListCtrl* listControl, CWnd* dialog, CString context, const CUIHPMgrInfo* manager,
                                 const CVHPsDICOMInfo* dicomInfo)
    : m_manager(manager), m_listControl(listControl), m_dialog(dialog), m_context(std::move(context)),
      m_monitorConfig(manager->m_config), m_dicomInfo(dicomInfo) {
    m_wizardsKey.Open(manager->m_key, L"Wizards", true);
    m_useWizard = m_wizardsKey.GetTagBool(L"UseWizard", false);
    m_wizardIndex = static_cast<int>(m_wizardsKey.GetTagDWORD(L"WizardIndex", 0));
    m_dialogKey.Open(manager->m_key, L"Dialog", true);
}

CUIDlgHPMgrList::~CUIDlgHPMgrList() {
    m_wizardsKey.SetTagBool(L"UseWizard", m_useWizard, false);
    m_wizardsKey.SetTagDWORD(L"WizardIndex", static_cast<DWORD>(m_wizardIndex), false);
    m_wizardsKey.Close();
    m_dialogKey.Close();
}

void CUIDlgHPMgrList::ExchangeSet(RGQ<CVHangingProtocol>* added, RGQ<CVHangingProtocol>* changed,
                                  RG<CVHangingProtocol*>* removed, RG<CVHangingProtocol*>* all, bool load) {
    if (load) {
        MoveOver(added, &m_new);
        MoveOver(changed, &m_changed);
        MoveOver(removed, &m_deleted);
        MoveOver(all, &m_all);
    } else {
        MoveOver(&m_new, added);
        MoveOver(&m_changed, changed);
        MoveOver(&m_deleted, removed);
        MoveOver(&m_all, all);
    }
}

void CUIDlgHPMgrList::GetHangingProtocols(RG<CVHangingProtocol*>* protocols) const { protocols->Copy(m_all); }
