// CMetaListItemLVWL: the definition of an internal worklist (list types 6
// to 9): its active studies, the prior studies shown with them and the
// criteria that collapse both into rows.
#pragma once

#include "basecraft/rgq.h"
#include "tasklane/lists/metalistitem.h"

#include <memory>

class CSource;

class CMetaListItemLVWL : public CMetaListItem {
public:
    // Type 9, priors not allowed, 16 priors at most, no sources, an empty
    // active query, Patient ID and Patient's Name as collapse criteria and
    // as prior query.
    CMetaListItemLVWL();
    // A copy with the same UID: the editor edits a copy and assigns it back.
    CMetaListItemLVWL(const CMetaListItemLVWL& other);
    CMetaListItemLVWL& operator=(const CMetaListItemLVWL& other);

    bool GetAllowAsPrior() const { return m_allowAsPrior; }
    void SetAllowAsPrior(bool allow) { m_allowAsPrior = allow; }
    int GetMaxNumberOfPriors() const { return m_maxNumberOfPriors; }
    void SetMaxNumberOfPriors(int count) { m_maxNumberOfPriors = count; }
    const RGQ<CSource>& GetSourceActive() const { return m_sourceActive; }
    void SetSourceActive(const RGQ<CSource>& sources);
    const RGQ<CSource>& GetSourcePrior() const { return m_sourcePrior; }
    void SetSourcePrior(const RGQ<CSource>& sources);
    NDcm::CSet& QueryActive() { return *m_queryActive; }
    const NDcm::CSet& QueryActive() const { return *m_queryActive; }
    NDcm::CSet& Collapse() { return *m_collapse; }
    const NDcm::CSet& Collapse() const { return *m_collapse; }
    NDcm::CSet& QueryPrior() { return *m_queryPrior; }
    const NDcm::CSet& QueryPrior() const { return *m_queryPrior; }

    bool Load(const CGKey& key) override;
    bool Save(CGKey* key) const override;
    CString GetSourceStr() const override;
    RISRESULT CreateList(ref_ptr<IRisList>* list) const override;

protected:
    ~CMetaListItemLVWL() override;

private:
    bool m_allowAsPrior = false;
    int m_maxNumberOfPriors = 16;
    RGQ<CSource> m_sourceActive;
    std::unique_ptr<NDcm::CSet> m_queryActive;
    std::unique_ptr<NDcm::CSet> m_collapse;
    RGQ<CSource> m_sourcePrior;
    std::unique_ptr<NDcm::CSet> m_queryPrior;
};

// Writes the internal worklists "Today", "Unread" and "Unverified" below worklists.
void CreateDefaultInternalWorklists(const CGKey& worklists);
