#include "platform/nls.h"

#include "platform/oledatetime.h"
#include "platform/wintime.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <compare>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NPlat {

namespace {

std::string LocaleId() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string id(value);
        id = id.substr(0, id.find_first_of(".@"));
        if (id == "C" || id == "POSIX") return "";
        return id;
    }
    return "";
}

icu::UnicodeString ToIcu(const CString& text) { return icu::UnicodeString::fromUTF8(text.ToUtf8()); }

// Narrow and no-break spaces (en_US puts U+202F before "PM") read as blanks.
icu::UnicodeString PlainSpaces(icu::UnicodeString text) {
    return text.findAndReplace(u"\u202F", u" ").findAndReplace(u"\u00A0", u" ");
}

CString FromIcu(const icu::UnicodeString& text) {
    std::string utf8;
    text.toUTF8String(utf8);
    return CString::FromUtf8(utf8);
}

// Fields in, fields out: the calendar is proleptic Gregorian in GMT, so no
// time zone or calendar reform moves a value.
std::unique_ptr<icu::Calendar> FieldCalendar(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), locale, status);
    if (U_FAILURE(status)) return nullptr;
    calendar->setGregorianChange(-1e300, status); // no Julian dates
    calendar->setLenient(false);
    return U_FAILURE(status) ? nullptr : std::move(calendar);
}

std::unique_ptr<icu::SimpleDateFormat> Format(icu::DateFormat* made, const icu::Locale& locale) {
    std::unique_ptr<icu::SimpleDateFormat> format(dynamic_cast<icu::SimpleDateFormat*>(made));
    if (!format) {
        delete made;
        return nullptr;
    }
    auto calendar = FieldCalendar(locale);
    if (!calendar) return nullptr;
    format->adoptCalendar(calendar.release());
    return format;
}

std::unique_ptr<icu::SimpleDateFormat> DateFormatOf(icu::DateFormat::EStyle style, const icu::Locale& locale) {
    return Format(icu::DateFormat::createDateInstance(style, locale), locale);
}

std::unique_ptr<icu::SimpleDateFormat> TimeFormatOf(icu::DateFormat::EStyle style, const icu::Locale& locale) {
    return Format(icu::DateFormat::createTimeInstance(style, locale), locale);
}

// A format made once a thread for each locale, kind and style: making one
// reads the locale's data and builds its calendar, several times what using
// it costs, and a series title or a list row formats dates one by one. ICU's
// formats are not to be used by two threads at once. Null when ICU could not
// make it.
icu::SimpleDateFormat* KeptFormat(bool date, icu::DateFormat::EStyle style) {
    struct SKey {
        bool date;
        int style;
        std::string locale;
        auto operator<=>(const SKey&) const = default;
    };
    thread_local std::map<SKey, std::unique_ptr<icu::SimpleDateFormat>> formats;
    auto [it, made] = formats.try_emplace(SKey{date, style, LocaleId()});
    if (made) {
        const icu::Locale locale(it->first.locale.c_str());
        it->second = date ? DateFormatOf(style, locale) : TimeFormatOf(style, locale);
    }
    return it->second.get();
}

bool ToUDate(const SYSTEMTIME& t, icu::Calendar& calendar, UDate* date) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.clear();
    calendar.set(t.wYear, t.wMonth - 1, t.wDay, t.wHour, t.wMinute, t.wSecond);
    *date = calendar.getTime(status);
    return U_SUCCESS(status);
}

// Only whitespace and numbers are read leniently: a literal must match,
// so that a time is never taken for a date.
void MakeLenient(icu::SimpleDateFormat& format) {
    UErrorCode status = U_ZERO_ERROR;
    format.setBooleanAttribute(UDAT_PARSE_ALLOW_WHITESPACE, true, status);
    format.setBooleanAttribute(UDAT_PARSE_ALLOW_NUMERIC, true, status);
    format.setBooleanAttribute(UDAT_PARSE_PARTIAL_LITERAL_MATCH, false, status);
    format.setBooleanAttribute(UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH, false, status);
    format.setCalendarLenient(false);
}

// The pattern with a year of at least four digits where it has a two-digit one.
icu::UnicodeString FullYear(icu::UnicodeString pattern) {
    const int32_t at = pattern.indexOf(u"yy");
    if (at >= 0 && pattern.indexOf(u"yyy") < 0) pattern.replace(at, 2, u"yyyy");
    return pattern;
}

// A month and a year of four digits alone ("03.2023", "3/2023"), in the
// order and with the separator of the short date pattern: the first of
// that month. A day and a month ("15.03") never read so.
bool MonthAndYear(const icu::UnicodeString& input, const icu::UnicodeString& pattern, COleDateTime* value) {
    const int32_t monthAt = pattern.indexOf(u'M');
    const int32_t yearAt = pattern.indexOf(u'y');
    if (monthAt < 0 || yearAt < 0) return false;
    // The separator: what follows the pattern's first field.
    int32_t from = 0;
    while (from < pattern.length() && u_isalpha(pattern.charAt(from))) ++from;
    int32_t to = from;
    while (to < pattern.length() && !u_isalpha(pattern.charAt(to))) ++to;
    const icu::UnicodeString separator = pattern.tempSubString(from, to - from);
    const int32_t at = separator.isEmpty() ? -1 : input.indexOf(separator);
    if (at <= 0 || input.indexOf(separator, at + separator.length()) >= 0) return false;
    const icu::UnicodeString first = input.tempSubString(0, at);
    const icu::UnicodeString second = input.tempSubString(at + separator.length());
    auto number = [](const icu::UnicodeString& digits, int* out) {
        if (digits.isEmpty() || digits.length() > 4) return false;
        int n = 0;
        for (int32_t i = 0; i < digits.length(); ++i) {
            const char16_t c = digits.charAt(i);
            if (c < u'0' || c > u'9') return false;
            n = n * 10 + (c - u'0');
        }
        *out = n;
        return true;
    };
    const bool monthFirst = monthAt < yearAt;
    const icu::UnicodeString& monthText = monthFirst ? first : second;
    const icu::UnicodeString& yearText = monthFirst ? second : first;
    int month = 0;
    int year = 0;
    if (monthText.length() > 2 || yearText.length() != 4 || !number(monthText, &month) || !number(yearText, &year))
        return false;
    if (month < 1 || month > 12) return false;
    COleDateTime parsed;
    if (parsed.SetDate(year, month, 1)) return false;
    *value = parsed;
    return true;
}

} // namespace

CString GetUserTimeLocale() {
    const std::string id = LocaleId();
    return CString::FromUtf8(id.empty() ? "root" : id);
}

CString GetDateFormatW(const SYSTEMTIME& time) {
    icu::SimpleDateFormat* format = KeptFormat(true, icu::DateFormat::kShort);
    UDate date = 0;
    if (!format || !ToUDate(time, *const_cast<icu::Calendar*>(format->getCalendar()), &date)) return CString();
    icu::UnicodeString text;
    format->format(date, text);
    // A year that two digits would not give back is written whole.
    UErrorCode status = U_ZERO_ERROR;
    icu::ParsePosition pos(0);
    std::unique_ptr<icu::Calendar> check(format->getCalendar()->clone());
    check->clear();
    format->parse(text, *check, pos);
    if (pos.getIndex() != text.length() || check->get(UCAL_EXTENDED_YEAR, status) != time.wYear) {
        icu::UnicodeString pattern;
        std::unique_ptr<icu::SimpleDateFormat> whole(format->clone()); // the kept one keeps its pattern
        whole->applyPattern(FullYear(format->toPattern(pattern)));
        text.remove();
        whole->format(date, text);
    }
    return text.length() > 255 ? CString() : FromIcu(text);
}

CString GetTimeFormatW(const SYSTEMTIME& time) {
    icu::SimpleDateFormat* format = KeptFormat(false, icu::DateFormat::kMedium);
    SYSTEMTIME day = time;
    day.wYear = 2000;
    day.wMonth = 1;
    day.wDay = 1;
    UDate date = 0;
    if (!format || !ToUDate(day, *const_cast<icu::Calendar*>(format->getCalendar()), &date)) return CString();
    icu::UnicodeString text;
    format->format(date, text);
    return text.length() > 255 ? CString() : FromIcu(text);
}

bool VarDateFromStr(const CString& text, COleDateTime* value) {
    const icu::Locale locale(LocaleId().c_str());
    const icu::UnicodeString input = PlainSpaces(ToIcu(CString(text).Trim()));
    if (input.isEmpty()) return false;

    std::vector<icu::UnicodeString> dates, times;
    for (auto style : {icu::DateFormat::kShort, icu::DateFormat::kMedium, icu::DateFormat::kLong}) {
        auto f = DateFormatOf(style, locale);
        icu::UnicodeString p;
        if (!f) continue;
        dates.push_back(PlainSpaces(f->toPattern(p)));
        // Days and months typed with one digit ("7.3.24" for 07.03.24).
        icu::UnicodeString single = dates.back();
        single.findAndReplace(u"dd", u"d").findAndReplace(u"MM", u"M");
        if (single != dates.back()) dates.push_back(single);
    }
    for (auto style : {icu::DateFormat::kMedium, icu::DateFormat::kShort}) {
        auto f = TimeFormatOf(style, locale);
        icu::UnicodeString p;
        if (f) times.push_back(PlainSpaces(f->toPattern(p)));
    }
    if (dates.empty() || times.empty()) return false;

    enum EKind { DateTime, Date, Time };
    std::vector<std::pair<icu::UnicodeString, EKind>> patterns;
    for (const auto& d : dates)
        for (const auto& t : times)
            for (const char16_t* sep : {u", ", u" "}) patterns.emplace_back(d + sep + t, DateTime);
    for (const auto& d : dates) patterns.emplace_back(d, Date);
    for (const auto& t : times) patterns.emplace_back(t, Time);

    for (const auto& [pattern, kind] : patterns) {
        UErrorCode status = U_ZERO_ERROR;
        icu::SimpleDateFormat format(pattern, locale, status);
        if (U_FAILURE(status)) continue;
        auto calendar = FieldCalendar(locale);
        if (!calendar) return false;
        format.adoptCalendar(calendar.release());
        MakeLenient(format);
        std::unique_ptr<icu::Calendar> fields(format.getCalendar()->clone());
        fields->clear();
        icu::ParsePosition pos(0);
        format.parse(input, *fields, pos);
        if (pos.getErrorIndex() >= 0 || pos.getIndex() != input.length()) continue;
        const int year = fields->get(UCAL_EXTENDED_YEAR, status);
        const int month = fields->get(UCAL_MONTH, status) + 1;
        const int day = fields->get(UCAL_DATE, status);
        const int hour = fields->get(UCAL_HOUR_OF_DAY, status);
        const int minute = fields->get(UCAL_MINUTE, status);
        const int second = fields->get(UCAL_SECOND, status);
        if (U_FAILURE(status)) continue;
        COleDateTime parsed;
        const int bad = kind == Time   ? parsed.SetTime(hour, minute, second)
                        : kind == Date ? parsed.SetDate(year, month, day)
                                       : parsed.SetDateTime(year, month, day, hour, minute, second);
        if (bad) continue;
        *value = parsed;
        return true;
    }
    return MonthAndYear(input, dates.front(), value);
}

namespace {

CString PatternOf(const icu::SimpleDateFormat* format) {
    icu::UnicodeString pattern;
    return format ? FromIcu(PlainSpaces(format->toPattern(pattern))) : CString();
}

} // namespace

CString GetShortDatePattern() { return PatternOf(KeptFormat(true, icu::DateFormat::kShort)); }

CString GetTimePattern() { return PatternOf(KeptFormat(false, icu::DateFormat::kMedium)); }

} // namespace NPlat
