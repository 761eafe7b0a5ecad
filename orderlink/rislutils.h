// NRLUtils: what the entries of a list type are, and the identifying texts
// of RIS data sets (the study key and the worklist identifier); with the
// well-known UIDs of the default lists.
#pragma once

#include "orderlink/orderlinkapi.h"
#include "orderlink/risenums.h"
#include "platform/cstring.h"

class CGUID;
class IRisList;
class IRisPatientList;
class IRisStudyList;
class IRisWorkList;

namespace NDcm {
class CSet;
}

namespace NRLUtils {

// Patients for list types 0, 2, 4 and 10, worklist items for 6 to 9 and
// 12, studies for every other value.
LV_ORDERLINK_API ERisItem GetItemType(ERisListType type);
// The Study Instance UID, else a UID made from the study key text (3115,1701).
LV_ORDERLINK_API void GetStudyPrimaryKey(const NDcm::CSet* set, CGUID* key);
// (3109,1020); when it is empty or the bare suffix ".1.2.3", the study key
// text (3115,1701) followed by ".1.2.3".
LV_ORDERLINK_API CString GetWorklistIdentifier(const NDcm::CSet& set);
// The text of the Study Instance UID, else of the study key text (3115,1701).
LV_ORDERLINK_API CString GetIdentifier(const NDcm::CSet& set);

// The list as one of the three kinds, or null when it is of another kind.
LV_ORDERLINK_API IRisWorkList* AsWorkList(IRisList* list);
LV_ORDERLINK_API IRisPatientList* AsPatientList(IRisList* list);
LV_ORDERLINK_API IRisStudyList* AsStudyList(IRisList* list);

} // namespace NRLUtils

// The UIDs of the default lists of the local worklist implementation.
constexpr const wchar_t* kRisListUidLocalPatients = L"1.2.999.31.4107.3.1";
constexpr const wchar_t* kRisListUidLocalStudies = L"1.2.999.31.4107.3.2";
constexpr const wchar_t* kRisListUidReserved3 = L"1.2.999.31.4107.3.3";
constexpr const wchar_t* kRisListUidReserved4 = L"1.2.999.31.4107.3.4";
constexpr const wchar_t* kRisListUidModalityWorklist = L"1.2.999.31.4107.3.5";
constexpr const wchar_t* kRisListUidReserved51 = L"1.2.999.31.4107.5.1";
