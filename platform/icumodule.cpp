// The entry points of the ICU module (libLvPlatformIcu.so): dates and times
// in the user's locale and the locale's collation, which icuforward.cpp in
// the platform library forwards to.
#include "platform/collator.h"
#include "platform/collatorhandle.h"
#include "platform/nls.h"

#define LV_ICU_EXPORT extern "C" __attribute__((visibility("default")))

LV_ICU_EXPORT CString LvGetUserTimeLocale() { return NPlat::GetUserTimeLocale(); }
LV_ICU_EXPORT CString LvGetDateFormatW(const SYSTEMTIME& time) { return NPlat::GetDateFormatW(time); }
LV_ICU_EXPORT CString LvGetTimeFormatW(const SYSTEMTIME& time) { return NPlat::GetTimeFormatW(time); }
LV_ICU_EXPORT bool LvVarDateFromStr(const CString& text, COleDateTime* value) {
    return NPlat::VarDateFromStr(text, value);
}
LV_ICU_EXPORT CString LvGetShortDatePattern() { return NPlat::GetShortDatePattern(); }
LV_ICU_EXPORT CString LvGetTimePattern() { return NPlat::GetTimePattern(); }
LV_ICU_EXPORT int LvCollateIgnoringCase(const CString& a, const CString& b) {
    return NPlat::CollateIgnoringCase(a, b);
}
LV_ICU_EXPORT bool LvCollationKeyIgnoringCase(const CString& text, std::string* key) {
    return NPlat::CollationKeyIgnoringCase(text, key);
}
LV_ICU_EXPORT const void* LvCurrentCollationHandle() { return NPlat::CurrentCollationHandle(); }
LV_ICU_EXPORT bool LvCollationKeyWith(const void* handle, const CString& text, std::string* key) {
    return NPlat::CollationKeyWith(handle, text, key);
}
