/*
 * Owns an LC_TIME locale object and passes it to the C library's _l functions, so the process-wide
 * locale is neither used nor changed. If no locale could be made, the methods return their
 * fallback, an empty string or null.
 */
#include "platform/timelocale.h"

#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace NPlat {
namespace {

locale_t Loc(void* loc) { return static_cast<locale_t>(loc); }

nl_item WideItem(CTimeLocale::EFormat which) {
    switch (which) {
    case CTimeLocale::DateFormat: return _NL_WD_FMT;
    case CTimeLocale::TimeFormat: return _NL_WT_FMT;
    case CTimeLocale::TimeFormatAmPm: return _NL_WT_FMT_AMPM;
    }
    return _NL_WD_FMT;
}

nl_item NarrowItem(CTimeLocale::EFormat which) {
    switch (which) {
    case CTimeLocale::DateFormat: return D_FMT;
    case CTimeLocale::TimeFormat: return T_FMT;
    case CTimeLocale::TimeFormatAmPm: return T_FMT_AMPM;
    }
    return D_FMT;
}

} // namespace

CTimeLocale::CTimeLocale(bool invariant) {
    if (!invariant) m_loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    // Reached when the invariant locale is wanted and also when the environment's could not be
    // made.
    if (!m_loc) m_loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
}

CTimeLocale::~CTimeLocale() {
    if (m_loc) freelocale(Loc(m_loc));
}

std::wstring CTimeLocale::WideFormat(EFormat which, const wchar_t* fallback) const {
    if (!m_loc) return fallback;
    // For the _NL_W items the returned char pointer really points to wide characters, hence the
    // cast.
    const auto* f = reinterpret_cast<const wchar_t*>(nl_langinfo_l(WideItem(which), Loc(m_loc)));
    return f && *f ? f : fallback;
}

std::string CTimeLocale::NarrowFormat(EFormat which) const {
    if (!m_loc) return std::string();
    const char* f = nl_langinfo_l(NarrowItem(which), Loc(m_loc));
    return f ? f : "";
}

std::wstring CTimeLocale::Format(const std::wstring& format, const std::tm& fields, std::size_t maxChars) const {
    if (!m_loc || format.empty()) return std::wstring();
    // One more for the terminator, which wcsftime_l counts as part of the room.
    std::vector<wchar_t> buffer(maxChars + 1);
    // Gives 0 when the text doesn't fit, so the result is then empty, never cut off.
    const std::size_t n = wcsftime_l(buffer.data(), buffer.size(), format.c_str(), &fields, Loc(m_loc));
    return std::wstring(buffer.data(), n);
}

const char* CTimeLocale::Parse(const char* text, const char* format, std::tm* fields) const {
    if (!m_loc) return nullptr;
    return strptime_l(text, format, fields, Loc(m_loc));
}

} // namespace NPlat
