#include "platform/collator.h"
#include "platform/collatorhandle.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <clocale>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// "en_US.UTF-8@euro" names the ICU locale "en_US"; "C" and "POSIX" the root.
std::string IcuLocaleName(const char* posix) {
    std::string name = posix ? posix : "";
    name = name.substr(0, name.find_first_of(".@"));
    return name == "C" || name == "POSIX" ? std::string() : name;
}

// One collator per locale, made on first use and kept: comparing through a
// shared collator is safe from several threads, making one is not cheap.
const icu::Collator* CollatorFor(const std::string& locale) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<icu::Collator>> collators;
    std::lock_guard<std::mutex> guard(lock);
    auto found = collators.find(locale);
    if (found != collators.end()) return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(locale.c_str()), status));
    if (U_FAILURE(status)) collator.reset();
    if (collator) collator->setStrength(icu::Collator::SECONDARY);
    return collators.emplace(locale, std::move(collator)).first->second.get();
}

icu::UnicodeString Unicode(const CString& text) {
    static_assert(sizeof(wchar_t) == sizeof(UChar32));
    return icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.GetString()), text.GetLength());
}

} // namespace

namespace NPlat {

namespace {

// The program's own setting comes before the process's C locale.
const icu::Collator* CurrentCollator() {
    std::string locale = GetCollationLocale();
    if (locale.empty()) locale = IcuLocaleName(std::setlocale(LC_COLLATE, nullptr));
    return CollatorFor(locale);
}

} // namespace

int CollateIgnoringCase(const CString& a, const CString& b) {
    const icu::Collator* collator = CurrentCollator();
    if (!collator) return a.CompareNoCase(b.GetString());
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compare(Unicode(a), Unicode(b), status);
    if (U_FAILURE(status)) return a.CompareNoCase(b.GetString());
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

namespace {

bool KeyOf(const icu::Collator* collator, const CString& text, std::string* key) {
    if (!collator || !key) return false;
    const icu::UnicodeString unicode = Unicode(text);
    if (key->size() < 64) key->resize(64);
    for (;;) {
        const int32_t capacity = static_cast<int32_t>(key->size());
        const int32_t length = collator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key->data()), capacity);
        if (length <= 0) return false;
        if (length <= capacity) {
            // The key's own terminating zero byte stays out: keys compare by their bytes.
            key->resize(static_cast<std::size_t>(length - 1));
            return true;
        }
        key->resize(static_cast<std::size_t>(length));
    }
}

} // namespace

bool CollationKeyIgnoringCase(const CString& text, std::string* key) {
    return KeyOf(CurrentCollator(), text, key);
}

const void* CurrentCollationHandle() { return CurrentCollator(); }

bool CollationKeyWith(const void* handle, const CString& text, std::string* key) {
    return KeyOf(static_cast<const icu::Collator*>(handle), text, key);
}

} // namespace NPlat
