#include "orderlink/rislists.h"

CRRisWorkList::CRRisWorkList() = default;
CRRisWorkList::~CRRisWorkList() = default;

CRRisPatientList::CRRisPatientList() = default;
CRRisPatientList::~CRRisPatientList() = default;
bool CRRisPatientList::DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) {
    return QueryBase(query, results);
}

CRRisStudyList::CRRisStudyList() = default;
CRRisStudyList::~CRRisStudyList() = default;
bool CRRisStudyList::DoQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) {
    return QueryBase(query, results);
}
