/*
 * Compares data sets by walking two of them in step and descending through values, sequence items,
 * binary data and pixel frames until a first difference stops the walk. Ordinary values are read
 * as typed lists, and each pair of entries goes to the CompareTypedValues overload for its type,
 * where texts may be compared as numbers. Sequences lead back to IsEqualSet, so the walk is
 * recursive and the current tag is shared by all its levels. The steps call each other as virtual
 * methods, so an override takes effect at any depth.
 */
#include "tagstream/comparer.h"

#include "platform/oledatetime.h"
#include "tagstream/other.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <type_traits>
#include <utility>
#include <vector>

namespace NDcm {

namespace {

template <class T>
int Order(T x, T y) {
    return x < y ? -1 : (y < x ? 1 : 0);
}

int OrderDouble(double x, double y) {
    const bool nx = std::isnan(x), ny = std::isnan(y);
    // Every comparison with a NaN is false, so Order alone would call a NaN equal to any number.
    if (nx || ny) return nx == ny ? 0 : (nx ? -1 : 1);
    return Order(x, y);
}

// A number as the C library reads it from the start of a text (leading
// blanks skipped, reading stopped at the first character that does not
// fit), and whether the text was that number and nothing else.
template <class T>
struct SReading {
    T value;
    bool whole;
};

template <class T>
SReading<T> Read(const CString& text) {
    const wchar_t* begin = text.GetString();
    wchar_t* end = nullptr;
    // The C library sets errno on failure but does not clear it on success, so an old ERANGE would
    // spoil this reading.
    errno = 0;
    T value;
    if constexpr (std::is_same_v<T, double>)
        value = std::wcstod(begin, &end);
    else
        value = std::wcstoll(begin, &end, 10);
    // A text without digits, the empty one included, reads as 0 but is not whole, and neither is a
    // number out of range. Trailing blanks are allowed: "12 " is whole, "12a" is not.
    bool whole = end != begin && errno != ERANGE;
    for (const wchar_t* p = end; whole && *p; ++p) whole = std::iswspace(static_cast<wint_t>(*p)) != 0;
    return {value, whole};
}

// By number; a text that is not wholly its number after those that are,
// and among themselves by their characters, so that different texts that
// read alike are told apart and the order stays consistent.
template <class T>
int CompareReadings(const CString& x, const CString& y) {
    const SReading<T> rx = Read<T>(x), ry = Read<T>(y);
    int r;
    if constexpr (std::is_same_v<T, double>)
        r = OrderDouble(rx.value, ry.value);
    else
        r = Order(rx.value, ry.value);
    if (r) return r;
    // As DS, "10" and "10.0" are equal. As IS, "1.5" reads as 1 and stops at the point, so it
    // comes after "1" and before "2".
    if (rx.whole != ry.whole) return rx.whole ? -1 : 1;
    return rx.whole ? 0 : x.Compare(y);
}

int Rank(const COleDateTime& d) {
    // Gives the states an order of their own: invalid, then null, then valid.
    switch (d.GetStatus()) {
    case COleDateTime::invalid: return 0;
    case COleDateTime::null: return 1;
    default: return 2;
    }
}

// Both values as lists of T, a shorter list first, then entry by entry
// with compare(index, x, y) until one differs. Values that do not give
// such a list are not ordered.
template <class T, class F>
int CompareLists(const CValue& a, const CValue& b, F compare) {
    RG<T> x, y;
    // The answer is -1 whichever side fails, so it means "not equal" and is no basis for sorting.
    if (!a.Get(&x) || !b.Get(&y)) return -1;
    // The size decides before any entry is looked at: a list holding 5 comes before one holding 1
    // and 2.
    if (x.GetSize() != y.GetSize()) return x.GetSize() < y.GetSize() ? -1 : 1;
    for (int i = 0; i < x.GetSize(); ++i)
        if (const int r = compare(i, x[i], y[i])) return r;
    return 0;
}

// The frame's bytes in little-endian order, read into memory for the
// comparison only (the frame keeps its file); an empty store when they
// cannot be read.
CFileStore LittleEndianBytes(const CFrame& frame) {
    CFileStore bytes = frame.GetLittleEndianFileStore(true);
    // Callers may rely on getting either the frame's full length or no data. A frame of length 0
    // needs no data to count as read.
    return bytes.GetLength() == frame.GetLength() && (bytes.GetData() || !bytes.GetLength()) ? bytes : CFileStore();
}

} // namespace

CComparer::~CComparer() = default;

int CComparer::CompareValues(const CValue& a, const CValue& b) {
    const EVR vr = a.GetVR();
    // The result runs against the VR codes: the smaller code on the left gives 1.
    if (vr != b.GetVR()) return vr < b.GetVR() ? 1 : -1;
    // VRs with 8-byte entries are read as 64-bit integers, the other integer VRs as int or
    // unsigned int.
    const bool wide = CValue::GetLengthFromVR(vr) == 8;
    // The argument types pick the overload, and the call is virtual, so a derived comparer's rule
    // applies to list entries too.
    const auto typed = [this, vr](int, const auto& x, const auto& y) { return CompareTypedValues(vr, x, y); };
    switch (a.GetType()) {
    case CValue::typeString: return CompareLists<CString>(a, b, typed);
    case CValue::typeInt: return wide ? CompareLists<long long>(a, b, typed) : CompareLists<int>(a, b, typed);
    case CValue::typeUInt:
        return wide ? CompareLists<unsigned long long>(a, b, typed) : CompareLists<unsigned int>(a, b, typed);
    case CValue::typeDouble: return CompareLists<double>(a, b, typed);
    case CValue::typeTag: return CompareLists<CTag>(a, b, typed);
    case CValue::typeDateTime: {
        // The texts are fetched as well because two invalid dates compare as equal whatever was
        // written in them. The index checks below cover a text list that is shorter than the date
        // list.
        RG<CString> textA, textB;
        a.Get(&textA);
        b.Get(&textB);
        return CompareLists<COleDateTime>(a, b, [&](int i, const COleDateTime& x, const COleDateTime& y) {
            int r = CompareTypedValues(vr, x, y);
            // Texts that are no date at all are told apart by their characters.
            if (r == 0 && x.GetStatus() == COleDateTime::invalid && y.GetStatus() == COleDateTime::invalid &&
                i < textA.GetSize() && i < textB.GetSize())
                r = textA[i].Compare(textB[i]);
            return r;
        });
    }
    default: return -1;
    }
}

bool CComparer::IsEqualSet(const CSet& x, const CSet& y) {
    auto i = x.begin(), j = y.begin();
    // Both iterators move together, so every pass starts with the elements before them already
    // found equal.
    for (;; ++i, ++j) {
        // Group lengths are encoding, not content: a set written with them
        // equals one written without.
        while (i != x.end() && i->GetTag().IsGroupLength()) ++i;
        while (j != y.end() && j->GetTag().IsGroupLength()) ++j;
        const bool endX = i == x.end(), endY = j == y.end();
        if (endX && endY) return true;
        // One set has run out while the other still has an element, which is reported against the
        // undefined tag.
        if (endX || endY) {
            OnUnequalTag(endX ? CTag() : i->GetTag(), endY ? CTag() : j->GetTag());
            return false;
        }
        const CTag tag = i->GetTag();
        // Set before the values are compared, so that a hook called from below can ask for the
        // tag. A nested set overwrites it, and it is not put back when that set is done.
        m_currentTag = tag;
        if (tag != j->GetTag()) {
            OnUnequalTag(tag, j->GetTag());
            return false;
        }
        const CValue& a = i->GetValue();
        const CValue& b = j->GetValue();
        // Pixel Data on both sides skips IsEqualValue and with it the VR check, so OB and OW pixel
        // data with the same frames are equal.
        const bool equal = tag == tagPixelData && a.IsPixelData() && b.IsPixelData()
                               ? IsEqualPixelData(a.GetPixelData(), b.GetPixelData())
                               : IsEqualValue(a, b);
        if (!equal) return false;
    }
}

bool CComparer::IsEqualValue(const CValue& a, const CValue& b) {
    // The hook's answer is final: a derived comparer that returns true makes the values equal
    // without a look at their content.
    if (a.GetVR() != b.GetVR()) return OnUnequalVR(a.GetVR(), b.GetVR());
    if (a.IsPixelData() && b.IsPixelData()) return IsEqualPixelData(a.GetPixelData(), b.GetPixelData());
    // When just one side holds pixel data, no comparison applies and the pair is reported as
    // unequal content.
    if (!a.IsPixelData() && !b.IsPixelData()) {
        switch (a.GetVR()) {
        case EVR_OB:
        case EVR_OW:
        case EVR_UN: return IsEqualOther(a.GetOther(), b.GetOther());
        case EVR_SQ: return IsEqualSequence(a.GetSequence(), b.GetSequence());
        default:
            if (CompareValues(a, b) == 0) return true;
            break;
        }
    }
    OnUnequalContent(a, b);
    return false;
}

bool CComparer::IsEqualSequence(const CSequence* s, const CSequence* t) {
    // With a null on either side, the pointers are equal only if both are null.
    if (!s || !t) return s == t;
    if (s->GetSize() != t->GetSize()) {
        OnUnequalSequenceSetCount(s, t);
        return false;
    }
    for (int i = 0; i < s->GetSize(); ++i)
        if (!IsEqualSequenceSet(s, t, i)) return false;
    return true;
}

bool CComparer::IsEqualOther(const COther* p, const COther* q) {
    if (!p || !q) return p == q;
    const unsigned long long lp = p->GetLength(), lq = q->GetLength();
    // Rounding up to pairs of bytes lets an odd length match the next even one: 7 and 8 both give
    // 4, while 8 and 9 give 4 and 5.
    if ((lp + 1) / 2 != (lq + 1) / 2) return false;
    const unsigned int length = static_cast<unsigned int>(std::min(lp, lq));
    if (length == 0) return true;
    // The store must hold at least the compared length, or memcmp would read past its end.
    const auto readable = [length](const CFileStore& bytes) { return bytes.GetData() && bytes.GetLength() >= length; };
    const CFileStore bytesP = p->GetLittleEndianFileStore(false);
    // Checked before the second store is fetched, which saves that read when the first has failed.
    if (!readable(bytesP)) return false;
    const CFileStore bytesQ = q->GetLittleEndianFileStore(false);
    return readable(bytesQ) && std::memcmp(bytesP.GetData(), bytesQ.GetData(), length) == 0;
}

bool CComparer::IsEqualSequenceSet(const CSequence* s, const CSequence* t, int index) {
    // IsEqualSequence passes indexes that exist in both; the checks serve callers that come here
    // directly.
    if (!s || !t || index < 0 || index >= s->GetSize() || index >= t->GetSize()) return false;
    return IsEqualSet(s->GetAt(index), t->GetAt(index));
}

bool CComparer::IsEqualPixelData(const CPixelData* p, const CPixelData* q) {
    if (!p || !q) return p == q;
    if (p->GetFrameCount() != q->GetFrameCount()) {
        OnUnequalPixelDataFrameCount(p, q);
        return false;
    }
    for (int i = 0; i < p->GetFrameCount(); ++i) {
        const CFrame& frameP = p->GetFrame(i);
        const CFrame& frameQ = q->GetFrame(i);
        // Frame lengths must match exactly, with no allowance for padding as in IsEqualOther.
        if (frameP.GetLength() != frameQ.GetLength()) {
            OnUnequalPixelDataFrameByteSize(p, q, i);
            return false;
        }
        // A frame that cannot be read equals nothing.
        const CFileStore bytesP = LittleEndianBytes(frameP), bytesQ = LittleEndianBytes(frameQ);
        const UINT length = frameP.GetLength();
        // Two frames of length 0 are equal without any data. Otherwise a store with data holds the
        // whole frame, so memcmp stays within both.
        if (length &&
            (!bytesP.GetData() || !bytesQ.GetData() || std::memcmp(bytesP.GetData(), bytesQ.GetData(), length) != 0)) {
            OnUnequalPixelDataFrameBytes(p, q, i);
            return false;
        }
    }
    return true;
}

double CComparer::DateTimeOrder(const COleDateTime& value) {
    // OLE dates before 1899-12-30 count their days down but the time of
    // day up; this scale runs forward throughout.
    const double date = value.m_dt;
    if (date >= 0) return date;
    // Rounding up gives the day, since the value is negative. For 06:00 on 1899-12-29, stored as
    // -1.25, the day is -1 and the result -0.75; 18:00 on that day, -1.75, gives -0.25 and so
    // comes later.
    const double day = std::ceil(date);
    return day - (date - day);
}

int CComparer::CompareTypedValues(EVR, const COleDateTime& x, const COleDateTime& y) {
    if (const int r = Order(Rank(x), Rank(y))) return r;
    // The ranks are equal here, so a valid x means a valid y. Two null or two invalid values give
    // 0.
    return x.GetStatus() == COleDateTime::valid ? Order(DateTimeOrder(x), DateTimeOrder(y)) : 0;
}

int CComparer::CompareTypedValues(EVR, CTag x, CTag y) { return Order(x.GetValue(), y.GetValue()); }
int CComparer::CompareTypedValues(EVR, double x, double y) { return OrderDouble(x, y); }
int CComparer::CompareTypedValues(EVR, unsigned int x, unsigned int y) { return Order(x, y); }
int CComparer::CompareTypedValues(EVR, int x, int y) { return Order(x, y); }
int CComparer::CompareTypedValues(EVR, long long x, long long y) { return Order(x, y); }
int CComparer::CompareTypedValues(EVR, unsigned long long x, unsigned long long y) { return Order(x, y); }

int CComparer::CompareTypedValues(EVR vr, CString x, CString y) {
    // IS and DS go by their numbers and do not reach CompareStrings, so overriding that method
    // leaves them as they are.
    if (vr == EVR_IS) return CompareReadings<long long>(x, y);
    if (vr == EVR_DS) return CompareReadings<double>(x, y);
    return CompareStrings(vr, std::move(x), std::move(y));
}

int CComparer::CompareStrings(EVR vr, CString x, CString y) {
    // VRs outside the Specific Character Set do not depend on the locale, so their order is the
    // same on every system.
    return CValue::IsSpecificCharsetVR(vr) ? x.Collate(y) : x.Compare(y);
}

// The hooks do nothing by default; a derived comparer overrides those whose differences it wants
// to record.
void CComparer::OnUnequalTag(CTag, CTag) {}
bool CComparer::OnUnequalVR(EVR, EVR) { return false; }
void CComparer::OnUnequalContent(const CValue&, const CValue&) {}
void CComparer::OnUnequalSequenceSetCount(const CSequence*, const CSequence*) {}
void CComparer::OnUnequalPixelDataFrameCount(const CPixelData*, const CPixelData*) {}
void CComparer::OnUnequalPixelDataFrameByteSize(const CPixelData*, const CPixelData*, int) {}
void CComparer::OnUnequalPixelDataFrameBytes(const CPixelData*, const CPixelData*, int) {}

CComparerNoCase::~CComparerNoCase() = default;

int CComparerNoCase::CompareStrings(EVR vr, CString x, CString y) {
    // Keeps the base class's split between collation and character codes and changes only the
    // treatment of case.
    return CValue::IsSpecificCharsetVR(vr) ? x.CollateNoCase(y) : x.CompareNoCase(y);
}

} // namespace NDcm
