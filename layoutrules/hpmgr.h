// CUIHPMgr: the hanging-protocol manager of one module view and monitor
// group: the default layouts, the automated layouts chosen by script for
// loaded studies, and the manager dialog whose changes it saves.
// CMsgHPDefaultChanged announces a saved default set.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "platform/cstring.h"
#include "widgetry/monitorconfig.h"

#include <memory>

class CCtlMonitorGroup;
class CDStudy;
class CUIHPMgrImpl;
class CVLayout;
class CWnd;

class CUIHPMgrInfo {
public:
    CUIHPMgrInfo(const CGKey& key, const CCtlMonitorConfig& config, const CCtlMonitorGroup* group, CString module,
                 unsigned long options)
        : m_key(key), m_config(config), m_group(group), m_module(std::move(module)), m_options(options) {}

    // Bits the protocol editor reads; the manager passes them on.
    bool IsOption1Off() const { return (m_options & 1) == 0; }
    bool IsOption2Off() const { return (m_options & 2) == 0; }
    CString GetModuleName() const { return m_module; }

    // The module's "HangingProtocols" key.
    CGKey m_key;
    CCtlMonitorConfig m_config;
    const CCtlMonitorGroup* m_group;
    CString m_module;
    unsigned long m_options;
};

class CMsgHPDefaultChanged : public TMsg<CMsgHPDefaultChanged> {};

class CUIHPMgr {
public:
    // Brings older stores up to date, then reads both sets; never fails.
    explicit CUIHPMgr(const CUIHPMgrInfo& info);
    ~CUIHPMgr();
    CUIHPMgr(const CUIHPMgr&) = delete;
    CUIHPMgr& operator=(const CUIHPMgr&) = delete;

    const CCtlMonitorGroup* GetMonitorGroup() const;
    const CCtlMonitorConfig& GetMonitorConfig() const;
    // Appended in set order: the enabled default layouts, or every name.
    void GetDefaultHPs(RGR<CVLayout>* layouts) const;
    void GetDefaultHPNames(RG<CString>* names) const;
    // The layouts of the automated protocols that suit the studies, in
    // priority order; false (10710) when the selection failed.
    bool CalculateAutomatedHPs(RGR<CVLayout>* layouts, const RG<CDStudy*>& studies);
    // False only when saving what the user changed failed (10716, 10717).
    bool ShowDialog(CWnd* parent, CString caption);

private:
    std::unique_ptr<CUIHPMgrImpl> m_impl;
};
