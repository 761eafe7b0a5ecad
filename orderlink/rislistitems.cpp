#include "orderlink/rislistitems.h"
#include "orderlink/rislist.h"

#include <stdexcept>

CRRisWorkListItem::CRRisWorkListItem() = default;
CRRisWorkListItem::~CRRisWorkListItem() = default;

bool CRRisWorkListItem::SetWorkList(ref_ptr<IRisWorkList> list) { return m_list.Set(list); }
ref_ptr<IRisWorkList> CRRisWorkListItem::GetWorkList() const { return m_list.Get(); }

int CRRisWorkListItem::AddPatient(ref_ptr<IRisPatient> patient) { return m_patients.Add(std::move(patient)); }
void CRRisWorkListItem::PatientRemoveAt(int index) { m_patients.RemoveAt(index); }
int CRRisWorkListItem::PatientGetSize() const { return m_patients.Count(); }
ref_ptr<IRisPatient> CRRisWorkListItem::PatientGetAt(int index) const { return m_patients.GetAt(index); }

int CRRisWorkListItem::AddStudy(ref_ptr<IRisStudy> study) {
    m_studies.push_back(std::move(study));
    return static_cast<int>(m_studies.size()) - 1;
}
void CRRisWorkListItem::StudyRemoveAt(int index) {
    if (index < 0 || index >= StudyGetSize()) throw std::out_of_range("CRRisWorkListItem::StudyRemoveAt");
    m_studies.erase(m_studies.begin() + index);
}
int CRRisWorkListItem::StudyGetSize() const { return static_cast<int>(m_studies.size()); }
ref_ptr<IRisStudy> CRRisWorkListItem::StudyGetAt(int index) const {
    return m_studies.at(static_cast<std::size_t>(index));
}

CRRisPatientListItem::CRRisPatientListItem() = default;
CRRisPatientListItem::~CRRisPatientListItem() {
    if (m_patient) m_patient->SetPatientListItem(ref_ptr<IRisPatientListItem>());
}

bool CRRisPatientListItem::SetPatientList(ref_ptr<IRisPatientList> list) { return m_list.Set(list); }
ref_ptr<IRisPatientList> CRRisPatientListItem::GetPatientList() const { return m_list.Get(); }
bool CRRisPatientListItem::SetPatient(ref_ptr<IRisPatient> patient) {
    m_patient = std::move(patient);
    return true;
}
ref_ptr<IRisPatient> CRRisPatientListItem::GetPatient() const { return m_patient; }

CRRisStudyListItem::CRRisStudyListItem() = default;
CRRisStudyListItem::~CRRisStudyListItem() {
    if (m_patient) m_patient->SetStudyListItem(ref_ptr<IRisStudyListItem>());
}

bool CRRisStudyListItem::SetStudyList(ref_ptr<IRisStudyList> list) { return m_list.Set(list); }
ref_ptr<IRisStudyList> CRRisStudyListItem::GetStudyList() const { return m_list.Get(); }
bool CRRisStudyListItem::SetPatient(ref_ptr<IRisPatient> patient) {
    m_patient = std::move(patient);
    return true;
}
ref_ptr<IRisPatient> CRRisStudyListItem::GetPatient() const { return m_patient; }
bool CRRisStudyListItem::SetStudy(ref_ptr<IRisStudy> study) { return m_study.Set(study); }
ref_ptr<IRisStudy> CRRisStudyListItem::GetStudy() const { return m_study.Get(); }
