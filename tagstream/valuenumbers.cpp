// The binary-number contents: signed and unsigned integers of 32 and 64
// bits, doubles and tags, one list entry per value.
#include "tagstream/valuecontent.h"

#include "basecraft/strutil.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/dump.h"
#include "tagstream/strm.h"

#include <cwchar>
#include <type_traits>

namespace NDcm {

namespace {

// True for the four integer kinds, false for double and CTag. Takes and GetType decide by it.
template <class T>
constexpr bool kInteger = std::is_integral_v<T>;

// The branch is chosen at compile time, so the format always matches the width of T. The VR
// matters for doubles alone, where it sets the number of significant digits.
template <class T>
CString FormatOne(T v, EVR vr) {
    (void)vr;
    if constexpr (std::is_same_v<T, int>)
        return FormatString(L"%d", v);
    else if constexpr (std::is_same_v<T, unsigned int>)
        return FormatString(L"%u", v);
    else if constexpr (std::is_same_v<T, long long>)
        return FormatString(L"%lld", v);
    else if constexpr (std::is_same_v<T, unsigned long long>)
        return FormatString(L"%llu", v);
    else if constexpr (std::is_same_v<T, double>)
        return FormatString(vr == EVR_DS ? L"%.9lg" : L"%.20lg", v);
    else
        return v.ToString();
}

// Reads as far as the text fits the type and never reports an error: "12abc" gives 12 and "abc"
// gives 0.
template <class T>
T ParseOne(const CString& text) {
    const wchar_t* p = text.GetString();
    if constexpr (std::is_same_v<T, int>)
        return static_cast<int>(std::wcstol(p, nullptr, 10));
    else if constexpr (std::is_same_v<T, unsigned int>)
        return static_cast<unsigned int>(std::wcstoul(p, nullptr, 10));
    else if constexpr (std::is_same_v<T, long long>)
        return std::wcstoll(p, nullptr, 10);
    else if constexpr (std::is_same_v<T, unsigned long long>)
        return std::wcstoull(p, nullptr, 10);
    else if constexpr (std::is_same_v<T, double>)
        return std::wcstod(p, nullptr);
    // A tag piece is the decimal 32-bit number, group in the high half.
    else
        return CTag(static_cast<unsigned int>(std::wcstoul(p, nullptr, 10)));
}

// One class serves every binary number kind. The many Set and Get overrides only forward to
// SetOne, SetList, GetOne and GetList, which settle at compile time, through Takes, whether the
// caller's type is converted or refused with Mismatch.
template <class T>
class TNumbers : public CValue::CContent {
public:
    using CContent::CContent;
    // The copy has its own list and the same VR; the caller owns it.
    CContent* Clone() const override { return new TNumbers(*this); }

    bool Set(CString text) override {
        RG<CString> pieces;
        NGStrUtil::Split(&pieces, text, L"\\");
        m_values.RemoveAll();
        // "10\20" becomes the entries 10 and 20. A piece that is no number is stored as 0, and the
        // call still succeeds.
        for (const CString& p : pieces) m_values.Add(ParseOne<T>(p));
        return true;
    }
    bool Set(int v) override { return SetOne(v); }
    bool Set(unsigned int v) override { return SetOne(v); }
    bool Set(long long v) override { return SetOne(v); }
    bool Set(unsigned long long v) override { return SetOne(v); }
    bool Set(double v) override { return SetOne(v); }
    bool Set(CTag v) override { return SetOne(v); }
    bool Set(const RG<int>& v) override { return SetList(v); }
    bool Set(const RG<unsigned int>& v) override { return SetList(v); }
    bool Set(const RG<long long>& v) override { return SetList(v); }
    bool Set(const RG<unsigned long long>& v) override { return SetList(v); }
    bool Set(const RG<double>& v) override { return SetList(v); }
    bool Set(const RG<CTag>& v) override { return SetList(v); }

    bool Get(int* out) const override { return GetOne(out); }
    bool Get(unsigned int* out) const override { return GetOne(out); }
    bool Get(long long* out) const override { return GetOne(out); }
    bool Get(unsigned long long* out) const override { return GetOne(out); }
    bool Get(double* out) const override { return GetOne(out); }
    bool Get(CTag* out) const override { return GetOne(out); }
    bool Get(RG<int>* out) const override { return GetList(out); }
    bool Get(RG<unsigned int>* out) const override { return GetList(out); }
    bool Get(RG<long long>* out) const override { return GetList(out); }
    bool Get(RG<unsigned long long>* out) const override { return GetList(out); }
    bool Get(RG<double>* out) const override { return GetList(out); }
    bool Get(RG<CTag>* out) const override { return GetList(out); }

    int GetVM() const override { return m_values.GetSize(); }
    bool IsEmpty() const override { return m_values.IsEmpty(); }
    CValue::EType GetType() const override {
        if constexpr (std::is_same_v<T, int> || std::is_same_v<T, long long>)
            return CValue::typeInt;
        else if constexpr (kInteger<T>)
            return CValue::typeUInt;
        else if constexpr (std::is_same_v<T, double>)
            return CValue::typeDouble;
        else
            return CValue::typeTag;
    }
    CString GetUnformattedString() const override { return Join(m_values.GetSize()); }
    unsigned long long GetStrmLength(const CCharsetInfo&) const override {
        // The width comes from the VR and not from T, because SS and SL share int but differ in
        // the stream. The count is widened first, so that the product is formed in 64 bits.
        return static_cast<unsigned long long>(m_values.GetSize()) * CValue::GetLengthFromVR(m_vr);
    }
    bool ReadFrom(CStrm* strm, unsigned int length, const CSet&) override {
        // The VR goes along with the list because T alone does not tell the width of the stored
        // values.
        return strm->ReadArray(&m_values, m_vr, length);
    }
    void WriteToX(CStrm* strm, CTag tag, const CSet*) const override { strm->WriteArrayX(m_values, tag, m_vr); }

    void Dump(CDump* dump) const override {
        if (m_values.GetSize() == 1) {
            const T& v = m_values[0];
            // 64-bit integers are handed over as text; the other types use the dump's own output
            // for them.
            if constexpr (std::is_same_v<T, long long> || std::is_same_v<T, unsigned long long>)
                *dump << FormatOne(v, m_vr);
            else
                *dump << v;
            return;
        }
        // Long lists are cut to keep the dump short: of eight values the first six appear,
        // followed by "...".
        CString text = Join(6);
        if (m_values.GetSize() > 6) text += L"...";
        *dump << text;
    }

private:
    // Integers take integers of every width (cut to the content's own);
    // doubles and tags only their own type.
    template <class S>
    static constexpr bool Takes() {
        // The same test serves both directions. An int content can be set from or read as unsigned
        // long long, but not double; a double content refuses even int.
        if constexpr (kInteger<T>)
            return kInteger<S>;
        else
            return std::is_same_v<S, T>;
    }
    // Replaces the whole list by one value. The cast does not check the range: 5000000000 put into
    // an unsigned int content is stored as 705032704.
    template <class S>
    bool SetOne(S v) {
        if constexpr (Takes<S>()) {
            m_values.RemoveAll();
            m_values.Add(static_cast<T>(v));
            return true;
        } else {
            return Mismatch();
        }
    }
    // Replaces the whole list, converting entry by entry as SetOne does. An empty list is accepted
    // and leaves the content empty.
    template <class S>
    bool SetList(const RG<S>& v) {
        if constexpr (Takes<S>()) {
            m_values.RemoveAll();
            for (const S& s : v) m_values.Add(static_cast<T>(s));
            return true;
        } else {
            return Mismatch();
        }
    }
    template <class S>
    bool GetOne(S* out) const {
        if constexpr (Takes<S>()) {
            // A single read needs exactly one value. With none or several it fails without the
            // warning and leaves out unchanged; the warning is kept for a type that does not fit.
            if (m_values.GetSize() != 1) return false;
            *out = static_cast<S>(m_values[0]);
            return true;
        } else {
            return Mismatch();
        }
    }
    // Unlike GetOne this succeeds for any number of values, with an empty result for none. On a
    // type mismatch out keeps its former entries.
    template <class S>
    bool GetList(RG<S>* out) const {
        if constexpr (Takes<S>()) {
            out->RemoveAll();
            for (const T& t : m_values) out->Add(static_cast<S>(t));
            return true;
        } else {
            return Mismatch();
        }
    }
    // count is an upper limit, so a shorter list is joined whole.
    CString Join(int count) const {
        RG<CString> texts;
        for (int i = 0; i < m_values.GetSize() && i < count; ++i) texts.Add(FormatOne(m_values[i], m_vr));
        return NGStrUtil::Join(texts, L"\\");
    }

    // One entry per value, in stream order; its size is the VM, and no entries means an empty
    // value.
    RG<T> m_values;
};

} // namespace

// Gives a new content that the caller owns, or null for a VR that is not a number kind.
// CContent::Create relies on that null to fall back to binary data, so a new number VR has to be
// added here to be held as numbers.
CValue::CContent* CreateNumberContent(EVR vr) {
    switch (vr) {
    case EVR_SL:
    // 16-bit integers are held in 32 bits and FL in a double; the VR kept in the content brings
    // back the narrower width for the stream.
    case EVR_SS: return new TNumbers<int>(vr);
    case EVR_UL:
    case EVR_US:
    case EVR_OL: return new TNumbers<unsigned int>(vr);
    case EVR_SV: return new TNumbers<long long>(vr);
    case EVR_UV:
    case EVR_OV: return new TNumbers<unsigned long long>(vr);
    case EVR_FD:
    case EVR_FL:
    case EVR_OF:
    case EVR_OD: return new TNumbers<double>(vr);
    case EVR_AT: return new TNumbers<CTag>(vr);
    default: return nullptr;
    }
}

} // namespace NDcm
