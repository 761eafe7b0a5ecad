#include "tasklane/lists/querypreparation.h"

#include "basecraft/eventlog.h"
#include "basecraft/userinfo.h"
#include "platform/wintime.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/element.h"
#include "tagstream/querymatcher.h"
#include "tagstream/set.h"
#include "tagstream/validator.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cwctype>

using NGEventLog::CMessage;
using NGEventLog::LogIf;

namespace NQueryPrep {

namespace {

long long SystemNow() { return static_cast<long long>(std::time(nullptr)); }

std::atomic<Clock> g_clock{nullptr};

long long Now() {
    const Clock clock = g_clock.load(std::memory_order_acquire);
    return clock ? clock() : SystemNow();
}

constexpr wchar_t kToday[] = L"%TODAY";
constexpr int kTodayLength = 6;

// The first number of the text, read the way a stream extraction of a
// double reads it: blanks skipped, a sign, digits with a point, an exponent
// only when digits follow it. Text that does not begin with a number is 0.
double ReadOffset(const CString& text) {
    const std::wstring& s = text.Str();
    std::size_t i = 0;
    while (i < s.size() && std::iswspace(s[i])) ++i;
    std::string number;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) number += static_cast<char>(s[i++]);
    bool digits = false;
    while (i < s.size() && std::iswdigit(s[i])) {
        number += static_cast<char>(s[i++]);
        digits = true;
    }
    if (i < s.size() && s[i] == L'.') {
        number += '.';
        ++i;
        while (i < s.size() && std::iswdigit(s[i])) {
            number += static_cast<char>(s[i++]);
            digits = true;
        }
    }
    if (!digits) return 0.0;
    if (i < s.size() && (s[i] == L'e' || s[i] == L'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == L'+' || s[j] == L'-')) exponent += static_cast<char>(s[j++]);
        bool expDigits = false;
        while (j < s.size() && std::iswdigit(s[j])) {
            exponent += static_cast<char>(s[j++]);
            expDigits = true;
        }
        if (expDigits) number += exponent;
    }
    return std::strtod(number.c_str(), nullptr);
}

bool HasFraction(double offset) { return offset - std::trunc(offset) != 0.0; }

void LogMalformed(const CString& text) {
    LogIf(NGEventLog::Warning, 12723, [&] { return CMessage(L"Incorrect datum format in query%1") << text; });
}

// The date/time pairs of the query keys whose time of day the filter checks.
struct SPair {
    unsigned int date;
    unsigned int time;
};
constexpr SPair kPairs[] = {
    {0x00080020, 0x00080030}, {0x00100030, 0x00100032}, {0x00320032, 0x00320033}, {0x00320034, 0x00320035},
    {0x00321000, 0x00321001}, {0x00321010, 0x00321011}, {0x00321040, 0x00321041}, {0x00321050, 0x00321051},
};

bool IsDateElement(const NDcm::CElement& element) { return element.GetVR() == NDcm::EVR_DA; }

} // namespace

Clock SetClock(Clock clock) { return g_clock.exchange(clock, std::memory_order_acq_rel); }

void ReplaceQueryVariable(NDcm::CSet* keys, const CString& placeholder, const CString& value) {
    if (!keys || placeholder.IsEmpty()) return;
    for (NDcm::CElement& element : *keys) {
        NDcm::CValue& v = element.GetValue();
        if (v.GetType() != NDcm::CValue::typeString) continue;
        CString text = v.GetUnformattedString();
        if (text.Find(placeholder.GetString()) < 0) continue;
        text.Replace(placeholder.GetString(), value.GetString());
        v.Set(text);
    }
}

bool FormatOffsetDate(double offset, bool withTime, CString* out) {
    // Beyond about 3.6 million days no date of years 1 to 9999 remains.
    if (!std::isfinite(offset) || std::fabs(offset) > 4.0e6) return false;
    SYSTEMTIME local;
    if (!NPlat::UnixSecondsToLocalTime(Now(), &local)) return false;
    // Wall-clock arithmetic on the local calendar: -0.25 from midnight is
    // 18:00 of the day before, whatever daylight saving does in between.
    const long long midnight = NPlat::DaysFromCivil(local.wYear, local.wMonth, local.wDay) * 86400LL;
    const long long moment = midnight + std::llround(offset * 86400.0);
    long long days = moment / 86400;
    long long seconds = moment % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    int year = 0;
    unsigned month = 0, day = 0;
    NPlat::CivilFromDays(days, &year, &month, &day);
    if (year < 1 || year > 9999) return false;
    CString text;
    text.Format(L"%04d%02d%02d", year, static_cast<int>(month), static_cast<int>(day));
    if (withTime) {
        text.AppendFormat(L"\\%02d%02d%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                          static_cast<int>(seconds % 60));
    }
    *out = text;
    return true;
}

void ExpandTodayExpression(NDcm::CElement* element, CString* lower, CString* upper) {
    CString work = element->GetValue().GetUnformattedString();
    for (;;) {
        const int start = work.Find(kToday);
        if (start < 0) {
            element->GetValue().Set(work);
            return;
        }
        const int close = work.Find(L'%', start + kTodayLength);
        if (close < 0) {
            LogMalformed(work);
            return;
        }
        const double offset = ReadOffset(work.Mid(start + kTodayLength, close - start - kTodayLength));
        CString date;
        CString bound;
        const bool fraction = std::isfinite(offset) && HasFraction(offset);
        if (!FormatOffsetDate(offset, false, &date) || (fraction && !FormatOffsetDate(offset, true, &bound))) {
            // A day no date can name is as malformed as a missing "%".
            LogMalformed(work);
            return;
        }
        work = work.Left(start) + date + work.Mid(close + 1);
        if (fraction) {
            const int dash = work.Find(L'-');
            if (dash > start)
                *lower = bound;
            else
                *upper = bound;
        }
    }
}

CDateTimeFilter::CDateTimeFilter(NDcm::CSet* keys) {
    std::vector<NDcm::CTag> times;
    for (NDcm::CElement& element : *keys) {
        if (!IsDateElement(element)) continue;
        if (element.GetValue().GetUnformattedString().Find(kToday) < 0) continue;
        CString lower, upper;
        ExpandTodayExpression(&element, &lower, &upper);
        if (lower.IsEmpty() && upper.IsEmpty()) continue;
        // A date without a time key of its own keeps its whole days: blanking
        // "its time" would blank the date key itself.
        const NDcm::CTag time = GetTimeTag(element.GetTag());
        if (time.GetValue() == element.GetTag().GetValue()) continue;
        m_entries.push_back({element.GetTag(), lower, upper});
        times.push_back(time);
    }
    // The time key matches anything now; Match checks the time of day.
    for (const NDcm::CTag& time : times) {
        keys->RemoveValue(time);
        keys->InsertEmptyValue(time);
    }
}

bool CDateTimeFilter::Match(const NDcm::CSet& result) const {
    for (const SEntry& entry : m_entries) {
        const CString when = GetDateTime(result, entry.date);
        if (!entry.lower.IsEmpty() && when.Compare(entry.lower) < 0) return false;
        if (!entry.upper.IsEmpty() && when.Compare(entry.upper) > 0) return false;
    }
    return true;
}

CString CDateTimeFilter::GetDateTime(const NDcm::CSet& result, NDcm::CTag dateTag) {
    const CString date = result.GetString(dateTag);
    const CString time = result.GetString(GetTimeTag(dateTag));
    if (date.IsEmpty() || time.IsEmpty()) return CString();
    return date + L"\\" + time;
}

NDcm::CTag CDateTimeFilter::GetTimeTag(NDcm::CTag dateTag) {
    for (const SPair& pair : kPairs)
        if (pair.date == dateTag.GetValue()) return NDcm::CTag(pair.time);
    LogIf(NGEventLog::Error, 12724,
          [&] { return CMessage(L"Could not find time field for date field: %1") << dateTag.ToString(); });
    return dateTag;
}

bool MatchesQuery(const NDcm::CSet& query, const NDcm::CSet& set) {
    NDcm::CSet keys;
    keys.Copy(query);
    const CDateTimeFilter filter(&keys);
    ReplaceQueryVariable(&keys, L"%USERNAME%", NGUserInfo::GetUserNameW());
    NDcm::CCharsetInfo charset;
    if (!NDcmValidator::ValidateCharsetInfo(&charset, keys)) return false;
    keys.SetCharsetInfo(charset);
    NDcm::CQueryMatcher matcher(keys);
    if (!matcher.PartialMatch(set)) return false;
    return filter.Match(set);
}

} // namespace NQueryPrep
