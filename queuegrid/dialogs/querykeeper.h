// CQueryKeeper: the process's kept query, the values of the user's last
// query, offered again by the next query while the user keeps it on. Its
// on/off switch lives in the user's settings ("KeepQuery").
#pragma once

#include "basecraft/rgr.h"
#include "basecraft/terminatemgr.h"
#include "tagstream/set.h"

class CUIWLTagDescription;

class CQueryKeeper : public CGTerminateable {
public:
    // Made on first use; it lives until the program terminates.
    static CQueryKeeper* Instance();

    CQueryKeeper(const CQueryKeeper&) = delete;
    CQueryKeeper& operator=(const CQueryKeeper&) = delete;
    // Writes the switch.
    ~CQueryKeeper() override;

    bool IsKeepQuery() const { return m_keep; }
    void SetKeepQuery(bool keep) { m_keep = keep; }
    const NDcm::CSet& GetQuery() const { return m_query; }

    // Kept only while the switch is on.
    void StoreQueryValues(const NDcm::CSet& query);
    // While the switch is on: target becomes the kept values of the fields' tags.
    void FillQueryValues(NDcm::CSet* target, const RGR<CUIWLTagDescription>& fields) const;

    // Writes the switch and ends the instance; the next Instance() reads it again.
    void Terminate() override;

private:
    CQueryKeeper();

    NDcm::CSet m_query;
    bool m_keep = false;
};
