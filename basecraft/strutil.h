// NGStrUtil: the small string helpers that the whole system shares: replacing,
// line ends, trimming, joining and splitting lists, 8-bit copies that no code
// page touches, multi-string buffers, and dates and times in the user's locale.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/localeids.h"

class COleDateTime;

// Flag values of the date and time formatting calls.
constexpr unsigned long DATE_SHORTDATE = 0x00000001;
constexpr unsigned long DATE_LONGDATE = 0x00000002;
constexpr unsigned long TIME_NOMINUTESORSECONDS = 0x00000001;
constexpr unsigned long TIME_NOSECONDS = 0x00000002;
constexpr unsigned long TIME_NOTIMEMARKER = 0x00000004;
constexpr unsigned long TIME_FORCE24HOURFORMAT = 0x00000008;

namespace NGStrUtil {

// True when at least one occurrence of oldText was replaced.
bool ReplaceAll(CString* text, CString oldText, CString newText);
// "\r\n" becomes "\n"; true when any was replaced.
bool RemoveCRs(CString* text);
// Every "\n" not preceded by "\r" becomes "\r\n"; true when any was changed.
bool InsertCRs(CString* text);
// Drops leading and trailing spaces and the spaces on either side of each
// key character; other runs of spaces stay.
void TrimAround(CString* text, wchar_t key);

CString Join(const RG<CString>& items, const wchar_t* separator);
// As Join, each element stripped of leading and trailing spaces (0x20 only).
CString JoinTrimmed(const RG<CString>& items, const wchar_t* separator);
// Pieces between exact occurrences of separator, empty ones included; an
// empty text gives no pieces. An empty separator gives the whole text.
void Split(RG<CString>* out, CString text, const wchar_t* separator);

// At most length bytes up to the first NUL, each byte the character of the
// same value (0x00 to 0xFF).
CString LocaleIndependentCopy(const char* bytes, int length);
// The low 8 bits of each character, at most size bytes, no NUL added.
void LocaleIndependentCopy(char* target, unsigned int size, CString text);

// Each element followed by a NUL, the whole ended by one more NUL.
void MultiSZFromRGStr(RG<wchar_t>* out, const RG<CString>& items);
// The NUL-terminated strings of a buffer of count characters (final NULs included).
void RGStrFromMultiSZ(RG<CString>* out, const wchar_t* buffer, int count);
// The same for 8-bit strings, each read as UTF-8.
void RGStrFromMultiChar(RG<CString>* out, const char* buffer, int count);

// The time of day (date ignored) or the date (time ignored) in the locale's
// format: "<Invalid>" for an invalid value, "" for a null one. Date flags:
// DATE_SHORTDATE (default) or DATE_LONGDATE; time flags: TIME_NOSECONDS,
// TIME_NOMINUTESORSECONDS, TIME_NOTIMEMARKER, TIME_FORCE24HOURFORMAT.
// Other flags are ignored.
CString GetFormattedTime(const COleDateTime& time, unsigned long locale, unsigned long flags);
CString GetFormattedDate(const COleDateTime& date, unsigned long locale, unsigned long flags);

} // namespace NGStrUtil
