// CLVFilterMgr: the process's filter sets as the user keeps them under
// "Filters", the set that applies to an image, and the names by which
// display presets store a filter.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/rgq.h"
#include "common/imagesettings/lvfilterset.h"
#include "pixelvane/maptostring.h"

#include <memory>

class CGKey;

class CLVFilterMgr : public TSubject<CLVFilterMgr>, public IMapToStringT<CVFilter> {
public:
    // Created on the first call, from any thread.
    static CLVFilterMgr* Instance();
    ~CLVFilterMgr() override;
    CLVFilterMgr(const CLVFilterMgr&) = delete;
    CLVFilterMgr& operator=(const CLVFilterMgr&) = delete;

    // The first load, when the common module starts: a user without
    // filters of their own gets the local administrator's.
    bool Init();
    // Without a "Filters" key the sets stay as they are.
    bool LoadFromRegistry();
    // Replaces everything under "Filters" by the sets held.
    bool SaveToRegistry() const;

    // The set of the image's modality and body part, else of its modality,
    // else the general set; XA images always get the fixed X-ray set. Never
    // null.
    const CLVFilterSet* FindFilterSet(const CDImage* image) const;
    // Letter case aside; -1 when no set has the name.
    int FindFilterSet(const CString& name) const;

    int GetFilterSetCount() const { return m_sets.GetSize(); }
    // The caller keeps the position below the count.
    CLVFilterSet* GetFilterSet(int position) const { return m_sets[position]; }

    // Inserted in name order (letter case aside), before an equal name.
    int AddSortedFilterSet(std::unique_ptr<CLVFilterSet> set);
    // Replaces the set of the same name; without one the set given is
    // dropped and the result is false.
    bool ModifyFilterSet(std::unique_ptr<CLVFilterSet> set);
    bool DeleteFilterSet(const CString& name);

    // The id of the filter at that position of a freshly loaded set.
    unsigned long GetFilterId(int position) const {
        return CLVFilterSet::kFirstFilterId + static_cast<unsigned long>(position);
    }
    unsigned long GetFilterResetId() const { return CLVFilterSet::kFilterResetId; }

    // Exact names; the fixed X-ray filters first, then the sets in order.
    ref_ptr<const CVFilter> FromString(const CString& name) const override;
    CString ToString(const CVFilter* filter) const override;
    ref_ptr<const CVFilter> GetDefault(const CDImage* image) const override;

    // Views showing the active image's filters listen; whoever changed the
    // sets notifies.
    void NotifyObservers() const { TSubject<CLVFilterMgr>::NotifyObservers(*this); }

    // The set with the nine X-ray filters, ids 30245 to 30253.
    static const CLVFilterSet& GetXAFilterSet();

private:
    CLVFilterMgr();

    void DoLoadFromRegistry(const CGKey& key, const CString& modality, const CString& bodyPart);
    int GetMostSuitableFilterSet(const CString& modality, const CString& bodyPart) const;

    RGQ<CLVFilterSet> m_sets;
};
