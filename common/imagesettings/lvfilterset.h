// CLVFilterSet: the image filters of one modality, one modality and body
// part, or the general set, each filter with the command id a filter menu
// gives it; saved as numbered "Filter" sub-keys of the set's key.
#pragma once

#include "basecraft/refobject.h"
#include "pixelvane/filter.h"
#include "platform/cstring.h"

#include <memory>
#include <utility>
#include <vector>

class CGKey;

class CLVFilterSet {
public:
    // How closely a set fits an image; a set's name follows from it.
    enum ESpecificity : int { SPECIFICITY_GENERAL = 0, SPECIFICITY_MODALITY = 1, SPECIFICITY_BODYPART = 2 };

    // "No filter": never an entry's id.
    static constexpr unsigned long kFilterResetId = 30244;
    // The id of the first filter; the others count upward.
    static constexpr unsigned long kFirstFilterId = 30245;

    CLVFilterSet(const CString& modality, const CString& bodyPart);
    CLVFilterSet(const CLVFilterSet& other);
    CLVFilterSet& operator=(const CLVFilterSet&) = delete;
    virtual ~CLVFilterSet();

    // Replaces the entries by the filters below the key, ids given anew in
    // the order the key lists them; true when at least one filter was read.
    virtual bool LoadFromRegistry(const CGKey& key);
    // One "Filter<n>" sub-key per entry, n from 1.
    virtual bool SaveToRegistry(const CGKey& key) const;

    CString GetName() const { return m_name; }
    CString GetModality() const { return m_modality; }
    CString GetBodyPart() const { return m_bodyPart; }
    ESpecificity GetSpecificity() const { return m_specificity; }
    int GetCount() const { return static_cast<int>(m_entries.size()); }

    void SetModalityBodyPart(const CString& modality, const CString& bodyPart);
    // "" (general), "CT" (modality) or "CT, CHEST" (modality and body part).
    static ESpecificity GetNameFromModalityBodyPart(const CString& modality, const CString& bodyPart, CString* name);
    // The general set offered when the user has none: two sharpening kernels.
    static std::unique_ptr<CLVFilterSet> CreateStandardFilterSet();

    // Null out of range.
    const CVFilter* GetFilter(int position) const;
    // 0 out of range.
    unsigned long GetFilterId(int position) const;
    // Null for the reset id or name, and for one not in the set; names
    // match exactly.
    const CVFilter* FindFilter(unsigned long id) const;
    const CVFilter* FindFilter(const CString& name) const;

    unsigned long GetFilterResetId() const { return kFilterResetId; }
    static bool IsFilterReset(unsigned long id) { return id == kFilterResetId; }
    // "Reset" in any letter case.
    static bool IsFilterReset(const CString& name);

    // Appends with one more than the highest id in use; -1 for null or a
    // name already in the set. The new position.
    int AddFilter(ref_ptr<const CVFilter> filter);
    // The entry keeps its id; false when no filter has that name.
    bool ModifyFilter(const CString& name, ref_ptr<const CVFilter> filter);
    // The other entries keep their ids; false when no filter has that name.
    bool DeleteFilter(const CString& name);

private:
    void UpdateName();
    int Find(const CString& name) const;

    std::vector<std::pair<unsigned long, ref_ptr<const CVFilter>>> m_entries;
    CString m_modality;
    CString m_bodyPart;
    CString m_name;
    ESpecificity m_specificity = SPECIFICITY_GENERAL;
};
