// Turns the stored keys of a list query into plain DICOM matching values
// just before the query runs: "%USERNAME%" and "%TODAY<offset>%" are
// expanded, and a time of day at the edge of a date range is kept as a
// filter that the results must pass locally (CDateTimeFilter).
#pragma once

#include "platform/cstring.h"
#include "tagstream/tag.h"

#include <vector>

namespace NDcm {
class CSet;
class CElement;
} // namespace NDcm

namespace NQueryPrep {

// The clock under "%TODAY": seconds since 1970-01-01 00:00 UTC. Tests pin
// it to a fixed day; null restores the system clock. Returns the one before.
using Clock = long long (*)();
Clock SetClock(Clock clock);

// Replaces every occurrence of placeholder (case-sensitive) in the text
// values of the set's top level; dates, times, numbers and sequences stay.
void ReplaceQueryVariable(NDcm::CSet* keys, const CString& placeholder, const CString& value);

// The local date (YYYYMMDD) of midnight today plus offset days, with
// "\HHMMSS" appended when withTime. False when the moment lies outside the
// years 1 to 9999 (or the offset is no number).
bool FormatOffsetDate(double offset, bool withTime, CString* out);

// Expands every "%TODAY<offset>%" of one date element in place. A fractional
// offset gives a time bound (YYYYMMDD\HHMMSS): the lower one when the
// expression stands before the range's "-", else the upper one. An
// expression without its closing "%", or with an offset outside the date
// range, logs warning 12723 and leaves the element as it was.
void ExpandTodayExpression(NDcm::CElement* element, CString* lower, CString* upper);

// What plain date matching cannot say about a query: the time bounds of its
// date keys, which each result must pass.
class CDateTimeFilter {
public:
    // Expands the "%TODAY" date keys of the set and blanks the time key
    // paired with each date key that received a bound.
    explicit CDateTimeFilter(NDcm::CSet* keys);

    // True when the result lies within every recorded bound.
    bool Match(const NDcm::CSet& result) const;
    // "date\time" of the result for a date key, or empty.
    static CString GetDateTime(const NDcm::CSet& result, NDcm::CTag dateTag);
    // The time key that belongs to a date key; the date key itself (with
    // error 12724) when the pair is unknown.
    static NDcm::CTag GetTimeTag(NDcm::CTag dateTag);

    int GetSize() const { return static_cast<int>(m_entries.size()); }

private:
    struct SEntry {
        NDcm::CTag date;
        CString lower;
        CString upper;
    };
    std::vector<SEntry> m_entries;
};

// Whether a data set satisfies a stored query, its variables expanded now.
bool MatchesQuery(const NDcm::CSet& query, const NDcm::CSet& set);

} // namespace NQueryPrep
