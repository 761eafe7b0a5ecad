#include "tagstream/querymatcher.h"

#include "basecraft/fileutils.h"
#include "platform/oledatetime.h"
#include "tagstream/dicomdirimpl.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/sequence.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

#include <algorithm>
#include <vector>

namespace NDcm {

using namespace NDicomDir;

namespace {

// The text rule: equal without regard to case, or, with "*" as the first
// and/or last character of the key, beginning with, ending with or holding
// the rest of the key. A "*" elsewhere and "?" are ordinary characters.
bool MatchText(CString data, CString key) {
    data.MakeLower();
    key.MakeLower();
    const std::wstring& d = data.Str();
    const std::wstring& k = key.Str();
    const bool leading = !k.empty() && k.front() == L'*';
    const bool trailing = !k.empty() && k.back() == L'*';
    if (leading && trailing) {
        if (k.size() == 1) return true;
        return d.find(std::wstring_view(k).substr(1, k.size() - 2)) != std::wstring::npos;
    }
    if (trailing) return d.starts_with(std::wstring_view(k).substr(0, k.size() - 1));
    if (leading) return d.ends_with(std::wstring_view(k).substr(1));
    return d == k;
}

template <class T>
bool AnyEqual(const CValue& data, const CValue& key) {
    RG<T> keys, values;
    key.Get(&keys);
    if (keys.IsEmpty()) return true;
    data.Get(&values);
    for (const T& k : keys)
        if (std::find(values.begin(), values.end(), k) != values.end()) return true;
    return false;
}

bool AnyText(const CValue& data, const CValue& key) {
    RG<CString> keys, values;
    key.Get(&keys);
    if (keys.IsEmpty()) return true;
    data.Get(&values);
    for (const CString& k : keys)
        for (const CString& v : values)
            if (MatchText(v, k)) return true;
    return false;
}

// The folder of a series as a File ID: that of its first object's file,
// empty (the file set's own folder) without one. False when that File ID
// is not valid.
bool SeriesFolder(const CDicomDir::CNode& series, CString* folderId) {
    folderId->Empty();
    if (series.GetChildCount() == 0) return true;
    const CString fileId = series.GetChild(0)->GetSet().GetString(tagReferencedFileID);
    if (fileId.IsEmpty()) return true;
    if (!IsValidFileID(fileId)) return false;
    *folderId = GetFileIDFolder(fileId);
    return true;
}

bool IsValid(const COleDateTime& t) { return t.GetStatus() == COleDateTime::valid; }
bool IsNull(const COleDateTime& t) { return t.GetStatus() == COleDateTime::null; }

// The range rule: a single value matches itself, "a-b" the values from a
// to b, an empty side leaving that end open.
bool MatchRange(const CValue& data, const CValue& key) {
    COleDateTime lower, upper;
    if (!key.GetDateTimeRange(&lower, &upper)) {
        LogIf(NGEventLog::Warning, 10486, [&] {
            return NGEventLog::CMessage(L"%1: illegal query value - ignoring") << key.GetUnformattedString();
        });
        return false;
    }
    const CString text = key.GetUnformattedString();
    const int dash = text.Find(L'-');
    if (dash >= 0) {
        if (CString(text.Left(dash)).Trim().IsEmpty()) lower.SetStatus(COleDateTime::null);
        if (CString(text.Mid(dash + 1)).Trim().IsEmpty()) upper.SetStatus(COleDateTime::null);
    }
    COleDateTime value;
    value.SetStatus(COleDateTime::invalid);
    if (!data.Get(&value) || !IsValid(value)) return false;
    if (IsValid(lower) && IsValid(upper)) return lower.m_dt <= value.m_dt && value.m_dt <= upper.m_dt;
    if (IsValid(lower) && IsNull(upper)) return lower.m_dt <= value.m_dt;
    if (IsNull(lower) && IsValid(upper)) return value.m_dt <= upper.m_dt;
    if (IsValid(lower) && upper.GetStatus() == COleDateTime::invalid) return value == lower;
    return false;
}

// The value of a key in a record: the record's own, or, for the object's
// SOP Instance and SOP Class UIDs, which a record of an object in a file
// holds only as the UIDs it references in that file, those. Null when
// the record has neither.
const CValue* RecordValue(const CSet& record, CTag tag, const CSet* keys) {
    if (const CValue* value = record.FindValue(tag, keys)) return value;
    if (tag == tagSOPInstanceUID) return record.FindValue(tagReferencedSOPInstanceUIDInFile, keys);
    if (tag == tagSOPClassUID) return record.FindValue(tagReferencedSOPClassUIDInFile, keys);
    return nullptr;
}

} // namespace

CQueryMatcher::CQueryMatcher(const CSet& keys) : m_result(std::make_unique<CSet>()) { m_keys.Copy(keys); }

CQueryMatcher::~CQueryMatcher() = default;

std::unique_ptr<CSet> CQueryMatcher::ReleaseResult() { return std::move(m_result); }

bool CQueryMatcher::PartialMatch(const CSet& data) {
    if (!m_result) m_result = std::make_unique<CSet>();
    bool matched = true;
    std::vector<CTag> done;
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
        const CTag tag = it->GetTag();
        if (tag.IsSkipTag() || tag == tagQueryRetrieveLevel) continue;
        const CValue* value = RecordValue(data, tag, &m_keys);
        if (!value) continue;
        CValue result;
        if (!MatchValue(&result, *value, it->GetValue())) {
            matched = false;
            break;
        }
        m_result->InsertValueImpl(tag, &result, &m_keys);
        done.push_back(tag);
    }
    for (CTag tag : done) m_keys.RemoveValue(tag, &m_keys);
    return matched;
}

bool CQueryMatcher::MatchValue(CValue* result, const CValue& data, const CValue& key) const {
    if (key.GetVR() == EVR_SQ && !key.IsEmpty()) return MatchValueSQ(result, data, key);
    if (!key.IsEmpty() && !MatchValueNonSQ(data, key)) return false;
    *result = data;
    return true;
}

bool CQueryMatcher::MatchValueNonSQ(const CValue& data, const CValue& key) const {
    if (CValue::IsSingleValueVR(data.GetVR()))
        return MatchText(data.GetUnformattedString(), key.GetUnformattedString());
    switch (key.GetType()) {
    case CValue::typeInt: return AnyEqual<long long>(data, key);
    case CValue::typeUInt: return AnyEqual<unsigned long long>(data, key);
    case CValue::typeDouble: return AnyEqual<double>(data, key);
    case CValue::typeTag: return AnyEqual<CTag>(data, key);
    case CValue::typeString: return AnyText(data, key);
    case CValue::typeDateTime: return MatchRange(data, key);
    default: return false;
    }
}

bool CQueryMatcher::MatchValueSQ(CValue* result, const CValue& data, const CValue& key) const {
    const CSequence* items = data.GetSequence();
    const CSequence* keyItems = key.GetSequence();
    // Data of another kind than the key (a damaged record) matches nothing.
    if (!items || !keyItems) return false;
    auto matched = std::make_unique<CSequence>();
    const CSet none;
    for (int k = 0; k < keyItems->GetSize(); ++k) {
        if (items->GetSize() == 0) MatchSQSet(matched.get(), none, keyItems->GetAt(k));
        for (int d = 0; d < items->GetSize(); ++d) MatchSQSet(matched.get(), items->GetAt(d), keyItems->GetAt(k));
    }
    const bool any = matched->GetSize() > 0;
    CValue value(EVR_SQ);
    value.Set(std::move(matched));
    result->SwapContent(&value);
    return any;
}

void CQueryMatcher::MatchSQSet(CSequence* result, const CSet& data, const CSet& key) const {
    CQueryMatcher matcher(key);
    if (matcher.PartialMatch(data)) result->InsertSet(result->GetSize(), matcher.ReleaseResult());
}

void CQueryMatcher::CompleteResult(const CDicomDir::CNode* node, const CString& dirRoot) {
    if (!m_result) m_result = std::make_unique<CSet>();
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
        const CTag tag = it->GetTag();
        if (!tag.IsSkipTag() && tag != tagQueryRetrieveLevel) m_result->InsertEmptyValue(tag, &m_keys);
    }
    const EQueryLevel level = node->GetRecordType().GetLevel();
    if ((level == QueryLevelSeries || level == QueryLevelImage) &&
        m_result->FindValue(tagNumberOfSeriesRelatedInstances))
        m_result->InsertValue(tagNumberOfSeriesRelatedInstances, node->GetChildCount());

    if (level == QueryLevelStudy || level == QueryLevelSeries || level == QueryLevelImage) {
        // Folders and files are reported only for File IDs that are valid
        // and lead to places inside the file set.
        const CString folder = NGFileUtils::GetNormalizedPath(dirRoot) + L"/";
        auto report = [&](CTag tag, bool valid, const CString& fileId) {
            if (!valid || !m_result->FindValue(tag)) return;
            CString path = folder;
            if (fileId.IsEmpty() || ResolveFileID(dirRoot, fileId, &path)) m_result->InsertValue(tag, path);
        };
        CString fileId;
        if (level == QueryLevelSeries) {
            const bool valid = SeriesFolder(*node, &fileId);
            report(tagSeriesFolder, valid, fileId);
        } else if (level == QueryLevelImage) {
            fileId = node->GetSet().GetString(tagReferencedFileID);
            report(tagFileLocation, !fileId.IsEmpty(), fileId);
            const bool valid = node->GetParent() && SeriesFolder(*node->GetParent(), &fileId);
            report(tagSeriesFolder, valid, fileId);
        }
        report(tagStudyFolder, true, CString());
    }
    if (!m_result->FindValue(tagSpecificCharacterSet)) {
        const CString charset = node->GetSet().GetString(tagSpecificCharacterSet);
        if (!charset.IsEmpty()) m_result->InsertValue(tagSpecificCharacterSet, charset);
    }
    m_result->InsertValue(tagQueryRetrieveLevel, m_keys.GetString(tagQueryRetrieveLevel));
}

} // namespace NDcm
