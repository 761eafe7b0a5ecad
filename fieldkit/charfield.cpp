/*
 * Text helpers for fixed-width slots and data set values. ReadText and WriteText convert between
 * slot and CString; the FromDICOM functions report through the return value whether the element
 * exists and through *empty whether it has text. GetIntAt picks a number out of such a text.
 */
#include "fieldkit/charfield.h"

#include "fieldkit/fieldtext.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace NFieldKit {

int ReadText(const char* slot, unsigned long width, CString* text, NDcm::CSet* set, NDcm::CTag tag) {
    // A text that fills the slot has no terminating null, so the search must stop at width.
    const std::size_t n = strnlen(slot, width);
    // An empty slot clears the text and inserts nothing into the set.
    if (n == 0) {
        text->Empty();
        return 1;
    }
    // Slots carry UTF-8 whatever character set the destination set declares:
    // that set governs how it writes the text, not how the block holds it.
    *text = CString::FromUtf8(std::string_view(slot, n));
    if (set) set->InsertValue(tag, *text);
    return 1;
}

void WriteText(char* slot, unsigned long width, const CString& text) {
    // Zeroing the whole slot first ends shorter texts and removes old bytes behind them.
    std::memset(slot, 0, width);
    const std::string bytes = Utf8Prefix(text, width);
    std::memcpy(slot, bytes.data(), bytes.size());
}

int TextFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, CString* text, int* empty) {
    *empty = 1;
    const NDcm::CValue* value = set.FindValue(tag);
    if (!value) return 0;
    *text = ValueText(*value);
    if (!text->IsEmpty()) *empty = 0;
    return 1;
}

namespace {

// The separators of a formatted date or time go: the field holds the DICOM form.
int NormalizedFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, CString* text, int* empty,
                        bool (*formatted)(const CString&), wchar_t separator) {
    *empty = 1;
    const NDcm::CValue* value = set.FindValue(tag);
    if (!value) return 0;
    CString taken = ValueText(*value);
    // An empty date or time succeeds without touching *text, whereas TextFromDICOM clears it.
    if (taken.IsEmpty()) return 1;
    if (formatted(taken)) taken.Remove(separator);
    *text = taken;
    *empty = 0;
    return 1;
}

// "2026.03.07" becomes "20260307". The length is tested first, so the indexes stay inside the
// text.
bool IsDottedDate(const CString& t) { return t.GetLength() == 10 && t[4] == L'.' && t[7] == L'.'; }
// Longer texts are allowed for fractions: "09:05:04.123" becomes "090504.123".
bool IsColonTime(const CString& t) { return t.GetLength() > 6 && t[2] == L':' && t[5] == L':'; }

} // namespace

int DateFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, CString* text, int* empty) {
    return NormalizedFromDICOM(set, tag, text, empty, IsDottedDate, L'.');
}

int TimeFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, CString* text, int* empty) {
    return NormalizedFromDICOM(set, tag, text, empty, IsColonTime, L':');
}

// The text is a copy, so removing separators does not reach the caller, and position counts in the
// text without them: "2026-03-07" with L'-', position 4 and L"%2d" gives 3. The format must store
// exactly one int. A result of 0 can also mean that nothing could be read.
int GetIntAt(CString text, int position, const wchar_t* format, wchar_t separator) {
    if (separator != L' ') text.Remove(separator);
    if (position < 0 || text.GetLength() < position || !format) return 0;
    int value = 0;
    if (std::swscanf(text.GetString() + position, format, &value) != 1) return 0;
    return value;
}

} // namespace NFieldKit
