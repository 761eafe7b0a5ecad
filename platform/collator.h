// Texts compared by the collation rules of the process's locale
// (LC_COLLATE) at secondary strength: letter case is ignored, accents and
// other marks are kept.
#pragma once

#include "platform/cstring.h"

#include <string>

namespace NPlat {

// Below, equal to or above zero as a sorts before, with or after b.
int CollateIgnoringCase(const CString& a, const CString& b);
// The text's key under that collation: two keys compare as byte strings
// as CollateIgnoringCase compares their texts, so a sort computes each
// text's key once. False when the collation is not to be had (then
// CollateIgnoringCase compares without it).
bool CollationKeyIgnoringCase(const CString& text, std::string* key);

// Keys of many texts under the collation CollateIgnoringCase uses when the
// maker is made, looked up once rather than for each text. Make answers as
// CollationKeyIgnoringCase and may be called from several threads at once.
class CCollationKeyMaker {
public:
    CCollationKeyMaker();
    bool Make(const CString& text, std::string* key) const;

private:
    const void* m_collator = nullptr; // the ICU module's handle of the collation
};

// The C run time's locale setting for LC_COLLATE, for the program's own
// locale names: "english-usa" (US English), "esn" (Spanish, modern sort)
// and "esp" (Spanish, traditional sort, where "ch" and "ll" are letters of
// their own), compared without regard to case. The named collation is then
// the one CollateIgnoringCase uses, whatever locales the system has.
// Returns the name set, or null when the category or name is refused
// (nothing changes); a null name asks for the name set (null before any).
const wchar_t* _wsetlocale(int category, const wchar_t* locale);
// The collation a name of _wsetlocale stands for ("es@collation=traditional"
// for "esp"); empty for a name it does not know.
std::string CollationLocaleOf(const CString& name);
// The collation set through _wsetlocale; empty while none was.
std::string GetCollationLocale();

} // namespace NPlat
