/*
 * Moves numbers between field values, message slots and data sets on behalf of the number field
 * templates. Binary fields go through the CNumberSlot specialisations, which fix the width and
 * sign of each slot type. Text fields read a slot with ReadNumberText, then ScanNumber, and on
 * failure WarnUnreadableNumber before they fall back to 0. The functions keep no state between
 * calls.
 */
#include "fieldkit/numfield.h"

#include "basecraft/eventlog.h"
#include "basecraft/strutil.h"
#include "fieldkit/littleendian.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>

namespace NFieldKit {

// The Store functions dereference set at once, so callers test it for null first, as the fields'
// Read does.
void StoreText(NDcm::CSet* set, NDcm::CTag tag, const CString& text) { set->InsertValue(tag, text); }
void StoreNumber(NDcm::CSet* set, NDcm::CTag tag, double value) { set->InsertValue(tag, value); }
void StoreNumber(NDcm::CSet* set, NDcm::CTag tag, int value) { set->InsertValue(tag, value); }
void StoreNumber(NDcm::CSet* set, NDcm::CTag tag, unsigned int value) { set->InsertValue(tag, value); }

namespace {

// *empty starts at 1 and turns 0 only when a value is taken, so it is also 1 when the result is 0.
template <class T>
int TypedFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, T* value, int* empty) {
    *empty = 1;
    const NDcm::CValue* element = set.FindValue(tag);
    if (!element) return 0;
    if (element->IsEmpty()) return 1;
    // Converts into a local, so that a failed conversion leaves the caller's value alone.
    T taken{};
    if (!set.GetValue(tag, &taken)) return 0;
    *value = taken;
    *empty = 0;
    return 1;
}

} // namespace

int NumberFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, double* value, int* empty) {
    return TypedFromDICOM(set, tag, value, empty);
}
int NumberFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* value, int* empty) {
    return TypedFromDICOM(set, tag, value, empty);
}
int NumberFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, unsigned int* value, int* empty) {
    return TypedFromDICOM(set, tag, value, empty);
}

float ToFloat(double value) {
    // Converting a double beyond the float range is undefined in C++; IEEE
    // 754 rounds it to the largest float, or to infinity from halfway to
    // the next power of two on.
    const double toInfinity = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
    // The bound is FLT_MAX plus half the spacing of the largest floats, 2^104 / 2 = 2^103. The
    // halfway value itself becomes infinity, and so does 3.5e38.
    if (value >= toInfinity) return std::numeric_limits<float>::infinity();
    if (value <= -toInfinity) return -std::numeric_limits<float>::infinity();
    // Between FLT_MAX and the bound the result is set directly, as the cast would be undefined
    // there. A NaN fails all four comparisons and reaches the cast.
    if (value > static_cast<double>(FLT_MAX)) return FLT_MAX;
    if (value < -static_cast<double>(FLT_MAX)) return -FLT_MAX;
    return static_cast<float>(value);
}

// An empty or blank text yields no conversion and returns false, with *value untouched. Text after
// the number is not looked at: "12abc" gives 12.
bool ScanNumber(const CString& text, double* value) {
    double scanned = 0;
    if (std::swscanf(text.GetString(), L"%lf", &scanned) != 1) return false;
    *value = scanned;
    return true;
}

// Scans into a wider type so that the range can be tested: "3000000000" is read whole and then
// refused, not squeezed into an int.
bool ScanNumber(const CString& text, int* value) {
    long long scanned = 0;
    if (std::swscanf(text.GetString(), L"%lld", &scanned) != 1 || scanned < INT_MIN || scanned > INT_MAX) return false;
    *value = static_cast<int>(scanned);
    return true;
}

CString ReadNumberText(const char* slot, unsigned long width) {
    CString text = NGStrUtil::LocaleIndependentCopy(slot, static_cast<int>(width));
    text.Trim();
    return text;
}

void WriteNumberText(char* slot, unsigned long width, const CString& text) {
    std::memset(slot, 0, width);
    NGStrUtil::LocaleIndependentCopy(slot, static_cast<unsigned int>(width), text.Left(static_cast<int>(width)));
}

// An empty text passes silently, so a blank slot reads as 0 without a warning.
void WarnUnreadableNumber(const CString& text, const wchar_t* format) {
    if (text.IsEmpty() || !NGEventLog::IsBeingLogged(NGEventLog::Warning)) return;
    NGEventLog::Log(NGEventLog::Warning, 10523,
                    NGEventLog::CMessage(L"%1: Read NRS: could not interpret string according to format %2")
                        << text << format);
}

// Unlike NumberFromDICOM, this replaces the output even when the element has no value; *text then
// becomes empty and *empty stays 1.
int NumberTextFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, CString* text, int* empty) {
    *empty = 1;
    const NDcm::CValue* value = set.FindValue(tag);
    if (!value) return 0;
    *text = value->GetUnformattedString();
    if (!text->IsEmpty()) *empty = 0;
    return 1;
}

double CNumberSlot<float>::Get(const void* at) { return GetFloat(at); }
// A value taken from a data set has not been through the field's assignment, so the rounding to
// float has to happen here too.
void CNumberSlot<float>::Put(void* at, double value) { PutFloat(at, ToFloat(value)); }
double CNumberSlot<double>::Get(const void* at) { return GetDouble(at); }
void CNumberSlot<double>::Put(void* at, double value) { PutDouble(at, value); }
int CNumberSlot<int>::Get(const void* at) { return static_cast<std::int32_t>(GetU32(at)); }
void CNumberSlot<int>::Put(void* at, int value) { PutU32(at, static_cast<std::uint32_t>(value)); }
// The cast to a signed 16-bit type restores the sign: bytes FF FF give 65535, then -1.
int CNumberSlot<short int>::Get(const void* at) { return static_cast<std::int16_t>(GetU16(at)); }
void CNumberSlot<short int>::Put(void* at, int value) { PutU16(at, static_cast<std::uint16_t>(value)); }
unsigned int CNumberSlot<unsigned int>::Get(const void* at) { return GetU32(at); }
void CNumberSlot<unsigned int>::Put(void* at, unsigned int value) { PutU32(at, value); }
unsigned int CNumberSlot<unsigned short int>::Get(const void* at) { return GetU16(at); }
// Keeps the low 16 bits: 70000 is stored as 70000 - 65536 = 4464.
void CNumberSlot<unsigned short int>::Put(void* at, unsigned int value) {
    PutU16(at, static_cast<std::uint16_t>(value));
}

} // namespace NFieldKit
