#include "svcbridge/database/querykeys.h"

#include "svcbridge/generated/dbmessages.h"
#include "tagstream/dictionary.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <cstdio>
#include <utility>

namespace NSvcBridge::NQueryKeys {

using NDcm::CSet;
using NDcm::CTag;

const wchar_t* const kNoLowerBound = L"99991231";
const wchar_t* const kNoUpperBound = L"00000000";

namespace {

constexpr CTag kLevel{0x0008, 0x0052};
// The number slots of the fixed-field request.
constexpr std::size_t kSeriesNumberOffset = 460;
constexpr std::size_t kInstanceNumberOffset = 536;
constexpr CTag kPatientName{0x0010, 0x0010};
constexpr CTag kPatientId{0x0010, 0x0020};
constexpr CTag kBirthDate{0x0010, 0x0030};
constexpr CTag kSex{0x0010, 0x0040};
constexpr CTag kStudyDate{0x0008, 0x0020};
constexpr CTag kStudyTime{0x0008, 0x0030};
constexpr CTag kAccession{0x0008, 0x0050};
constexpr CTag kStudyId{0x0020, 0x0010};
constexpr CTag kStudyUid{0x0020, 0x000D};
constexpr CTag kReferring{0x0008, 0x0090};
constexpr CTag kDescription{0x0008, 0x1030};
constexpr CTag kModalities{0x0008, 0x0061};
constexpr CTag kModality{0x0008, 0x0060};
constexpr CTag kSeriesNumber{0x0020, 0x0011};
constexpr CTag kSeriesUid{0x0020, 0x000E};
constexpr CTag kInstanceNumber{0x0020, 0x0013};
constexpr CTag kSopUid{0x0008, 0x0018};
constexpr CTag kStudySeries{0x0020, 0x1206};
constexpr CTag kStudyInstances{0x0020, 0x1208};
constexpr CTag kSeriesInstances{0x0020, 0x1209};
constexpr CTag kRows{0x0028, 0x0010};
constexpr CTag kColumns{0x0028, 0x0011};
constexpr CTag kFolder{0x3109, 0x1001};
constexpr CTag kSummary{0x3109, 0x1002};
constexpr CTag kLocked{0x3109, 0x1003};
constexpr CTag kOriginName{0x3109, 0x1008};
constexpr CTag kOriginText{0x3109, 0x1009};
constexpr CTag kReceiveDate{0x3109, 0x100A};
constexpr CTag kReceiveTime{0x3109, 0x100B};

CString Trimmed(CString text) {
    text.Trim();
    return text;
}

template <class Field>
void CopyIfPresent(const CSet& set, CTag tag, Field* field) {
    if (HasElement(set, tag)) *field = GetText(set, tag);
}

template <class Field>
void CopyNumberIfPresent(const CSet& set, CTag tag, Field* field) {
    // An empty key asks for the attribute: the slot stays blank, as for an absent one.
    int value = 0;
    if (!Trimmed(GetText(set, tag)).IsEmpty()) {
        set.GetValue(tag, &value);
        *field = value;
    }
}

unsigned NumberOf(const CSet& set, CTag tag) {
    unsigned value = 0;
    return set.GetValue(tag, &value) ? value : 0;
}

// An optional text field, filled and marked present whether or not the set has the element.
template <class Item, class Field>
void Optional(Item* item, int bit, Field* field, const CSet& set, CTag tag) {
    *field = GetText(set, tag);
    item->SetPresent(bit, true);
}

template <class Item, class Field>
void OptionalNumber(Item* item, int bit, Field* field, const CSet& set, CTag tag) {
    *field = NumberOf(set, tag);
    item->SetPresent(bit, true);
}

template <class Item, class Field>
void TextIfPresent(const Item& item, int bit, const Field& field, CSet* set, CTag tag) {
    if (item.IsPresent(bit)) PutText(set, tag, field.GetText());
}

} // namespace

bool HasElement(const CSet& set, CTag tag) { return set.FindValue(tag, &set) != nullptr; }

CString GetText(const CSet& set, CTag tag) {
    const NDcm::CValue* value = set.FindValue(tag, &set);
    return value ? value->GetUnformattedString() : CString();
}

void PutText(CSet* set, CTag tag, const CString& text) {
    NDcm::EVR vr = NDcm::GetVR(tag, true, nullptr);
    if (vr == NDcm::EVR_UN || vr == NDcm::EVR_NONE || vr == NDcm::EVR_SQ) vr = NDcm::EVR_LO;
    NDcm::CValue value(vr);
    value.Set(text);
    set->InsertValueImpl(tag, &value, set);
}

void SplitDateRange(const CString& key, CString* from, CString* to) {
    const CString text = Trimmed(key);
    const int dash = text.Find(L'-');
    if (dash < 0) {
        *from = text;
        int y = 0, m = 0, d = 0;
        const std::string narrow = text.ToUtf8();
        wchar_t rewritten[32] = {};
        if (std::sscanf(narrow.c_str(), "%4d%2d%2d", &y, &m, &d) == 3 && y >= 0 && y <= 9999 && m >= 0 && m <= 99 &&
            d >= 0 && d <= 99) {
            std::swprintf(rewritten, 32, L"%04d%02d%02d", y, m, d);
            *to = rewritten;
        } else {
            *to = CString();
        }
        return;
    }
    CString lower = text.Left(dash), upper = text.Mid(dash + 1);
    lower.TrimRight();
    upper.TrimLeft();
    *from = lower.IsEmpty() ? CString(kNoLowerBound) : lower;
    *to = upper.IsEmpty() ? CString(kNoUpperBound) : upper;
}

CString CombineDateRange(const CString& from, const CString& to) {
    const bool upper = to.Compare(kNoUpperBound) > 0;
    if (from.IsEmpty()) return upper ? to : CString();
    if (from == kNoLowerBound) return upper ? CString(L"-") + to : CString();
    if (to.IsEmpty()) return from;
    return upper ? from + L"-" + to : from + L"-";
}

void FillQuery01(const CSet& query, CDMOD_Query_01* request) {
    CopyIfPresent(query, kLevel, &request->m_level);
    CopyIfPresent(query, kPatientName, &request->m_patientName);
    CopyIfPresent(query, kPatientId, &request->m_patientId);
    CString from, to;
    if (const CString birth = GetText(query, kBirthDate); !birth.IsEmpty()) {
        SplitDateRange(birth, &from, &to);
        request->m_birthDateFrom = from;
        request->m_birthDateTo = to;
    }
    CopyIfPresent(query, kSex, &request->m_patientSex);
    if (const CString date = GetText(query, kStudyDate); !date.IsEmpty()) {
        SplitDateRange(date, &from, &to);
        request->m_studyDateFrom = from;
        request->m_studyDateTo = to;
    }
    CopyIfPresent(query, kStudyTime, &request->m_studyTime);
    CopyIfPresent(query, kAccession, &request->m_accessionNumber);
    CopyIfPresent(query, kStudyId, &request->m_studyId);
    CopyIfPresent(query, kStudyUid, &request->m_studyInstanceUid);
    CopyIfPresent(query, kReferring, &request->m_referringPhysician);
    CopyIfPresent(query, kDescription, &request->m_studyDescription);
    CopyIfPresent(query, kModalities, &request->m_modalities);
    CopyNumberIfPresent(query, kSeriesNumber, &request->m_seriesNumber);
    CopyIfPresent(query, kSeriesUid, &request->m_seriesInstanceUid);
    CopyNumberIfPresent(query, kInstanceNumber, &request->m_instanceNumber);
    CopyIfPresent(query, kSopUid, &request->m_sopInstanceUid);
}

void QuerySetFromQuery01(const CDMOD_Query_01& request, const OSTREL_ID* block, CSet* query) {
    // A blank number slot is an empty key, which the field itself reads as 0.
    const auto numberText = [&](const CD_OSTREL_NRS<12, int>& field, std::size_t offset) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(block) + offset;
        for (std::size_t i = 0; i < 12; ++i)
            if (bytes[i] != 0 && bytes[i] != ' ') return Trimmed(field.GetText());
        return CString();
    };
    const CString level = Trimmed(request.m_level.GetText());
    const bool patient = level == L"PATIENT", study = level == L"STUDY", series = level == L"SERIES";
    PutText(query, kLevel, request.m_level.GetText());
    PutText(query, kPatientId, request.m_patientId.GetText());
    PutText(query, kPatientName, request.m_patientName.GetText());
    PutText(query, kSex, request.m_patientSex.GetText());
    PutText(query, kBirthDate, CombineDateRange(request.m_birthDateFrom.GetText(), request.m_birthDateTo.GetText()));
    if (!patient) PutText(query, kStudyUid, request.m_studyInstanceUid.GetText());
    if (study) {
        PutText(query, kStudyTime, request.m_studyTime.GetText());
        PutText(query, kAccession, request.m_accessionNumber.GetText());
        PutText(query, kStudyId, request.m_studyId.GetText());
        PutText(query, kReferring, request.m_referringPhysician.GetText());
        PutText(query, kDescription, request.m_studyDescription.GetText());
        PutText(query, kStudyDate,
                CombineDateRange(request.m_studyDateFrom.GetText(), request.m_studyDateTo.GetText()));
        PutText(query, kModalities, request.m_modalities.GetText());
    }
    if (!patient && !study) PutText(query, kSeriesUid, request.m_seriesInstanceUid.GetText());
    if (series) {
        PutText(query, kSeriesNumber, numberText(request.m_seriesNumber, kSeriesNumberOffset));
        PutText(query, kModality, request.m_modalities.GetText());
    }
    if (!patient && !study && !series) {
        PutText(query, kInstanceNumber, numberText(request.m_instanceNumber, kInstanceNumberOffset));
        PutText(query, kSopUid, request.m_sopInstanceUid.GetText());
    }
}

void FillStudyItem(const CSet& r, CDSEQ_ResultStudy_02* item) {
    using S = CDSEQ_ResultStudy_02;
    item->m_studyFolder = GetText(r, kFolder);
    item->m_patientName = GetText(r, kPatientName);
    item->m_patientId = GetText(r, kPatientId);
    item->m_studyDate = GetText(r, kStudyDate);
    item->m_studyTime = GetText(r, kStudyTime);
    item->m_accessionNumber = GetText(r, kAccession);
    item->m_studyId = GetText(r, kStudyId);
    item->m_studyInstanceUid = GetText(r, kStudyUid);
    Optional(item, S::bitPatientBirthDate, &item->m_patientBirthDate, r, kBirthDate);
    Optional(item, S::bitPatientSex, &item->m_patientSex, r, kSex);
    Optional(item, S::bitReasonForStudy, &item->m_reasonForStudy, r, CTag(0x0032, 0x1030));
    Optional(item, S::bitSummaryStatus, &item->m_summaryStatus, r, kSummary);
    Optional(item, S::bitStudyStatusId, &item->m_studyStatusId, r, CTag(0x0032, 0x000A));
    Optional(item, S::bitOtherPatientIds, &item->m_otherPatientIds, r, CTag(0x0010, 0x1000));
    Optional(item, S::bitOriginName, &item->m_originName, r, kOriginName);
    Optional(item, S::bitOriginText, &item->m_originText, r, kOriginText);
    Optional(item, S::bitReferringPhysician, &item->m_referringPhysician, r, kReferring);
    Optional(item, S::bitStudyDescription, &item->m_studyDescription, r, kDescription);
    Optional(item, S::bitModalitiesInStudy, &item->m_modalitiesInStudy, r, kModalities);
    Optional(item, S::bitReceiveDate, &item->m_receiveDate, r, kReceiveDate);
    Optional(item, S::bitReceiveTime, &item->m_receiveTime, r, kReceiveTime);
    Optional(item, S::bitReadingPhysicians, &item->m_readingPhysicians, r, CTag(0x0008, 0x1060));
    Optional(item, S::bitPerformingPhysician, &item->m_performingPhysician, r, CTag(0x0008, 0x1050));
    Optional(item, S::bitProtocolName, &item->m_protocolName, r, CTag(0x0018, 0x1030));
    Optional(item, S::bitBodyPartExamined, &item->m_bodyPartExamined, r, CTag(0x0018, 0x0015));
    Optional(item, S::bitInstitutionName, &item->m_institutionName, r, CTag(0x0008, 0x0080));
    Optional(item, S::bitStationName, &item->m_stationName, r, CTag(0x0008, 0x1010));
    Optional(item, S::bitDepartmentName, &item->m_departmentName, r, CTag(0x0008, 0x1040));
    OptionalNumber(item, S::bitNumberOfSeries, &item->m_numberOfSeries, r, kStudySeries);
    OptionalNumber(item, S::bitNumberOfInstances, &item->m_numberOfInstances, r, kStudyInstances);
    OptionalNumber(item, S::bitRows, &item->m_rows, r, kRows);
    OptionalNumber(item, S::bitColumns, &item->m_columns, r, kColumns);
    if (HasElement(r, kLocked)) {
        item->m_locked = GetText(r, kLocked).IsEmpty() ? 0u : 1u;
        item->SetPresent(S::bitLocked, true);
    }
}

void FillSeriesItem(const CSet& r, CDSEQ_ResultSeries_01* item) {
    using S = CDSEQ_ResultSeries_01;
    item->m_modality = GetText(r, kModality);
    int number = 0;
    r.GetValue(kSeriesNumber, &number);
    item->m_seriesNumber = number;
    item->m_seriesInstanceUid = GetText(r, kSeriesUid);
    OptionalNumber(item, S::bitNumberOfInstances, &item->m_numberOfInstances, r, kSeriesInstances);
    OptionalNumber(item, S::bitRows, &item->m_rows, r, kRows);
    OptionalNumber(item, S::bitColumns, &item->m_columns, r, kColumns);
}

void FillImageItem(const CSet& r, CDSEQ_ResultImage_01* item) {
    using S = CDSEQ_ResultImage_01;
    int number = 0;
    r.GetValue(kInstanceNumber, &number);
    item->m_instanceNumber = number;
    item->m_sopInstanceUid = GetText(r, kSopUid);
    OptionalNumber(item, S::bitRows, &item->m_rows, r, kRows);
    OptionalNumber(item, S::bitColumns, &item->m_columns, r, kColumns);
}

namespace {

// The fields both generations share, in either direction; A and B name the
// two item classes, the bits their own.
template <class A, class B>
void CopyShared(const A& a, B* b) {
    b->m_patientId = a.m_patientId.GetText();
    b->m_studyFolder = a.m_studyFolder.GetText();
    b->m_studyDate = a.m_studyDate.GetText();
    b->m_accessionNumber = a.m_accessionNumber.GetText();
    b->m_studyId = a.m_studyId.GetText();
    b->m_studyInstanceUid = a.m_studyInstanceUid.GetText();
    const auto text = [&](int bitA, const auto& from, int bitB, auto* to) {
        if (!a.IsPresent(bitA)) return;
        *to = from.GetText();
        b->SetPresent(bitB, true);
    };
    const auto number = [&](int bitA, const auto& from, int bitB, auto* to) {
        if (!a.IsPresent(bitA)) return;
        *to = from.GetValue();
        b->SetPresent(bitB, true);
    };
    text(A::bitPatientBirthDate, a.m_patientBirthDate, B::bitPatientBirthDate, &b->m_patientBirthDate);
    text(A::bitPatientSex, a.m_patientSex, B::bitPatientSex, &b->m_patientSex);
    text(A::bitSummaryStatus, a.m_summaryStatus, B::bitSummaryStatus, &b->m_summaryStatus);
    text(A::bitOriginName, a.m_originName, B::bitOriginName, &b->m_originName);
    text(A::bitOriginText, a.m_originText, B::bitOriginText, &b->m_originText);
    text(A::bitReferringPhysician, a.m_referringPhysician, B::bitReferringPhysician, &b->m_referringPhysician);
    text(A::bitStudyDescription, a.m_studyDescription, B::bitStudyDescription, &b->m_studyDescription);
    text(A::bitModalitiesInStudy, a.m_modalitiesInStudy, B::bitModalitiesInStudy, &b->m_modalitiesInStudy);
    number(A::bitNumberOfSeries, a.m_numberOfSeries, B::bitNumberOfSeries, &b->m_numberOfSeries);
    number(A::bitNumberOfInstances, a.m_numberOfInstances, B::bitNumberOfInstances, &b->m_numberOfInstances);
    number(A::bitRows, a.m_rows, B::bitRows, &b->m_rows);
    number(A::bitColumns, a.m_columns, B::bitColumns, &b->m_columns);
}

template <class T>
void MoveItems(CD_OSTREL_SQ<T>* from, CD_OSTREL_SQ<T>* to) {
    static_cast<RGQ<T>&>(*to) = std::move(static_cast<RGQ<T>&>(*from));
    static_cast<RGQ<T>&>(*from) = RGQ<T>();
}

} // namespace

void MoveStudy02To01(CDSEQ_ResultStudy_02* from, CDSEQ_ResultStudy_01* to) {
    CopyShared(*from, to);
    MoveItems(&from->m_series, &to->m_series);
}

void MoveStudy01To02(CDSEQ_ResultStudy_01* from, CDSEQ_ResultStudy_02* to) {
    CopyShared(*from, to);
    MoveItems(&from->m_series, &to->m_series);
}

void AddStudyAttributes(const CDSEQ_ResultStudy_02& item, CSet* set) {
    using S = CDSEQ_ResultStudy_02;
    PutText(set, kFolder, item.m_studyFolder.GetText());
    PutText(set, kPatientName, item.m_patientName.GetText());
    PutText(set, kPatientId, item.m_patientId.GetText());
    PutText(set, kStudyDate, item.m_studyDate.GetText());
    PutText(set, kStudyTime, item.m_studyTime.GetText());
    PutText(set, kAccession, item.m_accessionNumber.GetText());
    PutText(set, kStudyId, item.m_studyId.GetText());
    PutText(set, kStudyUid, item.m_studyInstanceUid.GetText());
    TextIfPresent(item, S::bitPatientBirthDate, item.m_patientBirthDate, set, kBirthDate);
    TextIfPresent(item, S::bitPatientSex, item.m_patientSex, set, kSex);
    TextIfPresent(item, S::bitReasonForStudy, item.m_reasonForStudy, set, CTag(0x0032, 0x1030));
    PutText(set, kSummary, item.IsPresent(S::bitSummaryStatus) ? item.m_summaryStatus.GetText() : CString());
    if (item.IsPresent(S::bitLocked)) PutText(set, kLocked, item.m_locked.GetValue() == 1 ? CString(L"L") : CString());
    PutText(set, CTag(0x0032, 0x000A),
            item.IsPresent(S::bitStudyStatusId) ? item.m_studyStatusId.GetText() : CString());
    TextIfPresent(item, S::bitOtherPatientIds, item.m_otherPatientIds, set, CTag(0x0010, 0x1000));
    TextIfPresent(item, S::bitOriginName, item.m_originName, set, kOriginName);
    TextIfPresent(item, S::bitOriginText, item.m_originText, set, kOriginText);
    TextIfPresent(item, S::bitReferringPhysician, item.m_referringPhysician, set, kReferring);
    TextIfPresent(item, S::bitStudyDescription, item.m_studyDescription, set, kDescription);
    if (item.IsPresent(S::bitNumberOfSeries)) set->InsertValue(kStudySeries, int(item.m_numberOfSeries.GetValue()));
    if (item.IsPresent(S::bitNumberOfInstances) && !HasElement(*set, kStudyInstances))
        set->InsertValue(kStudyInstances, int(item.m_numberOfInstances.GetValue()));
    TextIfPresent(item, S::bitModalitiesInStudy, item.m_modalitiesInStudy, set, kModalities);
    if (item.IsPresent(S::bitRows) && !HasElement(*set, kRows)) set->InsertValue(kRows, item.m_rows.GetValue());
    if (item.IsPresent(S::bitColumns) && !HasElement(*set, kColumns))
        set->InsertValue(kColumns, item.m_columns.GetValue());
    TextIfPresent(item, S::bitReceiveDate, item.m_receiveDate, set, kReceiveDate);
    TextIfPresent(item, S::bitReceiveTime, item.m_receiveTime, set, kReceiveTime);
    TextIfPresent(item, S::bitReadingPhysicians, item.m_readingPhysicians, set, CTag(0x0008, 0x1060));
    TextIfPresent(item, S::bitPerformingPhysician, item.m_performingPhysician, set, CTag(0x0008, 0x1050));
    TextIfPresent(item, S::bitProtocolName, item.m_protocolName, set, CTag(0x0018, 0x1030));
    TextIfPresent(item, S::bitBodyPartExamined, item.m_bodyPartExamined, set, CTag(0x0018, 0x0015));
    TextIfPresent(item, S::bitInstitutionName, item.m_institutionName, set, CTag(0x0008, 0x0080));
    TextIfPresent(item, S::bitStationName, item.m_stationName, set, CTag(0x0008, 0x1010));
    TextIfPresent(item, S::bitDepartmentName, item.m_departmentName, set, CTag(0x0008, 0x1040));
}

void AddSeriesAttributes(const CDSEQ_ResultSeries_01& item, CSet* set) {
    using S = CDSEQ_ResultSeries_01;
    PutText(set, kModality, item.m_modality.GetText());
    PutText(set, kSeriesNumber, Trimmed(item.m_seriesNumber.GetText()));
    PutText(set, kSeriesUid, item.m_seriesInstanceUid.GetText());
    if (item.IsPresent(S::bitNumberOfInstances)) set->InsertValue(kStudyInstances, item.m_numberOfInstances.GetValue());
    if (item.IsPresent(S::bitRows) && !HasElement(*set, kRows)) set->InsertValue(kRows, item.m_rows.GetValue());
    if (item.IsPresent(S::bitColumns) && !HasElement(*set, kColumns))
        set->InsertValue(kColumns, item.m_columns.GetValue());
}

void AddImageAttributes(const CDSEQ_ResultImage_01& item, CSet* set) {
    using S = CDSEQ_ResultImage_01;
    PutText(set, kInstanceNumber, Trimmed(item.m_instanceNumber.GetText()));
    PutText(set, kSopUid, item.m_sopInstanceUid.GetText());
    if (item.IsPresent(S::bitRows)) set->InsertValue(kRows, item.m_rows.GetValue());
    if (item.IsPresent(S::bitColumns)) set->InsertValue(kColumns, item.m_columns.GetValue());
}

} // namespace NSvcBridge::NQueryKeys
