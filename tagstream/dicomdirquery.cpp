// A DICOMDIR searched like a query/retrieve source: the records of the
// identifier's level below the patient, study or series that its UIDs
// name, each matched with its chain of ancestors.
#include "tagstream/dicomdir.h"

#include "tagstream/dicomdirimpl.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/querymatcher.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <algorithm>

namespace NDcm {

using namespace NDicomDir;

namespace {

// The record, after its ancestors from the outermost down; records of no
// level (the root, unknown records) match without looking.
bool MatchChain(CQueryMatcher* matcher, const CDicomDir::CNode* node) {
    // The parent links run upwards, so the chain is gathered from the record to the root and then
    // walked backwards: for an image the order is root, patient, study, series, image. The first
    // record that fails ends the walk, and those below it are not matched.
    std::vector<const CDicomDir::CNode*> chain;
    for (; node; node = node->GetParent()) chain.push_back(node);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if ((*it)->GetRecordType().GetLevel() != QueryLevelNone && !matcher->PartialMatch((*it)->GetSet()))
            return false;
    return true;
}

bool Contains(const RG<CGUID>& uids, const CGUID& uid) {
    return std::find(uids.begin(), uids.end(), uid) != uids.end();
}

} // namespace

bool CDicomDir::Query(std::vector<std::unique_ptr<CSet>>* results, const CSet& keys) const {
    // Emptied before any check, so that a refused query also leaves no results of an earlier one.
    results->clear();
    const CString levelText = keys.GetString(tagQueryRetrieveLevel);
    EQueryLevel level = QueryLevelNone;
    if (levelText == L"PATIENT")
        level = QueryLevelPatient;
    else if (levelText == L"STUDY")
        level = QueryLevelStudy;
    else if (levelText == L"SERIES")
        level = QueryLevelSeries;
    else if (levelText == L"IMAGE")
        level = QueryLevelImage;
    // A missing level and an unknown one both leave QueryLevelNone; testing the text first gives
    // each its own message.
    if (levelText.IsEmpty()) {
        LogIf(NGEventLog::Error, 10446, [] { return NGEventLog::CMessage(L"no query level: illegal query"); });
        return false;
    }
    if (level == QueryLevelNone) {
        LogIf(NGEventLog::Error, 10445,
              [&] { return NGEventLog::CMessage(L"%1: query level invalid: illegal query") << levelText; });
        return false;
    }

    const CGUID study = keys.GetUID(tagStudyInstanceUID);
    const CGUID series = keys.GetUID(tagSeriesInstanceUID);
    CTag uidTag;
    // Stays null when the directory has no root, and becomes null below when the named study or
    // series is not found. Neither is an error: the query then succeeds with no results.
    const CNode* start = m_root.get();
    if (level == QueryLevelStudy) {
        uidTag = tagStudyInstanceUID;
    } else if (level == QueryLevelSeries) {
        if (!study.IsValid()) {
            LogIf(NGEventLog::Error, 13221,
                  [] { return NGEventLog::CMessage(L"missing Study UID in SERIES-level query"); });
            return false;
        }
        uidTag = tagSeriesInstanceUID;
        start = FindStudyNode(study);
    } else if (level == QueryLevelImage) {
        if (!study.IsValid() || !series.IsValid()) {
            // With both UIDs missing, the study is the one reported.
            const bool noStudy = !study.IsValid();
            LogIf(NGEventLog::Error, noStudy ? 13222 : 13223, [&] {
                return NGEventLog::CMessage(noStudy ? L"missing Study UID in IMAGE-level query"
                                                    : L"missing Series UID in IMAGE-level query");
            });
            return false;
        }
        uidTag = tagSOPInstanceUID;
        start = FindSeriesNode(study, series);
    }
    // The UID key of the level may hold several values, and a record with one of them is enough.
    // Empty values are dropped, so an empty key selects by record type instead, as does PATIENT
    // level, which sets no uidTag.
    RG<CGUID> uids;
    if (!uidTag.IsUndefined()) {
        RG<CString> texts;
        keys.GetValue(uidTag, &texts);
        for (const CString& text : texts)
            if (!text.IsEmpty()) uids.Add(CGUID(text));
    }

    std::vector<const CNode*> candidates;
    if (start) {
        const CDicomDirRecordType* unknown = &CDicomDirRecordType::GetInstanceUnknown();
        // Given UIDs decide alone, without a look at the record type. Otherwise the type must be
        // the one passed, or with null anything but UNKNOWN. Types are compared by address.
        auto take = [&](const CNode* parent, const CDicomDirRecordType* type) {
            for (int i = 0; i < parent->GetChildCount(); ++i) {
                const CNode* child = parent->GetChild(i);
                if (!uids.IsEmpty() ? Contains(uids, child->GetInstanceUID())
                                    : (type ? &child->GetRecordType() == type : &child->GetRecordType() != unknown))
                    candidates.push_back(child);
            }
        };
        // Studies lie two levels below the root, so each patient record is searched in turn. A
        // study UID filed under two patients gives two candidates.
        if (level == QueryLevelStudy) {
            const CDicomDirRecordType* patient = &CDicomDirRecordType::GetInstancePatient();
            for (int i = 0; i < start->GetChildCount(); ++i)
                if (&start->GetChild(i)->GetRecordType() == patient)
                    take(start->GetChild(i), &CDicomDirRecordType::GetInstanceStudy());
        } else {
            take(start, level == QueryLevelSeries ? &CDicomDirRecordType::GetInstanceSeries() : nullptr);
        }
    }
    for (const CNode* candidate : candidates) {
        // Each candidate gets a matcher of its own, as the result is released from it at the end.
        CQueryMatcher matcher(keys);
        if (!MatchChain(&matcher, candidate)) continue;
        matcher.CompleteResult(candidate, m_dirRoot);
        results->push_back(matcher.ReleaseResult());
    }
    return true;
}

} // namespace NDcm
