// The typed tags of a configuration key: reads through both layers, writes
// into the user's copy (or the machine key itself).
#include "basecraft/gkey.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkeystatics.h"
#include "basecraft/strutil.h"

namespace {

bool UseRegistry() { return CGKeyStatics::Get().bUseRegistry; }

template <class T>
T Limit(T value, T min, T max) {
    if (min == 0 && max == 0) return value;
    if (value < min) value = min;
    if (value > max) value = max;
    return value;
}

RG<CString> WithMarker(const RG<CString>& values, const CString& emptyMarker) {
    RG<CString> out(values);
    if (!emptyMarker.IsEmpty())
        for (CString& v : out)
            if (v.IsEmpty()) v = emptyMarker;
    return out;
}

} // namespace

template <class T>
bool CGKey::ReadLayered(T* value, const wchar_t* name) const {
    if (!UseRegistry()) return false;
    CheckReadKey();
    T v{};
    if ((m_keyRead.IsOpen() && m_keyRead.GetValue(&v, name)) ||
        (m_keyMachine.IsOpen() && m_keyMachine.GetValue(&v, name))) {
        *value = std::move(v);
        return true;
    }
    return false;
}

template <class T>
bool CGKey::WriteTag(const wchar_t* name, const T& value) {
    if (!UseRegistry() || !CheckWriteKey()) return false;
    return m_keyWrite.SetValue(name, value);
}

void CGKey::PostProcessList(RG<CString>* values, bool expand, const CString& emptyMarker) {
    auto& v = values->Vector();
    std::erase_if(v, [](const CString& s) { return s.IsEmpty(); });
    if (!emptyMarker.IsEmpty())
        for (CString& s : v)
            if (s == emptyMarker) s.Empty();
    if (expand) ExpandMultiString(values);
}

void CGKey::LogTagReadError(const wchar_t* name, const wchar_t* typeText) const {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10595,
                        NGEventLog::CMessage(L"%1%2%3: %4: tag could not be read")
                            << m_strName << L"\\" << CString(name) << CString(typeText));
}

// ---- silent reads ---------------------------------------------------------------

bool CGKey::GetTagInt(int* value, const wchar_t* name) const {
    DWORD v = 0;
    if (!ReadLayered(&v, name)) return false;
    *value = static_cast<int>(v);
    return true;
}

bool CGKey::GetTagDWORD(DWORD* value, const wchar_t* name) const { return ReadLayered(value, name); }

bool CGKey::GetTagBool(bool* value, const wchar_t* name) const {
    DWORD v = 0;
    if (!ReadLayered(&v, name)) return false;
    *value = v != 0;
    return true;
}

bool CGKey::GetTagCString(CString* value, const wchar_t* name, bool expand) const {
    if (!ReadLayered(value, name)) return false;
    if (expand) ExpandString(value);
    return true;
}

bool CGKey::GetTagDouble(double* value, const wchar_t* name) const { return ReadLayered(value, name); }

bool CGKey::GetTagRGCString(RG<CString>* values, const wchar_t* name, bool expand, const CString& emptyMarker) const {
    if (!ReadLayered(values, name)) return false;
    PostProcessList(values, expand, emptyMarker);
    return true;
}

// ---- reads with a default ---------------------------------------------------------

int CGKey::GetTagInt(const wchar_t* name, int defaultValue, bool store) {
    int v = 0;
    if (GetTagInt(&v, name)) return v;
    if (store) SetTagInt(name, defaultValue, false);
    return defaultValue;
}

int CGKey::GetTagInt(const wchar_t* name, int defaultValue, int min, int max, bool store) {
    int v = 0;
    if (GetTagInt(&v, name)) return Limit(v, min, max);
    if (store) SetTagInt(name, defaultValue, false);
    return defaultValue;
}

DWORD CGKey::GetTagDWORD(const wchar_t* name, DWORD defaultValue, bool store) {
    DWORD v = 0;
    if (GetTagDWORD(&v, name)) return v;
    if (store) SetTagDWORD(name, defaultValue, false);
    return defaultValue;
}

DWORD CGKey::GetTagDWORD(const wchar_t* name, DWORD defaultValue, DWORD min, DWORD max, bool store) {
    DWORD v = 0;
    if (GetTagDWORD(&v, name)) return Limit(v, min, max);
    if (store) SetTagDWORD(name, defaultValue, false);
    return defaultValue;
}

bool CGKey::GetTagBool(const wchar_t* name, bool defaultValue, bool store) {
    bool v = false;
    if (GetTagBool(&v, name)) return v;
    if (store) SetTagBool(name, defaultValue, false);
    return defaultValue;
}

CString CGKey::GetTagCString(const wchar_t* name, const CString& defaultValue, bool expand, bool store) {
    CString v;
    if (!GetTagCString(&v, name, false)) {
        v = defaultValue;
        if (store) SetTagCString(name, defaultValue, false);
    }
    if (expand) ExpandString(&v);
    return v;
}

double CGKey::GetTagDouble(const wchar_t* name, double defaultValue, bool store) {
    double v = 0;
    if (GetTagDouble(&v, name)) return v;
    if (store) SetTagDouble(name, defaultValue, false);
    return defaultValue;
}

double CGKey::GetTagDouble(const wchar_t* name, double defaultValue, double min, double max, bool store) {
    double v = 0;
    if (GetTagDouble(&v, name)) return Limit(v, min, max);
    if (store) SetTagDouble(name, defaultValue, false);
    return defaultValue;
}

void CGKey::GetTagRGCString(RG<CString>* values, const wchar_t* name, const wchar_t* defaultText, bool expand,
                            const CString& emptyMarker, bool store) {
    if (!ReadLayered(values, name)) {
        NGStrUtil::Split(values, defaultText, L"\n");
        if (store) SetTagRGCString(name, *values, false, CString());
    }
    PostProcessList(values, expand, emptyMarker);
}

// ---- writes -----------------------------------------------------------------------

bool CGKey::SetTagInt(const wchar_t* name, int value, bool skipEqual) {
    return SetTagDWORD(name, static_cast<DWORD>(value), skipEqual);
}

bool CGKey::SetTagDWORD(const wchar_t* name, DWORD value, bool skipEqual) {
    DWORD current = 0;
    if (skipEqual && GetTagDWORD(&current, name) && current == value) return true;
    return WriteTag(name, value);
}

bool CGKey::SetTagBool(const wchar_t* name, bool value, bool skipEqual) {
    bool current = false;
    if (skipEqual && GetTagBool(&current, name) && current == value) return true;
    return WriteTag(name, static_cast<DWORD>(value ? 1 : 0));
}

bool CGKey::SetTagCString(const wchar_t* name, const CString& value, bool skipEqual) {
    CString current;
    if (skipEqual && GetTagCString(&current, name, false) && current == value) return true;
    return WriteTag(name, value);
}

bool CGKey::SetTagDouble(const wchar_t* name, double value, bool skipEqual) {
    double current = 0;
    if (skipEqual && GetTagDouble(&current, name) && current == value) return true;
    return WriteTag(name, CGRegKey::DoubleToText(value));
}

bool CGKey::SetTagRGCString(const wchar_t* name, const RG<CString>& values, bool skipEqual,
                            const CString& emptyMarker) {
    const RG<CString> stored = WithMarker(values, emptyMarker);
    RG<CString> current;
    if (skipEqual && GetTagRGCString(&current, name, false, CString()) && current == stored) return true;
    return WriteTag(name, stored);
}

// ---- convenience reads ---------------------------------------------------------------

bool CGKey::GetValue(const wchar_t* name, bool defaultValue) { return GetTagBool(name, defaultValue, false); }

int CGKey::GetValue(const wchar_t* name, int defaultValue, int min, int max) {
    return GetTagInt(name, defaultValue, min, max, false);
}

long CGKey::GetValue(const wchar_t* name, long defaultValue, long min, long max) {
    return GetTagInt(name, static_cast<int>(defaultValue), static_cast<int>(min), static_cast<int>(max), false);
}

unsigned int CGKey::GetValue(const wchar_t* name, unsigned int defaultValue, unsigned int min, unsigned int max) {
    return GetTagDWORD(name, defaultValue, min, max, false);
}

double CGKey::GetValue(const wchar_t* name, double defaultValue, double min, double max) {
    return GetTagDouble(name, defaultValue, min, max, false);
}

CString CGKey::GetValue(const wchar_t* name, const CString& defaultValue) {
    return GetTagCString(name, defaultValue, true, false);
}

CString CGKey::GetValue(const wchar_t* name, const wchar_t* defaultValue) {
    return GetTagCString(name, CString(defaultValue), true, false);
}

// ---- older operations -------------------------------------------------------------------

int CGKey::GetString(const wchar_t* name, CString* value, const wchar_t* defaultValue, int expand) {
    if (ReadLayered(value, name)) {
        if (expand) ExpandString(value);
        return 1;
    }
    if (defaultValue) {
        *value = defaultValue;
        return 0;
    }
    LogTagReadError(name, L"string");
    value->Empty();
    return 0;
}

int CGKey::GetDWORD(const wchar_t* name, DWORD* value, DWORD defaultValue, DWORD min, DWORD max) {
    *value = defaultValue;
    if (UseRegistry()) {
        CheckReadKey();
        // A value out of range in one layer is not taken; the next layer is tried.
        for (const CGRegKey* layer : {&m_keyRead, &m_keyMachine}) {
            DWORD v = 0;
            if (!layer->IsOpen() || !layer->GetValue(&v, name)) continue;
            if ((min == 0 && max == 0) || (v >= min && v <= max)) {
                *value = v;
                return 1;
            }
            if (min != 0 && v < min)
                *value = min;
            else if (v > max)
                *value = max;
        }
    }
    LogTagReadError(name, L"DWORD");
    return 0;
}

int CGKey::GetBOOL(const wchar_t* name, int* value, int defaultValue) {
    *value = defaultValue;
    DWORD v = 0;
    if (ReadLayered(&v, name)) {
        *value = v != 0 ? 1 : 0;
        return 1;
    }
    LogTagReadError(name, L"BOOL");
    return 0;
}

int CGKey::GetDouble(const wchar_t* name, double* value, double defaultValue, double min, double max) {
    *value = defaultValue;
    CString text;
    if (GetString(name, &text, nullptr, 1)) {
        const double v = CGRegKey::TextToDouble(text);
        if ((min == 0 && max == 0) || (v >= min && v <= max)) {
            *value = v;
            return 1;
        }
        *value = v < min ? min : max;
    }
    LogTagReadError(name, L"double");
    return 0;
}

int CGKey::GetMultiString(const wchar_t* name, RG<CString>* values, const wchar_t* defaultText, int expand,
                          const CString& emptyMarker) {
    values->RemoveAll();
    const bool found = ReadLayered(values, name);
    if (!found && defaultText && *defaultText) NGStrUtil::Split(values, defaultText, L"\n");
    PostProcessList(values, expand != 0, emptyMarker);
    if (found) return 1;
    LogTagReadError(name, L"multi-string");
    return 0;
}

int CGKey::SetString(const wchar_t* name, const CString& value, int skipEqual) {
    CString current;
    if (skipEqual && GetString(name, &current, nullptr, 1) && current == value) return 1;
    return WriteTag(name, value) ? 1 : 0;
}

int CGKey::SetDWORD(const wchar_t* name, DWORD value, int skipEqual) {
    DWORD current = 0;
    if (skipEqual && GetDWORD(name, &current, 0, 0, 0) && current == value) return 1;
    return WriteTag(name, value) ? 1 : 0;
}

int CGKey::SetBOOL(const wchar_t* name, int value, int skipEqual) {
    int current = 0;
    if (skipEqual && GetBOOL(name, &current, 0) && (current != 0) == (value != 0)) return 1;
    return WriteTag(name, static_cast<DWORD>(value ? 1 : 0)) ? 1 : 0;
}

int CGKey::SetDouble(const wchar_t* name, double value, int skipEqual) {
    double current = 0;
    if (skipEqual && GetDouble(name, &current, 0, 0, 0) && current == value) return 1;
    return SetString(name, CGRegKey::DoubleToText(value), 0);
}

int CGKey::SetMultiString(const wchar_t* name, const RG<CString>& values, int skipEqual, const CString& emptyMarker) {
    const RG<CString> stored = WithMarker(values, emptyMarker);
    RG<CString> current;
    if (skipEqual && GetMultiString(name, &current, nullptr, 1, CString()) && current == stored) return 1;
    return WriteTag(name, stored) ? 1 : 0;
}

int CGKey::SetOption(const wchar_t* name, const CString& value, int skipEqual) {
    return SetString(name, value, skipEqual);
}

int CGKey::GetOption(const wchar_t* name, CString* value, const wchar_t* defaultValue, const wchar_t* const* options) {
    *value = defaultValue;
    if (!UseRegistry()) return 0;
    const CString text = GetTagCString(name, CString(defaultValue), false, false);
    for (const wchar_t* const* option = options; option && *option; ++option) {
        if (text.CompareNoCase(*option) == 0) {
            *value = *option;
            return 1;
        }
    }
    return 0;
}
