/*
 * Loads the two protocol sets of one manager from the registry, hands out their layouts and saves
 * what the user edited. CUIHPMgr forwards its work to CUIHPMgrImpl, which holds the sets and the
 * options. Default layouts are listed directly, while automated ones are picked by a script
 * evaluated for the given studies. ShowDialog needs a factory registered through
 * SetManagerDialogFactory; after OK it stores the options first and then each edited set through
 * SaveSet.
 */
#include "layoutrules/hpmgr.h"

#include "basecraft/eventlog.h"
#include "layoutrules/hpmgrdialog.h"
#include "layoutrules/hpmgrimpl.h"
#include "layoutrules/hpsets.h"

namespace {

// The function-local static is built on first use, so a factory can be registered during static
// initialisation elsewhere without depending on its order.
FUIDlgHPMgrFactory& DialogFactory() {
    static FUIDlgHPMgrFactory factory;
    return factory;
}

} // namespace

FUIDlgHPMgrFactory NHPUtils::SetManagerDialogFactory(FUIDlgHPMgrFactory factory) {
    // After the swap the parameter holds the previous factory, so a caller can put it back later.
    std::swap(DialogFactory(), factory);
    return factory;
}

CUIHPMgr::CUIHPMgr(const CUIHPMgrInfo& info) : m_impl(std::make_unique<CUIHPMgrImpl>(info)) {}

// Defined here because unique_ptr needs the complete CUIHPMgrImpl to delete it.
CUIHPMgr::~CUIHPMgr() = default;

const CCtlMonitorGroup* CUIHPMgr::GetMonitorGroup() const { return m_impl->GetInfo().m_group; }

const CCtlMonitorConfig& CUIHPMgr::GetMonitorConfig() const { return m_impl->GetInfo().m_config; }

void CUIHPMgr::GetDefaultHPs(RGR<CVLayout>* layouts) const { m_impl->GetDefaultHPs(layouts); }

void CUIHPMgr::GetDefaultHPNames(RG<CString>* names) const { m_impl->GetDefaultHPNames(names); }

bool CUIHPMgr::CalculateAutomatedHPs(RGR<CVLayout>* layouts, const RG<CDStudy*>& studies) {
    return m_impl->CalculateAutomatedHPs(layouts, studies);
}

bool CUIHPMgr::ShowDialog(CWnd* parent, CString caption) { return m_impl->ShowDialog(parent, caption); }

CUIHPMgrImpl::CUIHPMgrImpl(const CUIHPMgrInfo& info) : m_info(info) {
    m_dicomInfo = std::make_unique<CVHPsDICOMInfo>(m_info.m_key);
    // Must run before the first LoadHPSet, since it brings the stores read there up to date.
    UpgradeRegistry(m_info.m_key, m_info.m_config, m_info.m_module.CompareNoCase(L"Viewing") == 0);
    LoadHPSet(m_defaultParent, m_defaultSet, true);
    m_startWithAutomated = m_info.m_key.GetTagBool(L"StartWithAutomatedSet", false, false);
    m_useFunctionality = m_info.m_key.GetTagBool(L"UseFunctionality", true, false);
    m_bestOneOnly = m_info.m_key.GetTagBool(L"CalculateBestOneOnly", false, false);
    LoadHPSet(m_automatedParent, m_automatedSet, false);
}

CUIHPMgrImpl::~CUIHPMgrImpl() = default;

// Appends to the set, so a reload has to empty it first. For 2 rows and 3 columns the default set
// is stored under "Buttons 2x3". If the key cannot be set, the set stays as it was.
bool CUIHPMgrImpl::LoadHPSet(CGKeyEnumParent& parent, RGQ<CVHangingProtocol>& set, bool isDefault) {
    const CString name = (isDefault ? L"Buttons" : L"Automated") + NHPSets::ConfigText(m_info.m_config);
    if (!parent.SetKey(m_info.m_key, name)) return false;
    return NHPSets::RestoreHPs(parent, set, isDefault, m_info.m_config, false);
}

void CUIHPMgrImpl::GetDefaultHPs(RGR<CVLayout>* layouts) const {
    for (int i = 0; i < m_defaultSet.GetSize(); ++i)
        if (m_defaultSet[i]->IsEnabled()) layouts->Add(m_defaultSet[i]->GetLayout().get());
}

// Includes disabled protocols, unlike GetDefaultHPs, so indexes in the two lists need not match:
// with the second of three disabled there are three names but two layouts.
void CUIHPMgrImpl::GetDefaultHPNames(RG<CString>* names) const {
    for (int i = 0; i < m_defaultSet.GetSize(); ++i) names->Add(m_defaultSet[i]->GetName());
}

bool CUIHPMgrImpl::CalculateAutomatedHPs(RGR<CVLayout>* layouts, const RG<CDStudy*>& studies) {
    layouts->RemoveAll();
    if (!m_useFunctionality || m_automatedSet.IsEmpty()) return true;
    RG<CString> names;
    if (EvaluateAutomatedHPs(studies, &names)) {
        for (const CString& name : names)
            for (int i = 0; i < m_automatedSet.GetSize(); ++i)
                if (m_automatedSet[i]->GetName() == name) {
                    layouts->Add(m_automatedSet[i]->GetLayout().get());
                    break;
                }
        // A name without a matching protocol leaves fewer layouts than names and counts as a
        // failure; the layouts already found stay in the list. No names at all is a success with
        // an empty list.
        if (layouts->GetSize() == names.GetSize()) return true;
    }
    NGEventLog::LogIf(NGEventLog::Warning, 10710,
                      NGEventLog::CMessage(L"Calculation of the valid set of automated hanging protocols failed."));
    return false;
}

bool CUIHPMgrImpl::SaveSet(IUIDlgHPMgr& dialog, bool isDefault) {
    RGQ<CVHangingProtocol> added, changed;
    // These pointers still belong to the dialog, which must therefore outlive the save.
    RG<CVHangingProtocol*> removed;
    dialog.GetHPLists(isDefault, &added, &changed, &removed);
    CGKeyEnumParent& parent = isDefault ? m_defaultParent : m_automatedParent;
    RGQ<CVHangingProtocol>& set = isDefault ? m_defaultSet : m_automatedSet;
    if (NHPSets::SaveHPChanges(added, changed, removed, parent, set)) return true;
    // The save put its changes into the set held here whether the store took
    // them or not: the set is read again, so that the protocols shown, and
    // edited next, are those stored, and an edit the store refused is not
    // taken for saved.
    set.RemoveAll();
    LoadHPSet(parent, set, isDefault);
    return false;
}

bool CUIHPMgrImpl::ShowDialog(CWnd* parent, const CString& caption) {
    const FUIDlgHPMgrFactory& factory = DialogFactory();
    if (!factory) return true;
    std::unique_ptr<IUIDlgHPMgr> dialog = factory({parent, caption, &m_info, &m_defaultSet, &m_automatedSet,
                                                   m_dicomInfo.get(), m_startWithAutomated, m_useFunctionality,
                                                   m_bestOneOnly});
    // A cancelled dialog returns true, because nothing was left unsaved.
    if (!dialog || dialog->DoModal() != 1) return true;
    dialog->GetOptions(&m_startWithAutomated, &m_useFunctionality, &m_bestOneOnly);
    m_info.m_key.SetTagBool(L"StartWithAutomatedSet", m_startWithAutomated, false);
    m_info.m_key.SetTagBool(L"UseFunctionality", m_useFunctionality, false);
    m_info.m_key.SetTagBool(L"CalculateBestOneOnly", m_bestOneOnly, false);
    const unsigned edited = dialog->GetEditedSets();
    bool ok = true;
    if (edited & IUIDlgHPMgr::editedDefault) {
        // The message goes out only after a successful save, so receivers are not told of a set
        // that was refused. A failure here does not keep the automated set below from being saved.
        if (SaveSet(*dialog, true)) {
            (new CMsgHPDefaultChanged)->Send();
        } else {
            NGEventLog::LogIf(NGEventLog::Error, 10716,
                              NGEventLog::CMessage(L"Saving default hanging protocols to registry failed."));
            ok = false;
        }
    }
    if (edited & IUIDlgHPMgr::editedAutomated) {
        if (!SaveSet(*dialog, false)) {
            NGEventLog::LogIf(NGEventLog::Error, 10717,
                              NGEventLog::CMessage(L"Saving automated hanging protocols to registry failed."));
            ok = false;
        }
    }
    return ok;
}
