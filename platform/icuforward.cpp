// The forwarding side of the calls over ICU, dates and times in the user's
// locale (nls.h) and the locale's collation (collator.h): they live in the
// ICU module (libLvPlatformIcu.so), loaded when a process first formats,
// reads or collates. Without the module, with the last error ELIBACC,
// dates are neither formatted nor read and texts compare without regard
// to case.
#include "platform/collator.h"
#include "platform/lasterror.h"
#include "platform/nls.h"
#include "platform/platformmodule.h"
#include "platform/processors.h"

#include "platform/wintime.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace NPlat {
namespace {

// The start StartLocaleFormats began; the calls wait for its end. Never
// destroyed: a detached thread may still hold it at the process's end.
struct CStart {
    std::atomic<bool> running{false};
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

CStart& Start() {
    static auto* start = new CStart;
    return *start;
}

// Waits for the start's thread (the lock gives its work to this thread too).
void AwaitStart() {
    CStart& start = Start();
    if (!start.running.load(std::memory_order_acquire)) return;
    std::unique_lock lock(start.lock);
    start.ended.wait(lock, [&] { return start.done; });
    start.running.store(false, std::memory_order_release);
}

void* Entry(const char* name) {
    void* address = PlatformModuleEntry("libLvPlatformIcu.so", name);
    if (!address) SetLastError(ELIBACC);
    return address;
}

// The first character between two fields of a pattern that is no letter, quote or blank.
CString SeparatorOf(const CString& pattern) {
    for (int i = 0; i < pattern.GetLength(); ++i) {
        const wchar_t c = pattern[i];
        if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'\'' || c == L' ') continue;
        return CString(c);
    }
    return CString();
}

} // namespace

CString GetUserTimeLocale() {
    AwaitStart();
    static const auto fn = reinterpret_cast<CString (*)()>(Entry("LvGetUserTimeLocale"));
    return fn ? fn() : CString();
}

CString GetDateFormatW(const SYSTEMTIME& time) {
    AwaitStart();
    static const auto fn = reinterpret_cast<CString (*)(const SYSTEMTIME&)>(Entry("LvGetDateFormatW"));
    return fn ? fn(time) : CString();
}

CString GetTimeFormatW(const SYSTEMTIME& time) {
    AwaitStart();
    static const auto fn = reinterpret_cast<CString (*)(const SYSTEMTIME&)>(Entry("LvGetTimeFormatW"));
    return fn ? fn(time) : CString();
}

bool VarDateFromStr(const CString& text, COleDateTime* value) {
    AwaitStart();
    static const auto fn = reinterpret_cast<bool (*)(const CString&, COleDateTime*)>(Entry("LvVarDateFromStr"));
    return fn && fn(text, value);
}

CString GetShortDatePattern() {
    AwaitStart();
    static const auto fn = reinterpret_cast<CString (*)()>(Entry("LvGetShortDatePattern"));
    return fn ? fn() : CString();
}

CString GetTimePattern() {
    AwaitStart();
    static const auto fn = reinterpret_cast<CString (*)()>(Entry("LvGetTimePattern"));
    return fn ? fn() : CString();
}

CString GetDateSeparator() { return SeparatorOf(GetShortDatePattern()); }

CString GetTimeSeparator() { return SeparatorOf(GetTimePattern()); }

int CollateIgnoringCase(const CString& a, const CString& b) {
    AwaitStart();
    static const auto fn = reinterpret_cast<int (*)(const CString&, const CString&)>(Entry("LvCollateIgnoringCase"));
    return fn ? fn(a, b) : a.CompareNoCase(b.GetString());
}

bool CollationKeyIgnoringCase(const CString& text, std::string* key) {
    AwaitStart();
    static const auto fn =
        reinterpret_cast<bool (*)(const CString&, std::string*)>(Entry("LvCollationKeyIgnoringCase"));
    return fn && fn(text, key);
}

CCollationKeyMaker::CCollationKeyMaker() {
    AwaitStart();
    static const auto fn = reinterpret_cast<const void* (*)()>(Entry("LvCurrentCollationHandle"));
    m_collator = fn ? fn() : nullptr;
}

bool CCollationKeyMaker::Make(const CString& text, std::string* key) const {
    AwaitStart();
    static const auto fn =
        reinterpret_cast<bool (*)(const void*, const CString&, std::string*)>(Entry("LvCollationKeyWith"));
    return m_collator && fn && fn(m_collator, text, key);
}

void StartLocaleFormats() {
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        CStart& start = Start();
        start.running.store(true, std::memory_order_release);
        const bool started = RunEarly([&start] {
            const auto fn = reinterpret_cast<CString (*)(const SYSTEMTIME&)>(Entry("LvGetDateFormatW"));
            if (fn) {
                SYSTEMTIME today;
                GetLocalTime(&today);
                fn(today);
            }
            std::lock_guard lock(start.lock);
            start.done = true;
            start.ended.notify_all();
        });
        if (!started) start.running.store(false, std::memory_order_release); // the first call loads ICU itself
    });
}

} // namespace NPlat
