// CImplementation: TaskLane's RIS implementation object. It answers the RIS
// functions that the RIS layer routes to "Lumivue Default", owns the
// implementation's settings and offers the list definitions kept below its
// registry key.
#pragma once

#include "basecraft/gkey.h"
#include "orderlink/risaccess.h"

#include <mutex>

class CImplementation : public CRRisImplementation {
public:
    // Opens the key (below HKEY_LOCAL_MACHINE, not created) and reads the
    // settings, writing the defaults of missing ones back.
    explicit CImplementation(const CString& keyPath);
    ~CImplementation() override;
    CImplementation(const CImplementation&) = delete;
    CImplementation& operator=(const CImplementation&) = delete;

    // IRisImplementation
    CString GetShortName() override;
    CString GetDescription() override;
    bool ConfigureDll(CWnd* parent) override;

    // IRisAccess
    RISRESULT IsFunctionImplemented(ERisFunction function) override;
    CString GetErrorText(RISRESULT code) override;
    RISRESULT QueryMetaList(RGR<IRisMetaListItem>* lists) override;
    RISRESULT QueryList(ref_ptr<IRisMetaListItem> which, ref_ptr<IRisList>* list) override;
    RISRESULT QueryPatient(ref_ptr<IRisBase> item, const RG<unsigned long>& tags) override;
    RISRESULT QueryStudy(ref_ptr<IRisBase> item, const RG<unsigned long>& tags) override;
    RISRESULT QuerySeries(ref_ptr<IRisStudy> study, const RG<unsigned long>& tags) override;
    RISRESULT QueryImage(ref_ptr<IRisSeries> series, const RG<unsigned long>& tags) override;
    RISRESULT QueryResult(ref_ptr<IRisStudy> study, const RG<unsigned long>& tags) override;
    RISRESULT QueryInterpretation(ref_ptr<IRisResult> result, const RG<unsigned long>& tags) override;
    RISRESULT QueryImageEx(ref_ptr<IRisSeries> series, const NDcm::CSet& keys) override;
    RISRESULT IsNotificationImplemented(ERisNotification kind) const override;
    RISRESULT Notification(ERisNotification kind, const NDcm::CSet& data) override;
    RISRESULT IsTransactionImplemented(ERisTransaction kind) const override;
    RISRESULT Transaction(ERisTransaction kind, const NDcm::CSet& in, NDcm::CSet* out) override;

    // The configuration interface of the configuration dialog. A setter
    // marks the object modified only when the value changes.
    bool GetAuditLog() const { return m_auditLog; }
    void SetAuditLog(bool on);
    bool GetCheckAccess() const { return m_checkAccess; }
    void SetCheckAccess(bool on);
    bool GetTranslate() const { return m_translate; }
    void SetTranslate(bool on);
    CString GetCheckAccessScript() const { return m_checkAccessScript; }
    void SetCheckAccessScript(const CString& script);
    bool IsModified() const { return m_modified; }
    // The patient prior state that the patient items read, one per process.
    static CString GetPatientPriorState();
    static void SetPatientPriorState(const CString& state);
    static bool GetUsePatientPriorState();
    static void SetUsePatientPriorState(bool use);

    // The held definitions, read from the registry on the first call.
    RGR<IRisMetaListItem>& GetWorklists();
    // Replaces the held definitions and marks the object modified.
    void SetWorklists(const RGR<IRisMetaListItem>& lists);

    void LoadSettings();
    void SaveSettings();
    // Reads the definitions once; a key without "Worklists" gets the defaults.
    void LoadWorklists();
    // Replaces the stored definitions by the held ones, whole or not at all;
    // nothing when none is held. False (logged) when the stored ones stay.
    bool SaveWorklists();
    // The definition stored in the sub-key name of worklists, or null.
    static ref_ptr<IRisMetaListItem> CreateListDefinition(const CGKey& worklists, const CString& name);

private:
    CGKey m_key;
    RGR<IRisMetaListItem> m_lists;
    bool m_auditLog = false;
    bool m_checkAccess = false;
    bool m_translate = false;
    CString m_checkAccessScript;
    bool m_modified = false;
    // Guards the one reading of the definitions: the RIS layer and the
    // configuration dialog may ask from different threads.
    std::mutex m_listsLock;
    bool m_loaded = false;
};
