// The counts and summaries that a study computes from its contents.
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/otheriod.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "tagstream/tags.h"

#include <algorithm>
#include <functional>
#include <set>

namespace {

// Every non-image object of a study, list after list.
void ForEachNonImage(const CDNonImageList<CDPresentationState>& states,
                     const CDNonImageList<CDStructuredReport>& reports, const CDNonImageList<CDKeyNote>& notes,
                     const CDNonImageList<CDOtherIOD>& others, const std::function<void(const CDNonImageIOD&)>& visit) {
    for (const auto& object : states) visit(*object);
    for (const auto& object : reports) visit(*object);
    for (const auto& object : notes) visit(*object);
    for (const auto& object : others) visit(*object);
}

// A sorted group of modalities without duplicates, by code points.
using CModalities = std::set<std::wstring>;

// Empty modalities are left out, so the joined text gets no empty component.
void AddModality(CModalities* group, const CString& modality) {
    if (!modality.IsEmpty()) group->insert(modality.Str());
}

} // namespace

int CDStudy::GetImageCount() const {
    int count = 0;
    for (const auto& series : m_children) count += series->GetImageCount();
    return count;
}

// Counts images and the four non-image lists. Entries of m_results are not included.
int CDStudy::GetDicomInstanceCount() const {
    return GetImageCount() + m_states.GetCount() + m_reports.GetCount() + m_notes.GetCount() + m_others.GetCount();
}

// Non-image objects are not held by the series in m_children, so their series are found through
// the UID they carry. The set merges equal ones: series A and B, a report in B and a note in C
// give 3.
int CDStudy::GetDicomSeriesCount() const {
    std::set<std::wstring> uids;
    for (const auto& series : m_children) uids.insert(series->GetInstanceUID().ToString().Str());
    ForEachNonImage(m_states, m_reports, m_notes, m_others, [&uids](const CDNonImageIOD& object) {
        uids.insert(object.GetUID(NDcm::tagSeriesInstanceUID).ToString().Str());
    });
    return static_cast<int>(uids.size());
}

// One more than the highest number in use; gaps are not filled. Series 1 and 4 with a report
// numbered 7 give 8, and a study without numbers gives 1. Nothing is reserved, so two calls
// without an addition between them return the same number.
int CDStudy::GetNewSeriesNumber() const {
    int highest = 0;
    for (const auto& series : m_children) {
        int number = 0;
        if (series->GetSeriesNumber(&number)) highest = std::max(highest, number);
    }
    ForEachNonImage(m_states, m_reports, m_notes, m_others, [&highest](const CDNonImageIOD& object) {
        int number = 0;
        if (object.GetValue(NDcm::tagSeriesNumber, &number)) highest = std::max(highest, number);
    });
    return highest + 1;
}

// Duplicates are removed within a group only, and each group is sorted. Series CT, MR and SC with
// objects SR, PR and KO give CT\MR\SC\SR\KO\PR. A modality found in two groups appears twice.
CString CDStudy::GetStudyModality() const {
    // Acquired series first, then what the workstation and reports made,
    // then everything else.
    CModalities acquired;
    CModalities captured;
    CModalities others;
    for (const auto& series : m_children) {
        const CString modality = series->GetModality();
        AddModality(modality == L"SC" ? &captured : &acquired, modality);
    }
    ForEachNonImage(m_states, m_reports, m_notes, m_others, [&](const CDNonImageIOD& object) {
        const CString modality = object.GetModality();
        AddModality(modality == L"SR" ? &captured : &others, modality);
    });
    CString joined;
    for (const CModalities* group : {&acquired, &captured, &others}) {
        for (const std::wstring& modality : *group) {
            // The backslash is the DICOM separator between values, so it goes only between
            // entries.
            if (!joined.IsEmpty()) joined += L'\\';
            joined += CString(modality);
        }
    }
    return joined;
}
