#include "orderlink/rislutils.h"

#include "basecraft/guid.h"
#include "orderlink/rislist.h"
#include "tagstream/set.h"

namespace {

constexpr NDcm::CTag kStudyInstanceUID(0x0020, 0x000D);
constexpr NDcm::CTag kStudyKeyText(0x3115, 0x1701);
constexpr NDcm::CTag kWorklistIdentifier(0x3109, 0x1020);
// Appended to a study key to make a worklist identifier, and standing
// alone for one that was made without a key.
constexpr const wchar_t* kWorklistSuffix = L".1.2.3";

} // namespace

namespace NRLUtils {

ERisItem GetItemType(ERisListType type) {
    switch (static_cast<int>(type)) {
    case 0:
    case 2:
    case 4:
    case 10:
        return RIS_ITEM_PATIENT;
    case 6:
    case 7:
    case 8:
    case 9:
    case 12:
        return RIS_ITEM_WORKLISTITEM;
    default:
        return RIS_ITEM_STUDY;
    }
}

void GetStudyPrimaryKey(const NDcm::CSet* set, CGUID* key) {
    if (!key) return;
    *key = set ? set->GetUID(kStudyInstanceUID) : CGUID();
    if (!key->IsValid()) *key = CGUID(set ? set->GetString(kStudyKeyText) : CString());
}

CString GetWorklistIdentifier(const NDcm::CSet& set) {
    const CString identifier = set.GetString(kWorklistIdentifier);
    if (identifier.IsEmpty() || identifier == CString(kWorklistSuffix))
        return set.GetString(kStudyKeyText) + kWorklistSuffix;
    return identifier;
}

CString GetIdentifier(const NDcm::CSet& set) {
    const CString uid = set.GetString(kStudyInstanceUID);
    return uid.IsEmpty() ? set.GetString(kStudyKeyText) : uid;
}

IRisWorkList* AsWorkList(IRisList* list) { return dynamic_cast<IRisWorkList*>(list); }
IRisPatientList* AsPatientList(IRisList* list) { return dynamic_cast<IRisPatientList*>(list); }
IRisStudyList* AsStudyList(IRisList* list) { return dynamic_cast<IRisStudyList*>(list); }

} // namespace NRLUtils
