// The keys of a DICOMDIR record that its object does not give: a type 2
// key the object lacks is put in empty; a type 1 key it lacks or leaves
// empty is taken from related attributes of the object or invented, by
// the rules of DCMTK's dcmmkdir, so that DICOMDIRs of both agree:
// - Study Date and Time: the object's Series, Acquisition or Content Date
//   and Time, the first of them with a value; else the time of building.
// - Study ID, Series Number, Instance Number and Patient ID: a running
//   number of this DICOMDIR (series from 0, instances from 1, study IDs
//   and patient IDs as a prefix and six digits from 0).
// - Verification DateTime of a verified report: the latest one of its
//   Verifying Observer Sequence.
#include "tagstream/dicomdir.h"

#include "basecraft/datetime.h"
#include "tagstream/dicomdirimpl.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <algorithm>

namespace NDcm {

using namespace NDicomDir;

namespace {

constexpr CTag tagAcquisitionDate{0x0008, 0x0022};
constexpr CTag tagAcquisitionTime{0x0008, 0x0032};
constexpr CTag tagVerificationDateTime{0x0040, 0xA030};
constexpr CTag tagVerifyingObserverSequence{0x0040, 0xA073};
constexpr CTag tagVerificationFlag{0x0040, 0xA493};

bool HasValue(const CSet& set, CTag tag) {
    const CValue* value = set.FindValue(tag);
    if (!value || value->IsEmpty()) return false;
    return value->GetVR() == EVR_SQ || !set.GetString(tag).Trim().IsEmpty();
}

// The first of the tags that the object gives a value, else empty.
CString FirstOf(const CSet& source, std::initializer_list<CTag> tags) {
    for (const CTag tag : tags)
        if (HasValue(source, tag)) return source.GetString(tag).Trim();
    return CString();
}

// The latest Verification DateTime among the verifying observers.
CString LatestVerification(const CSet& source) {
    const CSequence* observers = source.GetSequence(tagVerifyingObserverSequence);
    CString latest;
    for (int i = 0; observers && i < observers->GetSize(); ++i) {
        const CString when = observers->GetAt(i).GetString(tagVerificationDateTime).Trim();
        if (when.Compare(latest) > 0) latest = when;
    }
    return latest;
}

} // namespace

CString CDicomDir::DeriveKey(CTag tag, const CSet& source) {
    SYSTEMTIME now;
    CGDateTime().ToSystemTime(&now);
    if (tag == tagStudyDate) {
        const CString date = FirstOf(source, {tagSeriesDate, tagAcquisitionDate, tagContentDate});
        return date.IsEmpty() ? FormatString(L"%04d%02d%02d", now.wYear, now.wMonth, now.wDay) : date;
    }
    if (tag == tagStudyTime) {
        const CString time = FirstOf(source, {tagSeriesTime, tagAcquisitionTime, tagContentTime});
        return time.IsEmpty() ? FormatString(L"%02d%02d%02d", now.wHour, now.wMinute, now.wSecond) : time;
    }
    if (tag == tagStudyID) return FormatString(L"LVSTUDY%06d", m_invented.studyIds++);
    if (tag == tagPatientID) return FormatString(L"LVPAT%06d", m_invented.patientIds++);
    if (tag == tagSeriesNumber) return FormatString(L"%d", m_invented.seriesNumbers++);
    if (tag == tagInstanceNumber) return FormatString(L"%d", ++m_invented.instanceNumbers);
    return CString();
}

void CDicomDir::CompleteKeys(const CDicomDirRecordType& type, const CSet& source, CSet* record) {
    for (const CTag tag : type.GetType2Tags())
        if (!record->FindValue(tag)) record->InsertEmptyValue(tag);
    for (const CTag tag : type.GetType1Tags()) {
        if (HasValue(*record, tag)) continue;
        const CString value = DeriveKey(tag, source);
        if (value.IsEmpty()) continue;
        LogIf(NGEventLog::Warning, 10466, [&] {
            return NGEventLog::CMessage(L"%1 record of %2: %3 missing in the object, using %4")
                   << type.GetType() << source.GetString(tagSOPInstanceUID) << tag.ToString() << value;
        });
        record->InsertValue(tag, value);
    }
    // Verification DateTime is required of a verified report only.
    const RG<CTag>& keys = type.GetRecordTags();
    if (std::find(keys.begin(), keys.end(), tagVerificationDateTime) == keys.end() ||
        HasValue(*record, tagVerificationDateTime) || source.GetString(tagVerificationFlag).Trim() != L"VERIFIED")
        return;
    const CString latest = LatestVerification(source);
    if (!latest.IsEmpty()) record->InsertValue(tagVerificationDateTime, latest);
}

} // namespace NDcm
