/*
 * Stamps a data set with the attributes that identify a new instance or series, dated with the
 * current local time. The instance step also picks a character set that fits the values already in
 * the set, so text should be inserted before it runs.
 */
#include "modelcore/instanceinfo.h"

#include "platform/oledatetime.h"
#include "platform/wintime.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/validator.h"

namespace {

COleDateTime Now() {
    SYSTEMTIME now;
    NPlat::GetLocalTime(&now);
    return COleDateTime(now);
}

} // namespace

namespace NData {

void SetInstanceInfo(NDcm::CSet* set, const CGUID& classUID, const CGUID& instanceUID, int number) {
    NDcm::CCharsetInfo latin1, charsets;
    latin1.FromString(L"ISO_IR 100");
    // Latin 1 is only the preferred choice; when the fit fails, the set keeps the character set it
    // has.
    if (NDcmValidator::FitCharsetInfo(&charsets, *set, latin1)) set->SetCharsetInfo(charsets);
    set->InsertValue(NDcm::tagSOPInstanceUID, instanceUID);
    set->InsertValue(NDcm::tagSOPClassUID, classUID);
    set->InsertValue(NDcm::tagInstanceNumber, number);
    // Read once for both values, so that date and time cannot fall on different sides of midnight.
    const COleDateTime now = Now();
    set->InsertValue(NDcm::tagContentDate, now);
    set->InsertValue(NDcm::tagContentTime, now);
}

// Starts from the set's own character set and only returns the choice; the set is unchanged.
CString ChooseCharacterSet(const NDcm::CSet& set) {
    NDcm::CCharsetInfo charsets;
    NDcmValidator::FitCharsetInfo(&charsets, set, set.GetCharsetInfo());
    return charsets.ToString();
}

void SetSeriesInfo(NDcm::CSet* set, const CString& modality, const CGUID& seriesUID, int number) {
    set->InsertValue(NDcm::tagModality, modality);
    set->InsertValue(NDcm::tagSeriesInstanceUID, seriesUID);
    set->InsertValue(NDcm::tagSeriesNumber, number);
    const COleDateTime now = Now();
    set->InsertValue(NDcm::tagSeriesDate, now);
    set->InsertValue(NDcm::tagSeriesTime, now);
    // An empty sequence makes the attribute present without naming a procedure step.
    set->InsertValue(NDcm::tagReferencedPerformedProcedureStepSequence, std::make_unique<NDcm::CSequence>());
}

} // namespace NData
