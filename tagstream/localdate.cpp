// A date typed by a user: the order and the month names of the user's locale
// (LC_TIME of the environment), or ISO "YYYY-MM-DD", four-digit years always
// accepted; the time of day is ignored.
#include "tagstream/datetimetext.h"

#include "platform/oledatetime.h"

#include <clocale>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <vector>

namespace NDcm::NDateTime {
namespace {

class CTimeLocale {
public:
    CTimeLocale() {
        m_loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
        // An unknown locale in the environment falls back to the invariant one.
        if (!m_loc) m_loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    }
    ~CTimeLocale() {
        if (m_loc) freelocale(m_loc);
    }
    CTimeLocale(const CTimeLocale&) = delete;
    CTimeLocale& operator=(const CTimeLocale&) = delete;
    locale_t Get() const { return m_loc; }

private:
    locale_t m_loc = nullptr;
};

// The formats tried in order: the locale's own date format (with a
// four-digit year first where it has a two-digit one), ISO, then the
// forms with month names.
std::vector<std::string> Formats(locale_t loc) {
    std::vector<std::string> formats;
    const std::string local = nl_langinfo_l(D_FMT, loc);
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
    const CTimeLocale loc;
    if (!loc.Get()) return false;
    for (const std::string& format : Formats(loc.Get())) {
        std::tm fields{};
        const char* end = strptime_l(utf8.c_str(), format.c_str(), &fields, loc.Get());
        if (!end || !OnlyBlanksFrom(end)) continue;
        COleDateTime parsed;
        if (parsed.SetDate(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday) != 0) continue;
        *date = parsed;
        return true;
    }
    return false;
}

} // namespace NDcm::NDateTime
