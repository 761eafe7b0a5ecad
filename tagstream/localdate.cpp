// A date typed by a user: the order and the month names of the user's locale
// (LC_TIME of the environment), or ISO "YYYY-MM-DD", four-digit years always
// accepted; the time of day is ignored.
#include "tagstream/datetimetext.h"

#include "platform/oledatetime.h"
#include "platform/timelocale.h"

#include <ctime>
#include <string>
#include <vector>

namespace NDcm::NDateTime {
namespace {

// The formats tried in order: the locale's own date format (with a
// four-digit year first where it has a two-digit one), ISO, then the
// forms with month names.
std::vector<std::string> Formats(const NPlat::CTimeLocale& loc) {
    std::vector<std::string> formats;
    const std::string local = loc.NarrowFormat(NPlat::CTimeLocale::DateFormat);
    if (const auto y = local.find("%y"); y != std::string::npos) {
        std::string fourDigits = local;
        fourDigits[y + 1] = 'Y';
        formats.push_back(fourDigits);
    }
    formats.push_back(local);
    for (const char* f : {"%Y-%m-%d", "%d %B %Y", "%B %d %Y", "%B %d, %Y", "%d %b %Y", "%b %d %Y", "%b %d, %Y"})
        formats.emplace_back(f);
    return formats;
}

bool OnlyBlanksFrom(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return *p == '\0';
}

} // namespace

bool ParseLocalDate(CString text, COleDateTime* date) {
    const std::string utf8 = text.Trim().ToUtf8();
    if (utf8.empty()) return false;
    const NPlat::CTimeLocale loc;
    if (!loc.IsValid()) return false;
    for (const std::string& format : Formats(loc)) {
        std::tm fields{};
        const char* end = loc.Parse(utf8.c_str(), format.c_str(), &fields);
        if (!end || !OnlyBlanksFrom(end)) continue;
        COleDateTime parsed;
        if (parsed.SetDate(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday) != 0) continue;
        *date = parsed;
        return true;
    }
    return false;
}

} // namespace NDcm::NDateTime
