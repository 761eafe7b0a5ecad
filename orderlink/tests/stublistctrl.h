// A list controller that only hands out its list: valid, one query, a
// selection nobody records into, and every command refused. Tests and
// benchmarks derive from it to watch the few calls they care about.
#pragma once

#include "orderlink/listctrl/risclock.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/rislist.h"
#include "tagstream/set.h"

#include <memory>
#include <utility>

// Setters drop their arguments and getters return constants, so nothing set is read back: after
// SetReconnectTime(5), GetReconnectTime still gives 0. The members are private, so a derived class
// reaches them through GetList, GetQuery, GetSelection and GetClock.
class CStubListCtrl : public IRisListCtrl {
public:
    // Without an argument the list is null, and GetList then returns null although IsValid answers
    // true.
    explicit CStubListCtrl(ref_ptr<IRisList> list = {}) : m_list(std::move(list)) {}
    // Reports success but ignores the entry; GetList keeps returning the list given at
    // construction.
    bool SetList(IRisMetaListItem*) override { return true; }
    CGUID GetListUID() const override { return {}; }
    CString GetListDescription() const override { return {}; }
    ref_ptr<IRisList> GetList() override { return m_list; }
    void SetTimeout(unsigned long) override {}
    void InitializeList(bool) override {}
    bool IsListInitialized() const override { return true; }
    bool IsValid() const override { return true; }
    bool DoQuery(const NDcm::CSet&, bool) override { return false; }
    bool ResetQuery(bool) override { return false; }
    const NDcm::CSet& GetQuery() const override { return m_query; }
    bool DoUpdate(const RGQ<NDcm::CSet>&) override { return false; }
    bool DoUpdate(const NDcm::CSet&) override { return false; }
    // Stays 1 across DoQuery and ResetQuery, so a caller watching for a new number sees no change.
    int GetQueryNumber() override { return 1; }
    bool IsWorking() const override { return false; }
    // The command is neither run, stored nor deleted here.
    bool PostCommand(CRCmd*) override { return false; }
    bool CancelCommand(long) override { return false; }
    void SetPollTime(int) override {}
    void SetReconnectTime(int) override {}
    int GetReconnectTime() const override { return 0; }
    void EnableUpdateLock(bool) override {}
    CRRisSelection* GetSelection() override { return &m_selection; }
    void SelectionChanged() override {}
    void SetObserveTag(unsigned long, CString) override {}
    unsigned long GetObserveTag(CString*) const override { return 0; }
    void SetObserveWarning(CString) override {}
    CString GetObserveWarning() override { return {}; }
    void StartObservation() override {}
    void AddObservationItem(ref_ptr<IRisBase>) override {}
    void RemoveObservationItem(ref_ptr<IRisBase>) override {}
    void EndObservation() override {}
    // The int behind the pointer is left unwritten, so a caller must not read it uninitialised.
    bool AddToQueue(const NDcm::CSet&, int*) override { return false; }
    void ForceUpdate() override {}
    bool GetAndRemoveFromQueue(RGQ<NDcm::CSet>*) override { return false; }
    IRisClock& GetClock() override { return *m_clock; }

private:
    ref_ptr<IRisList> m_list;
    // A member because GetQuery returns a reference; no method here fills it.
    NDcm::CSet m_query;
    CRRisSelection m_selection;
    // Holding a share keeps the reference from GetClock valid while the controller lives.
    std::shared_ptr<IRisClock> m_clock = CRRealClock::Shared();
};
