#include "orderlink/risstudy.h"

CRRisStudy::CRRisStudy() = default;
CRRisStudy::~CRRisStudy() = default;

bool CRRisStudy::SetPatient(ref_ptr<IRisPatient> patient) { return m_patient.Set(patient); }
ref_ptr<IRisPatient> CRRisStudy::GetPatient() const { return m_patient.Get(); }

void CRRisStudy::SeriesRemoveAll() { m_series.RemoveAll(); }
void CRRisStudy::SeriesRemoveAt(int index) { m_series.RemoveAt(index); }
int CRRisStudy::SeriesAdd(ref_ptr<IRisSeries> series) { return m_series.Add(std::move(series)); }
int CRRisStudy::SeriesGetSize() const { return m_series.FilledSize(); }
ref_ptr<IRisSeries> CRRisStudy::SeriesGetAt(int index) const { return m_series.GetAt(index); }

void CRRisStudy::ResultRemoveAll() { m_results.RemoveAll(); }
void CRRisStudy::ResultRemoveAt(int index) { m_results.RemoveAt(index); }
int CRRisStudy::ResultAdd(ref_ptr<IRisResult> result) { return m_results.Add(std::move(result)); }
int CRRisStudy::ResultGetSize() const { return m_results.FilledSize(); }
ref_ptr<IRisResult> CRRisStudy::ResultGetAt(int index) const { return m_results.GetAt(index); }
