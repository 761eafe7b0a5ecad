// CRRisManager: the one object per process through which the system reaches
// its RIS implementations: it loads them from the "HIS_RIS" key, keeps the
// implementations of each RIS function, relays their events and dispatches
// every RIS call to them. Dispatch reads a counted snapshot of the
// configuration, so that a configuration change never pulls an
// implementation from under a call that is using it.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/messages.h"
#include "basecraft/terminatemgr.h"
#include "orderlink/risaccess.h"
#include "orderlink/risconfig.h"
#include "orderlink/risevent.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class CRRisDll;
class CRRisFunction;

class LV_ORDERLINK_API CRRisManager : public IRisAccess,
                                      public IRisConfig,
                                      public TISubject<CRRisEvent>,
                                      public IRisEventSink,
                                      public CGTerminateable {
public:
    CRRisManager();
    CRRisManager(const CRRisManager&) = delete;
    CRRisManager& operator=(const CRRisManager&) = delete;
    ~CRRisManager() override;

    // The process's manager, made on first use; Terminate deletes it.
    static CRRisManager* Instance();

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
    RISRESULT QueryImageEx(ref_ptr<IRisSeries> series, const NDcm::CSet& query) override;
    RISRESULT IsNotificationImplemented(ERisNotification kind) const override;
    RISRESULT Notification(ERisNotification kind, const NDcm::CSet& data) override;
    RISRESULT IsTransactionImplemented(ERisTransaction kind) const override;
    RISRESULT Transaction(ERisTransaction kind, const NDcm::CSet& in, NDcm::CSet* out) override;
    RISRESULT RetrieveResult(ref_ptr<IRisStudy> study, int index, ref_ptr<IRisSafeResult>* result) override;
    RISRESULT StoreResult(ref_ptr<IRisSafeResult> result) override;
    RISRESULT RemoveResult(ref_ptr<IRisSafeResult> result) override;

    // IRisConfig
    bool Init(const CGKey& key) override;
    bool InstallDll(CString fileName, CString keyName) override;
    bool RemoveDll(CRRisDll* dll) override;
    int GetDllCount() override;
    CRRisDll* GetDll(int index) override;
    bool ConfigureDll(CRRisDll* dll, CWnd* parent) override;
    int GetFunctionCount() override;
    CRRisFunction* GetFunction(int index) override;
    bool SetFunctionDlls(ERisFunction function, const RG<CRRisDll*>& dlls) override;
    bool GetFunctionDlls(ERisFunction function, RG<CRRisDll*>* dlls) override;

    // TISubject<CRRisEvent>; observers may attach and detach on any thread.
    void AttachObserver(TIObserver<CRRisEvent>* observer) override;
    void DetachObserver(TIObserver<CRRisEvent>* observer) override;
    bool HasObservers() override;

    // IRisEventSink
    RISRESULT RaiseEvent(CString shortName, ERisEvent event, const NDcm::CSet& set, ref_ptr<IRisList> list) override;

    void Terminate() override;

    // Whether the registry names an implementation of the function that is
    // not loaded (it failed to load or was removed): a check that such an
    // implementation would have answered must not pass by default.
    bool LacksImplementation(ERisFunction function) const;

private:
    using DllPtr = std::shared_ptr<CRRisDll>;
    // One published configuration; never changed once published.
    struct CState {
        bool built = false;
        std::vector<DllPtr> dlls;
        std::map<int, std::vector<DllPtr>> functions;
        std::set<int> lacking;
    };
    using StatePtr = std::shared_ptr<const CState>;

    StatePtr Snapshot() const;
    void Publish(std::shared_ptr<CState> state);
    // The IRisAccess of each implementation of the function that is asked
    // (that answers the function check when check is set), with the
    // snapshot that keeps them alive.
    struct CCandidates {
        StatePtr state;
        std::vector<IRisAccess*> access;
        bool known = false;
    };
    CCandidates Candidates(ERisFunction function, bool check) const;
    template <class Call>
    RISRESULT QueryRule(ERisFunction function, const wchar_t* label, Call call);
    void Complete(IRisBase* child);
    CRRisFunction* FindFunction(ERisFunction function) const;

    mutable std::mutex m_stateMutex;
    StatePtr m_state;
    // Serialises the configuration operations with each other.
    std::recursive_mutex m_configMutex;
    std::mutex m_observerMutex;
    std::vector<TIObserver<CRRisEvent>*> m_observers;
    // Deliveries under way; a detach waits for them, so that an observer
    // is never called once its DetachObserver has returned.
    int m_delivering = 0;
    std::condition_variable m_delivered;
    CGKey m_implementationKey;
    CGKey m_functionalityKey;
    std::vector<std::unique_ptr<CRRisFunction>> m_functions;
};
