/*
 * Supplies the service layer's values that need storage or code of their own: a computer name
 * fetched once and shared by all threads, and two tag arrays. The arrays are visible to other code
 * without a length, so their closing sentinel is what marks the end.
 */
#include "svcbridge/constants.h"

#include "basecraft/userinfo.h"
#include "fieldkit/dcmtags.h"
#include "fieldkit/dcmtags_private.h"

#include <mutex>

namespace NSvcBridge {

CString GetLocalComputerName() {
    static std::mutex lock;
    static CString cached;
    const std::lock_guard<std::mutex> hold(lock);
    // An empty cache doubles as the "not read yet" mark, so an empty answer is not kept and the
    // next call asks again.
    if (cached.IsEmpty()) {
        cached = NGUserInfo::GetComputerNameW();
        cached.MakeLower();
    }
    // The returned copy is made before the guard unlocks, so no thread reads the string while
    // another fills it.
    return cached;
}

// A new tag belongs before DCM_TAGLISTEND; a walk that stops at the sentinel does not reach an
// entry behind it.
const NDcm::CTag kQueryKeyTags[] = {
    DCM_SOPInstanceUID,
    DCM_StudyDate,
    DCM_StudyTime,
    DCM_AccessionNumber,
    DCM_QueryRetrieveLevel,
    DCM_RetrieveAETitle,
    DCM_InstanceAvailability,
    DCM_Modality,
    DCM_ModalitiesInStudy,
    DCM_InstitutionName,
    DCM_ReferringPhysicianName,
    DCM_StationName,
    DCM_StudyDescription,
    DCM_SeriesDescription,
    DCM_InstitutionalDepartmentName,
    DCM_PerformingPhysicianName,
    DCM_NameOfPhysiciansReadingStudy,
    DCM_PatientName,
    DCM_PatientID,
    DCM_PatientBirthDate,
    DCM_PatientSex,
    DCM_OtherPatientIDs,
    DCM_BodyPartExamined,
    DCM_ProtocolName,
    DCM_StudyInstanceUID,
    DCM_SeriesInstanceUID,
    DCM_StudyID,
    DCM_SeriesNumber,
    DCM_InstanceNumber,
    DCM_NumberOfStudyRelatedSeries,
    DCM_NumberOfStudyRelatedInstances,
    DCM_NumberOfSeriesRelatedInstances,
    DCM_Rows,
    DCM_Columns,
    DCM_StudyStatusID,
    DCM_ReasonForStudy,
    DCM_TAG_3109_1001,
    DCM_TAG_3109_1002,
    DCM_TAG_3109_1003,
    DCM_TAG_3109_1008,
    DCM_TAG_3109_1009,
    DCM_TAG_3109_100A,
    DCM_TAG_3109_100B,
    DCM_TAG_3109_1034,
    DCM_TAG_3109_1035,
    DCM_TAG_3109_10EF,
    DCM_TAG_3111_00FF,
    DCM_TAG_3111_11FF,
    DCM_TAGLISTEND,
};

const NDcm::CTag kSqlQueryKeyTags[] = {
    DCM_LENGTHTOEND,   DCM_SPECIFICCHARACTERSET, DCM_MODALITY,   DCM_STUDYINSTANCEUID,
    DCM_TAG_3109_1001, DCM_TAG_3109_1003,        DCM_TAGLISTEND,
};

} // namespace NSvcBridge
