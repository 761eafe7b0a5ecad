// The text content (the string VRs) and the shared content of values without VR.
#include "tagstream/valuecontent.h"

#include "basecraft/strutil.h"
#include "platform/oledatetime.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/datetimetext.h"
#include "tagstream/dump.h"
#include "tagstream/strm.h"

#include <cwchar>
#include <ostream>
#include <sstream>

namespace NDcm {

namespace {

// The VRs whose text is read as a date or time; the date getters and GetType depend on it.
bool IsDateVR(EVR vr) { return vr == EVR_DA || vr == EVR_TM || vr == EVR_DT; }

// Nine significant digits keep a DS value within the 16 characters that DICOM allows: the long
// case -1.23456789e-100 takes exactly 16.
CString FormatDouble(double value, EVR vr) { return FormatString(vr == EVR_DS ? L"%.9lg" : L"%.20lg", value); }

// For the four integer types only: the last branch takes whatever is left as unsigned long long,
// so doubles have to go through FormatDouble.
template <class T>
CString FormatNumber(T value) {
    if constexpr (std::is_same_v<T, int>)
        return FormatString(L"%d", value);
    else if constexpr (std::is_same_v<T, unsigned int>)
        return FormatString(L"%u", value);
    else if constexpr (std::is_same_v<T, long long>)
        return FormatString(L"%lld", value);
    else
        return FormatString(L"%llu", value);
}

// Decimal conversion that stops at the first character that does not fit; 0 when none does.
template <class T>
T ParseNumber(const CString& text) {
    if constexpr (std::is_same_v<T, int>)
        return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10));
    else if constexpr (std::is_same_v<T, unsigned int>)
        return static_cast<unsigned int>(std::wcstoul(text.GetString(), nullptr, 10));
    else if constexpr (std::is_same_v<T, long long>)
        return std::wcstoll(text.GetString(), nullptr, 10);
    else if constexpr (std::is_same_v<T, unsigned long long>)
        return std::wcstoull(text.GetString(), nullptr, 10);
    else
        return std::wcstod(text.GetString(), nullptr);
}

// Keeps all values in one string, separated by backslashes as in the stream. Setters format into
// that string and getters parse it again at each call, so no parsed copy has to be kept in step
// with it.
class CTextContent : public CValue::CContent {
public:
    using CContent::CContent;
    CContent* Clone() const override { return new CTextContent(*this); }

    bool Set(CString text) override {
        // In a single-value VR the backslash is ordinary text, so only the blanks at the end go.
        // In the others it separates values, and the trimming works around it.
        if (CValue::IsSingleValueVR(m_vr))
            text.TrimRight(L' ');
        else
            NGStrUtil::TrimAround(&text, L'\\');
        m_text = text;
        return true;
    }
    // The number setters accept any text VR, while the getters below serve numbers from IS or DS
    // only.
    bool Set(int v) override {
        m_text = FormatNumber(v);
        return true;
    }
    bool Set(unsigned int v) override {
        m_text = FormatNumber(v);
        return true;
    }
    bool Set(long long v) override {
        m_text = FormatNumber(v);
        return true;
    }
    bool Set(unsigned long long v) override {
        m_text = FormatNumber(v);
        return true;
    }
    bool Set(double v) override {
        m_text = FormatDouble(v, m_vr);
        return true;
    }
    bool Set(const COleDateTime& v) override {
        // The VR picks the form of the text, so the same date-time gives different strings under
        // DA, TM and DT.
        m_text = NDateTime::GetStringFromDateTime(v, m_vr);
        return true;
    }
    bool Set(const RG<CString>& v) override {
        // Joining would put backslashes into a text that cannot be split again, so the list is
        // refused and the old text stays.
        if (CValue::IsSingleValueVR(m_vr)) return false;
        m_text = NGStrUtil::JoinTrimmed(v, L"\\");
        return true;
    }
    bool Set(const RG<int>& v) override { return JoinNumbers(v); }
    bool Set(const RG<unsigned int>& v) override { return JoinNumbers(v); }
    bool Set(const RG<long long>& v) override { return JoinNumbers(v); }
    bool Set(const RG<unsigned long long>& v) override { return JoinNumbers(v); }
    bool Set(const RG<double>& v) override {
        RG<CString> texts;
        for (double d : v) texts.Add(FormatDouble(d, m_vr));
        m_text = NGStrUtil::Join(texts, L"\\");
        return true;
    }
    bool Set(const RG<COleDateTime>& v) override {
        RG<CString> texts;
        for (const COleDateTime& d : v) texts.Add(NDateTime::GetStringFromDateTime(d, m_vr));
        m_text = NGStrUtil::Join(texts, L"\\");
        return true;
    }

    // Integers are served from IS and doubles from DS, with no crossing: a DS text "3" is not
    // given out as an int. The refusal is silent, without the mismatch warning.
    bool Get(int* out) const override { return GetOne(out, EVR_IS); }
    bool Get(unsigned int* out) const override { return GetOne(out, EVR_IS); }
    bool Get(long long* out) const override { return GetOne(out, EVR_IS); }
    bool Get(unsigned long long* out) const override { return GetOne(out, EVR_IS); }
    bool Get(double* out) const override { return GetOne(out, EVR_DS); }
    bool Get(RG<int>* out) const override { return GetList(out, EVR_IS); }
    bool Get(RG<unsigned int>* out) const override { return GetList(out, EVR_IS); }
    bool Get(RG<long long>* out) const override { return GetList(out, EVR_IS); }
    bool Get(RG<unsigned long long>* out) const override { return GetList(out, EVR_IS); }
    bool Get(RG<double>* out) const override { return GetList(out, EVR_DS); }
    // The result tells only that the VR is a date or time kind, not that the text could be read as
    // one.
    bool Get(COleDateTime* out) const override {
        if (!IsDateVR(m_vr)) return false;
        *out = NDateTime::GetOleDateTimeFromString(m_text, m_vr);
        return true;
    }
    bool Get(RG<COleDateTime>* out) const override {
        if (!IsDateVR(m_vr)) return false;
        RG<CString> pieces;
        NGStrUtil::Split(&pieces, m_text, L"\\");
        out->RemoveAll();
        // Each piece is converted by itself, so the list has one entry per piece even where a
        // piece is not a date.
        for (const CString& p : pieces) out->Add(NDateTime::GetOleDateTimeFromString(p, m_vr));
        return true;
    }
    bool Get(RG<CString>* out) const override {
        out->RemoveAll();
        // The whole text is one entry, backslashes included. An empty text gives no entry, in step
        // with the 0 of GetVM.
        if (CValue::IsSingleValueVR(m_vr)) {
            if (!m_text.IsEmpty()) out->Add(m_text);
        } else {
            NGStrUtil::Split(out, m_text, L"\\");
        }
        return true;
    }

    CString GetString() const override { return m_text; }
    int GetVM() const override {
        if (m_text.IsEmpty()) return 0;
        if (CValue::IsSingleValueVR(m_vr)) return 1;
        // One more than the number of backslashes, so empty values count too: "a\\b" has two
        // separators and gives 3.
        int count = 1;
        for (int i = 0; i < m_text.GetLength(); ++i)
            if (m_text[i] == L'\\') ++count;
        return count;
    }
    bool IsEmpty() const override { return m_text.IsEmpty(); }
    CValue::EType GetType() const override { return IsDateVR(m_vr) ? CValue::typeDateTime : CValue::typeString; }
    CString GetUnformattedString() const override { return m_text; }

    unsigned long long GetStrmLength(const CCharsetInfo& charset) const override {
        if (m_text.IsEmpty()) return 0;
        // Outside the VRs that depend on the character set a character counts as one byte. The
        // length is that of the bare text, without a pad: "ABC" gives 3.
        if (!CValue::IsSpecificCharsetVR(m_vr)) return static_cast<unsigned long long>(m_text.GetLength());
        RG<char> bytes;
        // A character may take several bytes here, so the text has to be converted to learn its
        // length.
        charset.ConvertStringToMultiByte(&bytes, m_text, CCharsetInfo::GetCharsetDelimiters(m_vr), m_vr != EVR_PN);
        return static_cast<unsigned long long>(bytes.GetSize());
    }

    bool ReadFrom(CStrm* strm, unsigned int length, const CSet& set) override {
        // Only the pad blank of an even length goes: other blanks are the
        // writer's and stay, so that a value read and written again keeps
        // its bytes.
        CString text;
        // Reads into a local text, so a failed read leaves the former value in place.
        if (!strm->ReadString(&text, m_vr, length, set)) return false;
        std::wstring& chars = text.Str();
        // At most one blank goes: four bytes "AB" and two blanks keep one of them. With an odd
        // length nothing was padded, so a blank at the end stays. The text is stored directly,
        // because Set would trim more.
        if (length % 2 == 0 && !chars.empty() && chars.back() == L' ') chars.pop_back();
        m_text = std::move(text);
        return true;
    }
    void WriteToX(CStrm* strm, CTag tag, const CSet* set) const override { strm->WriteStringX(m_text, tag, m_vr, set); }

    void Dump(CDump* dump) const override {
        const int vm = GetVM();
        if (vm == 1) {
            // A single UI value is dumped through CGUID instead of as plain text.
            if (m_vr == EVR_UI)
                *dump << CGUID(m_text);
            else
                *dump << m_text;
            return;
        }
        // Reached with no value or several: "a\b" is shown as "[2]: a\b" and an empty text with a
        // count of 0.
        dump->SetWidth(0);
        *dump << L"[" << vm << L"]: " << m_text;
    }

private:
    template <class T>
    bool JoinNumbers(const RG<T>& values) {
        RG<CString> texts;
        for (T v : values) texts.Add(FormatNumber(v));
        m_text = NGStrUtil::Join(texts, L"\\");
        return true;
    }
    // Unlike the binary numbers this does not ask for exactly one value: the conversion stops at
    // the backslash, so "5\6" gives 5, and an empty text gives 0 with a result of true.
    template <class T>
    bool GetOne(T* out, EVR served) const {
        if (m_vr != served) return false;
        *out = ParseNumber<T>(m_text);
        return true;
    }
    // The VR is tested before out is emptied, so a refused call leaves the list as it was.
    template <class T>
    bool GetList(RG<T>* out, EVR served) const {
        if (m_vr != served) return false;
        RG<CString> pieces;
        NGStrUtil::Split(&pieces, m_text, L"\\");
        out->RemoveAll();
        for (const CString& p : pieces) out->Add(ParseNumber<T>(p));
        return true;
    }

    // The values without the pad blank of the stream; an empty string means that there is no
    // value.
    CString m_text;
};

// The one content of every value without VR: immutable, never cloned nor deleted.
class CNoneContent : public CValue::CContent {
public:
    CNoneContent() : CContent(EVR_NONE) {}
    // Hands out the same object as its own clone; the cast is needed because Clone returns a
    // non-const pointer. Sharing works because the content has no value to change: the inherited
    // setters fail and ReadFrom refuses.
    CContent* Clone() const override { return const_cast<CNoneContent*>(this); }
    bool IsEmpty() const override { return true; }
    int GetVM() const override { return 0; }
    bool IsValid() const override { return false; }
    CString GetUnformattedString() const override { return L"void"; }
    unsigned long long GetStrmLength(const CCharsetInfo&) const override { return 0; }
    bool ReadFrom(CStrm*, unsigned int, const CSet&) override { return false; }
    void WriteToX(CStrm*, CTag, const CSet*) const override {}
    void Dump(CDump*) const override {}
};

} // namespace

CValue::CContent* CValue::CContent::GetNone() {
    // Made at the first call, so it is ready even for values built during static initialisation.
    // It does not come from operator new, so whoever lets a content go has to leave this one out.
    static CNoneContent none;
    return &none;
}

CValue::CContent* CreateTextContent(EVR vr) { return new CTextContent(vr); }

} // namespace NDcm
