#include "orderlink/risnotify.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "modelcore/dicomiod.h"
#include "modelcore/study.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/risitems.h"

#include <cwchar>

using NGEventLog::CMessage;
using NGEventLog::LogIf;

namespace {

constexpr NDcm::CTag kComment(0x3109, 0x1028);

constexpr const wchar_t* kKindNames[RIS_NOTIFICATION_COUNT] = {
    L"NIL",
    L"TELERADIOLOGY_SUBMIT",
    L"TELERADIOLOGY_SEND_SUCCESS",
    L"TELERADIOLOGY_SEND_FAILED",
    L"TELERADIOLOGY_RECEIVED",
    L"STORAGE_COMMIT_SUCCESS",
    L"STORAGE_COMMIT_FAILED",
    L"PRINT_SUBMIT",
    L"PRINT_SUCCESS",
    L"PRINT_FAILED",
    L"QC_MATCH_SUCCESS",
    L"QC_MATCH_FAILED",
    L"QC_SUCCESS",
    L"QC_FAILED",
    L"ROUTE_WORKLIST",
    L"VIEWING_STARTED",
    L"VIEWING_CANCELED",
    L"VIEWING_SUSPENDED",
    L"VIEWING_DICTATED",
    L"VIEWING_REVIEWED",
    L"VIEWING_VERIFIED",
    L"QC_IMAGE_DELETE",
    L"QC_IMAGE_ROTATE",
    L"KEY_IMAGES",
    L"UPDATE_STUDY",
    L"STUDY_STATUS_CHANGED",
    L"MAKE_STAT_STUDY",
    L"MAKE_KEY_STUDY",
    L"PRINT_PRINTING",
    L"PRINT_SUSPENDED",
    L"QC_IMAGE_CHANGED",
    L"QC_MANUALMATCH_SUCCESS",
    L"STUDY_DELETED",
    L"AUDIT_LOG",
    L"STORAGE_COMMIT_REQUESTED",
};

// The tags of a configured list: each entry a hexadecimal number, group
// and element together. An entry that is no number names no tag: it is
// skipped with a warning rather than read as tag 0.
RG<NDcm::CTag> ReadTags(const CGKey& key, const wchar_t* name, bool* found) {
    RG<CString> entries;
    RG<NDcm::CTag> tags;
    *found = key.GetTagRGCString(&entries, name, true);
    for (const CString& entry : entries) {
        const wchar_t* text = entry.GetString();
        wchar_t* end = nullptr;
        const unsigned long value = std::wcstoul(text, &end, 16);
        if (end == text) {
            LogIf(NGEventLog::Warning, 10789, [&] {
                return CMessage(L"Notification tag list %1: entry \"%2\" is not a hexadecimal tag, skipped")
                       << name << entry;
            });
            continue;
        }
        tags.Add(NDcm::CTag(static_cast<unsigned int>(value & 0xFFFFFFFFul)));
    }
    return tags;
}

} // namespace

CRRisNotify::CRRisNotify(const CDDicomIOD* object, ref_ptr<IRisWorkListItem> workListItem, ERisNotification kind,
                         CString comment)
    : m_object(object), m_workListItem(std::move(workListItem)), m_kind(kind), m_comment(std::move(comment)) {}

CRRisNotify::CRRisNotify(const CDStudy& study, ref_ptr<IRisWorkListItem> workListItem, ERisNotification kind,
                         CString comment)
    : CRRisNotify(study.GetFirstIOD(), std::move(workListItem), kind, std::move(comment)) {}

CRRisNotify::CRRisNotify(const NDcm::CSet& set, ERisNotification kind, const CDDicomIOD* object,
                         ref_ptr<IRisWorkListItem> workListItem)
    : m_object(object), m_workListItem(std::move(workListItem)), m_kind(kind) {
    m_set.Copy(set);
}

CRRisNotify::~CRRisNotify() = default;

CString CRRisNotify::KindName(ERisNotification kind) {
    const int k = static_cast<int>(kind);
    return k >= 0 && k < RIS_NOTIFICATION_COUNT ? CString(kKindNames[k]) : CString();
}

bool CRRisNotify::Notify() {
    LogIf(NGEventLog::Information, 10801, [&] { return CMessage(L"Notifying: %1") << KindName(m_kind); });
    if (m_object || m_workListItem) GetNotificationSet();
    return RIS_SUCCEEDED(NRRisFacade::Access()->Notification(m_kind, m_set));
}

void CRRisNotify::GetNotificationSet() {
    if (!m_comment.IsEmpty()) m_set.InsertValue(kComment, m_comment);
    CGKey key;
    if (!key.OpenVestral(L"HIS_RIS\\Functionality\\Notification\\" + KindName(m_kind), false, false)) return;
    GetSets(key);
}

void CRRisNotify::GetSets(const CGKey& key) {
    bool found = false;
    const RG<NDcm::CTag> worklistTags = ReadTags(key, L"WorkListItemTags", &found);
    if (found) {
        LogIf(NGEventLog::Information, 10802,
              [] { return CMessage(L"Getting Worklist item tags to add to notification successful"); });
        if (AppendWorklistSet(worklistTags))
            LogIf(NGEventLog::Information, 10804,
                  [] { return CMessage(L"Appending Worklist item tags to add to notification successful"); });
        else
            LogIf(NGEventLog::Warning, 10803, [] { return CMessage(L"No Worklist item tags appended to notification"); });
    }
    const RG<NDcm::CTag> studyTags = ReadTags(key, L"StudyTags", &found);
    if (found) {
        LogIf(NGEventLog::Information, 10805,
              [] { return CMessage(L"Getting Study item tags to add to notification successful"); });
        if (AppendStudySet(studyTags))
            LogIf(NGEventLog::Information, 10807,
                  [] { return CMessage(L"Appending Study item tags to add to notification successful"); });
        else
            LogIf(NGEventLog::Warning, 10806, [] { return CMessage(L"No Study tags appended to notification"); });
    }
}

bool CRRisNotify::AppendWorklistSet(const RG<NDcm::CTag>& tags) {
    if (!m_workListItem) return false;
    const NDcm::CSet& source = std::as_const(*m_workListItem).GetDcmSet();
    for (const NDcm::CTag tag : tags) {
        if (m_set.FindTag(tag) != m_set.end()) continue;
        if (const NDcm::CValue* value = source.FindValue(tag))
            m_set.InsertValueFromSet(tag, *value, &source);
        else
            m_set.InsertEmptyValue(tag);
    }
    return true;
}

bool CRRisNotify::AppendStudySet(const RG<NDcm::CTag>& tags) {
    if (!m_object) return false;
    for (const NDcm::CTag tag : tags) {
        if (m_set.FindTag(tag) != m_set.end()) continue;
        if (const NDcm::CValue* value = m_object->FindValue(tag)) m_set.InsertValueFromSet(tag, *value, nullptr);
    }
    return true;
}
