// Which candidate image context a series area or a viewport shows: those
// whose images meet every criterion qualify, and a time order picks one of
// them by date.
#include "layoutrules/hanginfo.h"

#include "basecraft/eventlog.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "pixelvane/imagecontext.h"
#include "platform/oledatetime.h"

#include <algorithm>

namespace {

bool ImageDateTime(const CDImage* image, COleDateTime* when) {
    return image && (image->GetDateTime(when) || image->GetAcquisitionDateTime(when));
}

// Per image: the image's own dates, then its series' and study's; per
// series: the series' and study's first, then the first image's.
bool CandidateDateTime(const CVImageContext* context, bool perSeries, COleDateTime* when) {
    const CDImage* image = context->GetImage();
    const CDSeries* series = image ? image->GetSeries() : nullptr;
    const CDStudy* study = series ? series->GetStudy() : nullptr;
    const bool seriesDates = (series && series->GetDateTime(when)) || (study && study->GetDateTime(when));
    if (!perSeries) return ImageDateTime(image, when) || seriesDates;
    if (seriesDates) return true;
    return series && series->GetImageCount() > 0 && ImageDateTime(series->GetImage(0), when);
}

struct CRanked {
    CVImageContext* context;
    double when;
};

// The index into n records sorted oldest first, -1 when there are too few.
int RankIndex(ETimeOrderValue order, int n) {
    if (order < MOST_RECENT || order > LEAST_RECENT) return -1;
    const int index = order <= FOURTH_MOST_RECENT ? n - 1 - order : LEAST_RECENT - order;
    return index >= 0 && index < n ? index : -1;
}

} // namespace

ECriteriaState CVHangInfo::SelectBestVC(const RG<CVImageContext*>& candidates, bool perSeries,
                                        CVImageContext** selected) const {
    *selected = nullptr;
    if (candidates.IsEmpty()) return NotSatisfied;
    if (!HangCriteriaSpecified()) return NoCriteria;

    std::vector<CVImageContext*> qualifying;
    for (CVImageContext* context : candidates) {
        // A context without an image meets no criterion.
        if (!context || !IsSatisfied(context->GetImage())) continue;
        if (perSeries && !qualifying.empty() && context->GetSeries() == qualifying.back()->GetSeries()) continue;
        qualifying.push_back(context);
    }
    if (qualifying.empty()) return NotSatisfied;
    if (m_timeOrder == TIME_ORDER_NONE) {
        *selected = qualifying.front();
        return Satisfied;
    }

    std::vector<CRanked> ranked;
    for (CVImageContext* context : qualifying) {
        COleDateTime when;
        if (!CandidateDateTime(context, perSeries, &when)) {
            NGEventLog::LogIf(
                NGEventLog::Error, 10696,
                NGEventLog::CMessage(L"Problem finding the date and time of the data. Time ordering is impossible."));
            return NotSatisfied;
        }
        ranked.push_back({context, when.m_dt});
    }
    // Equal dates keep list order: the earlier candidate counts as older.
    std::stable_sort(ranked.begin(), ranked.end(), [](const CRanked& a, const CRanked& b) { return a.when < b.when; });
    const int index = RankIndex(m_timeOrder, static_cast<int>(ranked.size()));
    if (index < 0) return NotSatisfied;
    *selected = ranked[static_cast<std::size_t>(index)].context;
    return Satisfied;
}

ECriteriaState CVHangSeriesInfo::SelectBestVCs(const RG<CVImageContext*>& candidates, RG<CVImageContext*>* selected,
                                               bool perSeries) const {
    CVImageContext* best = nullptr;
    const ECriteriaState state = SelectBestVC(candidates, perSeries, &best);
    if (state != Satisfied) return state;
    const CDSeries* series = best->GetSeries();
    for (CVImageContext* context : candidates)
        if (context && context->GetSeries() == series) selected->Add(context);
    return Satisfied;
}
