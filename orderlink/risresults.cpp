#include "orderlink/risresults.h"

CRRisInterpretation::CRRisInterpretation() = default;
CRRisInterpretation::~CRRisInterpretation() = default;

bool CRRisInterpretation::SetResult(ref_ptr<IRisResult> result) { return m_result.Set(result); }
ref_ptr<IRisResult> CRRisInterpretation::GetResult() const { return m_result.Get(); }

CRRisResult::CRRisResult() = default;
CRRisResult::~CRRisResult() = default;

bool CRRisResult::SetStudy(ref_ptr<IRisStudy> study) { return m_study.Set(study); }
ref_ptr<IRisStudy> CRRisResult::GetStudy() const { return m_study.Get(); }

void CRRisResult::InterpretationRemoveAll() { m_interpretations.RemoveAll(); }
void CRRisResult::InterpretationRemoveAt(int index) { m_interpretations.RemoveAt(index); }
int CRRisResult::InterpretationAdd(ref_ptr<IRisInterpretation> interpretation) {
    return m_interpretations.Add(std::move(interpretation));
}
int CRRisResult::InterpretationGetSize() const { return m_interpretations.FilledSize(); }
ref_ptr<IRisInterpretation> CRRisResult::InterpretationGetAt(int index) const {
    return m_interpretations.GetAt(index);
}

CRRisSafeInterpretation::CRRisSafeInterpretation() = default;
CRRisSafeInterpretation::~CRRisSafeInterpretation() = default;

ref_ptr<IRisSafeResult> CRRisSafeInterpretation::GetResult() const { return m_result.Get(); }
bool CRRisSafeInterpretation::SetResult(ref_ptr<IRisSafeResult> result) { return m_result.Set(result); }

CRRisSafeResult::CRRisSafeResult() = default;
CRRisSafeResult::~CRRisSafeResult() = default;

int CRRisSafeResult::InterpretationAdd(ref_ptr<IRisSafeInterpretation> interpretation) {
    return m_interpretations.Add(std::move(interpretation));
}
bool CRRisSafeResult::InterpretationRemoveAt(int index) {
    if (!m_interpretations.IsIndex(index)) return false;
    m_interpretations.RemoveAt(index);
    return true;
}
int CRRisSafeResult::InterpretationGetSize() const { return m_interpretations.Count(); }
ref_ptr<IRisSafeInterpretation> CRRisSafeResult::InterpretationGetAt(int index) const {
    return m_interpretations.GetAt(index);
}
