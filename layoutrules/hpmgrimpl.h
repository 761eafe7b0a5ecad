// CUIHPMgrImpl: the state of one protocol manager (its two sets, the
// attributes for selection scripts, the options) and the work behind it:
// the upgrade of older stores, the generated selection program and its run.
#pragma once

#include "basecraft/keyenum.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "layoutrules/dicominfo.h"
#include "layoutrules/hangingprotocol.h"
#include "layoutrules/hpmgr.h"

#include <memory>

class IUIDlgHPMgr;
struct VARIANT;

class CUIHPMgrImpl {
public:
    explicit CUIHPMgrImpl(const CUIHPMgrInfo& info);
    virtual ~CUIHPMgrImpl();
    CUIHPMgrImpl(const CUIHPMgrImpl&) = delete;
    CUIHPMgrImpl& operator=(const CUIHPMgrImpl&) = delete;

    const CUIHPMgrInfo& GetInfo() const { return m_info; }
    void GetDefaultHPs(RGR<CVLayout>* layouts) const;
    void GetDefaultHPNames(RG<CString>* names) const;
    bool CalculateAutomatedHPs(RGR<CVLayout>* layouts, const RG<CDStudy*>& studies);
    bool ShowDialog(CWnd* parent, const CString& caption);

    // The names of the enabled automated protocols that suit the studies,
    // appended in priority order; false when the program could not run.
    bool EvaluateAutomatedHPs(const RG<CDStudy*>& studies, RG<CString>* names);
    static CString GetMainScript(const RGQ<CVHangingProtocol>& automated, const CVHPsDICOMInfo& dicomInfo,
                                 bool bestOneOnly);
    // Moves an older default store into the default set and writes both
    // sets again, once per key and kind of user (administrator or not).
    static void UpgradeRegistry(CGKey& key, const CCtlMonitorConfig& config, bool isViewing);

    const RGQ<CVHangingProtocol>& GetDefaultSet() const { return m_defaultSet; }
    const RGQ<CVHangingProtocol>& GetAutomatedSet() const { return m_automatedSet; }
    bool GetStartWithAutomatedSet() const { return m_startWithAutomated; }
    bool GetUseFunctionality() const { return m_useFunctionality; }
    bool GetCalculateBestOneOnly() const { return m_bestOneOnly; }

private:
    bool LoadHPSet(CGKeyEnumParent& parent, RGQ<CVHangingProtocol>& set, bool isDefault);
    bool RunSelectionScript(VARIANT* dataSelection, VARIANT* result, CString* errorText);
    bool SaveSet(IUIDlgHPMgr& dialog, bool isDefault);

    CUIHPMgrInfo m_info;
    std::unique_ptr<CVHPsDICOMInfo> m_dicomInfo;
    CGKeyEnumParent m_defaultParent;
    RGQ<CVHangingProtocol> m_defaultSet;
    CGKeyEnumParent m_automatedParent;
    RGQ<CVHangingProtocol> m_automatedSet;
    bool m_startWithAutomated = false;
    bool m_useFunctionality = true;
    bool m_bestOneOnly = false;
};
