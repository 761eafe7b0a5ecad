/*
 * Keeps the patient's studies in one owning list, searched in order by UID, and keeps each study's
 * pointer to its patient in step with that ownership. Removal ends in RemoveStudy by index, which
 * also records the UID for HasRemovedItems. The first study in the list answers for the patient in
 * FindValue and GetFirstIOD.
 */
#include "modelcore/patient.h"

#include "modelcore/study.h"
#include "tagstream/tags.h"

#include <algorithm>

CDPatient::CDPatient() = default;

// Defined here because destroying the list needs the complete CDStudy, which the header only
// declares.
CDPatient::~CDPatient() = default;

int CDPatient::FindStudyIndex(const CGUID& uid) const {
    for (std::size_t i = 0; i < m_studies.size(); ++i)
        if (m_studies[i]->GetInstanceUID() == uid) return static_cast<int>(i);
    return -1;
}

CDStudy* CDPatient::FindStudy(const CGUID& uid) const {
    const int index = FindStudyIndex(uid);
    return index < 0 ? nullptr : GetStudy(index);
}

// The study must not be null, as it is told its patient before it is stored.
void CDPatient::AddStudy(std::unique_ptr<CDStudy> study) {
    study->SetPatient(this);
    m_studies.push_back(std::move(study));
}

// The range check also handles the -1 of FindStudyIndex, so removing an unknown UID returns null
// and records nothing.
std::unique_ptr<CDStudy> CDPatient::RemoveStudy(int index) {
    if (index < 0 || index >= GetStudyCount()) return nullptr;
    const CGUID uid = m_studies[static_cast<std::size_t>(index)]->GetInstanceUID();
    std::unique_ptr<CDStudy> study = std::move(m_studies[static_cast<std::size_t>(index)]);
    m_studies.erase(m_studies.begin() + index);
    study->SetPatient(nullptr);
    AddRemovedItem(uid);
    return study;
}

std::unique_ptr<CDStudy> CDPatient::RemoveStudy(const CGUID& uid) { return RemoveStudy(FindStudyIndex(uid)); }

// Drops only studies that this removal emptied; one that was empty before stays. After a removal
// the next study moves into position i, so i advances only when nothing was erased. Ignoring
// RemoveStudy's result destroys the study.
template <class Removal>
void CDPatient::RemoveFromStudies(Removal remove) {
    for (int i = 0; i < GetStudyCount();) {
        CDStudy* study = GetStudy(i);
        const bool hadContents = !study->IsEmpty();
        remove(study);
        if (hadContents && study->IsEmpty())
            RemoveStudy(i);
        else
            ++i;
    }
}

void CDPatient::RemoveSeries(const RG<CGUID>& uids) {
    RemoveFromStudies([&uids](CDStudy* study) { study->RemoveSeries(uids); });
}

void CDPatient::RemoveInstances(const RG<CGUID>& uids) {
    RemoveFromStudies([&uids](CDStudy* study) { study->RemoveInstances(uids); });
}

CDDicomIOD* CDPatient::GetFirstIOD() const { return m_studies.empty() ? nullptr : m_studies.front()->GetFirstIOD(); }

bool CDPatient::HasRemovedItems() const {
    if (!GetRemovedItems().IsEmpty()) return true;
    return std::any_of(m_studies.begin(), m_studies.end(), [](const auto& s) { return s->HasRemovedItems(); });
}

const NDcm::CValue* CDPatient::FindValue(NDcm::CTag tag) const {
    if (!m_studies.empty()) return m_studies.front()->FindValue(tag);
    return FindOverrideValue(tag, nullptr);
}

CString CDPatient::GetPatientName() const { return GetString(NDcm::tagPatientName); }
void CDPatient::SetPatientName(const CString& name) { InsertValue(NDcm::tagPatientName, name); }
CString CDPatient::GetPatientID() const { return GetString(NDcm::tagPatientID); }
void CDPatient::SetPatientID(const CString& id) { InsertValue(NDcm::tagPatientID, id); }
