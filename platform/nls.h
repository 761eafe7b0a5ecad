// Dates and times in the user's locale, over ICU: the stand-ins of the
// national-language formatting calls and of the OLE date parser. The user's
// locale is that of the environment (LC_ALL, then LC_TIME, then LANG), read
// at every call; "C", "POSIX" or none is ICU's root locale.
#pragma once

#include "platform/cstring.h"

class COleDateTime;
struct SYSTEMTIME;

namespace NPlat {

// The ICU locale id of the user's locale, e.g. "de_DE".
CString GetUserTimeLocale();

// The date in the locale's short form (en_US 3/7/24, de_DE 07.03.24); a
// year that two digits would not give back (outside the 80 years before
// and the 20 years after today) is written with all its digits. Empty when
// the date cannot be formatted.
CString GetDateFormatW(const SYSTEMTIME& time);
// The time in the locale's form with seconds (en_US 3:30:45 PM, de_DE
// 15:30:45); empty when it cannot be formatted.
CString GetTimeFormatW(const SYSTEMTIME& time);

// Reads a date, a time, or a date and a time, as the user's locale writes
// them, leniently: the forms that GetDateFormatW and GetTimeFormatW give,
// the date and time joined by ", " or blanks; years of two digits or all of
// them; times with or without seconds; also the locale's medium and long
// dates (month names); a month and a year of four digits alone, in the
// short date's order ("03.2023", "3/2023"), give the first of the month. A
// text of a time alone gives the time on 1899-12-30, a date alone midnight.
// False when the whole text does not read.
bool VarDateFromStr(const CString& text, COleDateTime* value);
// The patterns behind GetDateFormatW and GetTimeFormatW ("M/d/yy" and
// "h:mm:ss a" in en_US, "dd.MM.yy" and "HH:mm:ss" in de_DE), and the
// separator each puts between its numbers ("/" and ":", "." and ":").
CString GetShortDatePattern();
CString GetTimePattern();
CString GetDateSeparator();
CString GetTimeSeparator();

// Loads the ICU module and makes a first short date of the user's locale
// (ICU reads and keeps that locale's calendar, symbols and numbers then)
// on a thread of its own, for a program whose first window shows a date;
// every call here and of collator.h waits for it to end first. Once a
// process; a process that ends meanwhile does not wait.
void StartLocaleFormats();

} // namespace NPlat
