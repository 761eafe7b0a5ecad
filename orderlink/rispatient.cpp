#include "orderlink/rispatient.h"

CRRisPatient::CRRisPatient() = default;
CRRisPatient::~CRRisPatient() = default;

bool CRRisPatient::SetWorkListItem(ref_ptr<IRisWorkListItem> item) { return m_workListItem.Set(item); }
ref_ptr<IRisWorkListItem> CRRisPatient::GetWorkListItem() const { return m_workListItem.Get(); }
bool CRRisPatient::SetPatientListItem(ref_ptr<IRisPatientListItem> item) { return m_patientListItem.Set(item); }
ref_ptr<IRisPatientListItem> CRRisPatient::GetPatientListItem() const { return m_patientListItem.Get(); }
bool CRRisPatient::SetStudyListItem(ref_ptr<IRisStudyListItem> item) { return m_studyListItem.Set(item); }
ref_ptr<IRisStudyListItem> CRRisPatient::GetStudyListItem() const { return m_studyListItem.Get(); }

void CRRisPatient::StudyRemoveAll() { m_studies.RemoveAll(); }
void CRRisPatient::StudyRemoveAt(int index) { m_studies.RemoveAt(index); }
int CRRisPatient::StudyAdd(ref_ptr<IRisStudy> study) { return m_studies.Add(std::move(study)); }
int CRRisPatient::StudyGetSize() const { return m_studies.FilledSize(); }
ref_ptr<IRisStudy> CRRisPatient::StudyGetAt(int index) const { return m_studies.GetAt(index); }
