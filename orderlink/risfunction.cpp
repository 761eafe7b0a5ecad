#include "orderlink/risfunction.h"

CRRisFunction::CRRisFunction(ERisFunction function, CString shortName, CString description)
    : m_shortName(std::move(shortName)), m_description(std::move(description)), m_function(function) {}
CRRisFunction::~CRRisFunction() = default;

void CRRisFunction::SetRisDlls(const RG<CRRisDll*>& dlls) { m_dlls = dlls; }
