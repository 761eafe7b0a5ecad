// The out-of-line destructors give each interface its one vtable and type
// information in OrderLink, which plug-ins and callers share.
#include "orderlink/rislist.h"
#include "orderlink/studydeleter.h"
#include "platform/com.h"
#include "tagstream/set.h"

HRESULT IRisBase::QueryInterface(const GUID&, void** object) {
    if (object) *object = nullptr;
    return E_NOTIMPL;
}
IRisBase::~IRisBase() = default;

CRRisDcmSet::CRRisDcmSet() : m_set(std::make_unique<NDcm::CSet>()) {}
CRRisDcmSet::~CRRisDcmSet() = default;

void CRRisDcmSet::Adopt(NDcm::CSet* set) {
    if (set && set != m_set.get()) m_set.reset(set);
}

IRisPatient::~IRisPatient() = default;
IRisStudy::~IRisStudy() = default;
IRisImage::~IRisImage() = default;
IRisSeries::~IRisSeries() = default;
IRisInterpretation::~IRisInterpretation() = default;
IRisResult::~IRisResult() = default;
IRisSafeInterpretation::~IRisSafeInterpretation() = default;
IRisSafeResult::~IRisSafeResult() = default;
IRisWorkListItem::~IRisWorkListItem() = default;
IRisPatientListItem::~IRisPatientListItem() = default;
IRisStudyListItem::~IRisStudyListItem() = default;

IRisList::IRisList() : m_mutex(false) {}
IRisList::~IRisList() = default;
HRESULT IRisList::QueryInterface(const GUID&, void** object) {
    if (object) *object = nullptr;
    return E_NOTIMPL;
}
CMutex& IRisList::GetMutex() { return m_mutex; }
IRisWorkList::~IRisWorkList() = default;
IRisPatientList::~IRisPatientList() = default;
IRisStudyList::~IRisStudyList() = default;

CRStudyDeleter::~CRStudyDeleter() = default;
