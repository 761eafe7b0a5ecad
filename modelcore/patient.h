// CDPatient: the top of the object tree: it owns its studies, answers
// lookups with the values of its first study, and holds the overrides
// (a corrected name, an absent attribute) that win over everything below.
#pragma once

#include "modelcore/containerimpl.h"

#include <memory>
#include <vector>

class CDDicomIOD;
class CDStudy;

class CDPatient : public CDContainerImpl {
public:
    CDPatient();
    ~CDPatient() override;

    // The index is not checked.
    CDStudy* GetStudy(int index) const { return m_studies[static_cast<std::size_t>(index)].get(); }
    int GetStudyCount() const { return static_cast<int>(m_studies.size()); }
    bool IsEmpty() const { return m_studies.empty(); }
    int FindStudyIndex(const CGUID& uid) const;
    CDStudy* FindStudy(const CGUID& uid) const;
    // Appends the study, which the patient then owns; no duplicate test, no sorting.
    void AddStudy(std::unique_ptr<CDStudy> study);
    // Hands the study back and records its UID as removed; the patient's
    // status stays. Null when no study has that UID.
    std::unique_ptr<CDStudy> RemoveStudy(const CGUID& uid);
    // Each study removes the listed series or instances; a study that this
    // leaves empty is removed and destroyed.
    void RemoveSeries(const RG<CGUID>& uids);
    void RemoveInstances(const RG<CGUID>& uids);
    // The first study's first object; null without studies.
    CDDicomIOD* GetFirstIOD() const;
    bool HasRemovedItems() const;
    // Moves the source's studies into this patient, merging a study both
    // hold; an update source first removes the studies its removed items name.
    bool Merge(CDPatient* source);

    // Only the patient's own absent tags and overrides.
    void ApplyOverrides(NDcm::CSet* set) const { ApplyOverridesImpl(set); }

    // The first study's value, else the patient's own overrides.
    const NDcm::CValue* FindValue(NDcm::CTag tag) const override;

    CString GetPatientName() const;
    void SetPatientName(const CString& name);
    CString GetPatientID() const;
    void SetPatientID(const CString& id);

private:
    std::unique_ptr<CDStudy> RemoveStudy(int index);
    // Applies a removal to each study, then drops the studies it emptied.
    template <class Removal>
    void RemoveFromStudies(Removal remove);

    std::vector<std::unique_ptr<CDStudy>> m_studies;
};
