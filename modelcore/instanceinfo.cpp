#include "modelcore/instanceinfo.h"

#include "platform/oledatetime.h"
#include "platform/wintime.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/element.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

namespace {

COleDateTime Now() {
    SYSTEMTIME now;
    NPlat::GetLocalTime(&now);
    return COleDateTime(now);
}

// Every text of the set and its items that the character set governs can
// be written in the given repertoires.
bool Fits(const NDcm::CSet& set, const NDcm::CCharsetInfo& charsets) {
    for (const NDcm::CElement& element : set) {
        const NDcm::CValue& value = element.GetValue();
        if (const NDcm::CSequence* items = value.GetSequence()) {
            for (int i = 0; i < items->GetSize(); ++i)
                if (!Fits(items->GetAt(i), charsets)) return false;
        } else if (NDcm::CValue::IsSpecificCharsetVR(value.GetVR())) {
            RG<char> bytes;
            if (!charsets.ConvertStringToMultiByte(&bytes, value.GetUnformattedString(),
                                                   NDcm::CCharsetInfo::GetCharsetDelimiters(value.GetVR()), false))
                return false;
        }
    }
    return true;
}

} // namespace

namespace NData {

void SetInstanceInfo(NDcm::CSet* set, const CGUID& classUID, const CGUID& instanceUID, int number) {
    NDcm::CCharsetInfo charsets;
    charsets.FromString(L"ISO_IR 100");
    if (!Fits(*set, charsets)) charsets.FromString(L"ISO_IR 192");
    set->SetCharsetInfo(charsets);
    set->InsertValue(NDcm::tagSOPInstanceUID, instanceUID);
    set->InsertValue(NDcm::tagSOPClassUID, classUID);
    set->InsertValue(NDcm::tagInstanceNumber, number);
    const COleDateTime now = Now();
    set->InsertValue(NDcm::tagContentDate, now);
    set->InsertValue(NDcm::tagContentTime, now);
}

CString ChooseCharacterSet(const NDcm::CSet& set) {
    if (Fits(set, set.GetCharsetInfo())) return set.GetCharsetInfo().ToString();
    return L"ISO_IR 192";
}

void SetSeriesInfo(NDcm::CSet* set, const CString& modality, const CGUID& seriesUID, int number) {
    set->InsertValue(NDcm::tagModality, modality);
    set->InsertValue(NDcm::tagSeriesInstanceUID, seriesUID);
    set->InsertValue(NDcm::tagSeriesNumber, number);
    const COleDateTime now = Now();
    set->InsertValue(NDcm::tagSeriesDate, now);
    set->InsertValue(NDcm::tagSeriesTime, now);
    set->InsertValue(NDcm::tagReferencedPerformedProcedureStepSequence, std::make_unique<NDcm::CSequence>());
}

} // namespace NData
