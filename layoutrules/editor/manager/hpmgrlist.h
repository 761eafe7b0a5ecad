// CUIDlgHPMgrList: the data behind the protocol list of the manager dialog:
// the protocols of the shown set in priority order, what the user added,
// changed and removed since the dialog opened, and the wizard choice that
// the manager's configuration key keeps between dialogs.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "widgetry/monitorconfig.h"

class CListCtrl;
class CUIHPMgrInfo;
class CVHangingProtocol;
class CVHPsDICOMInfo;
class CWnd;

class CUIDlgHPMgrList {
public:
    // Reads "UseWizard" and "WizardIndex" of the manager key's "Wizards"
    // (both sub-keys, it and "Dialog", are made when missing).
    CUIDlgHPMgrList(CListCtrl* listControl, CWnd* dialog, CString context, const CUIHPMgrInfo* manager,
                    const CVHPsDICOMInfo* dicomInfo);
    // Writes the wizard choice back; the added and changed protocols go.
    virtual ~CUIDlgHPMgrList();
    CUIDlgHPMgrList(const CUIDlgHPMgrList&) = delete;
    CUIDlgHPMgrList& operator=(const CUIDlgHPMgrList&) = delete;

    // Loading, the list takes the four lists over and leaves them empty
    // (what it owned before is deleted); storing, it hands its own over the
    // same way, the receiving lists' protocols deleted first.
    void ExchangeSet(RGQ<CVHangingProtocol>* added, RGQ<CVHangingProtocol>* changed, RG<CVHangingProtocol*>* removed,
                     RG<CVHangingProtocol*>* all, bool load);
    // Replaces the list's contents by the shown protocols, in their order.
    void GetHangingProtocols(RG<CVHangingProtocol*>* protocols) const;

    const CUIHPMgrInfo* GetManager() const { return m_manager; }
    const CVHPsDICOMInfo* GetDICOMInfo() const { return m_dicomInfo; }
    const CCtlMonitorConfig& GetMonitorConfig() const { return m_monitorConfig; }
    const CString& GetContext() const { return m_context; }
    bool GetUseWizard() const { return m_useWizard; }
    void SetUseWizard(bool use) { m_useWizard = use; }
    int GetWizardIndex() const { return m_wizardIndex; }
    void SetWizardIndex(int index) { m_wizardIndex = index; }

private:
    RG<CVHangingProtocol*> m_all;
    const CUIHPMgrInfo* m_manager;
    CListCtrl* m_listControl;
    CWnd* m_dialog;
    CString m_context;
    RGQ<CVHangingProtocol> m_new;
    RGQ<CVHangingProtocol> m_changed;
    RG<CVHangingProtocol*> m_deleted;
    CCtlMonitorConfig m_monitorConfig;
    const CVHPsDICOMInfo* m_dicomInfo;
    CGKey m_wizardsKey;
    bool m_useWizard = false;
    int m_wizardIndex = 0;
    CGKey m_dialogKey;
};
