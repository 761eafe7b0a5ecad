// The collation locale the program names: a few Windows run-time names
// mapped onto ICU collations, so that no system locale need be installed.
#include "platform/collator.h"

#include <clocale>
#include <mutex>

namespace NPlat {
namespace {

struct CName {
    const wchar_t* name;
    const char* collation;
};

const CName kNames[] = {
    {L"english-usa", "en_US"},
    {L"esn", "es"},
    {L"esp", "es@collation=traditional"},
};

std::mutex g_lock;
CString g_name;          // as set, for the answer
std::string g_collation; // what CollateIgnoringCase uses

} // namespace

std::string CollationLocaleOf(const CString& name) {
    for (const CName& known : kNames) {
        if (name.CompareNoCase(known.name) == 0) return known.collation;
    }
    return std::string();
}

const wchar_t* _wsetlocale(int category, const wchar_t* locale) {
    if (category != LC_COLLATE) return nullptr;
    // The answer stays valid until the next call, as the run time's does.
    thread_local CString answer;
    std::lock_guard<std::mutex> guard(g_lock);
    if (locale) {
        const std::string collation = CollationLocaleOf(locale);
        if (collation.empty()) return nullptr;
        g_name = locale;
        g_collation = collation;
    } else if (g_name.IsEmpty()) {
        return nullptr;
    }
    answer = g_name;
    return answer.GetString();
}

std::string GetCollationLocale() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_collation;
}

} // namespace NPlat
