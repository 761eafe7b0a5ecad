/*
 * Gives callers one key type whose work is done by a backend object picked when the key is
 * constructed. A registered document source that has a document loaded supplies the backend,
 * otherwise it is the registry one, and a key keeps it until another key is assigned to it.
 * Operations are handed on to that backend. Added here are the conversion of int, bool and double
 * to the stored DWORD and text forms, defaults for values that cannot be read, and the tree copy
 * that backends share.
 */
#include "basecraft/registry.h"

#include "basecraft/registryconfig.h"
#include "basecraft/strutil.h"
#include "platform/cruntime.h"

#include <charconv>
#include <clocale>
#include <cwchar>

namespace {

struct CRootName {
    // A function instead of a value, so the root handle is fetched at each look-up and not when
    // the table is initialised.
    HKEY (*key)();
    const wchar_t* shortName;
    const wchar_t* longName;
};

// Searched in this order.
const CRootName kRootNames[] = {
    {[] { return HKEY_LOCAL_MACHINE; }, L"HKLM", L"HKEY_LOCAL_MACHINE"},
    {[] { return HKEY_CURRENT_USER; }, L"HKCU", L"HKEY_CURRENT_USER"},
    {[] { return HKEY_CURRENT_CONFIG; }, L"HKCC", L"HKEY_CURRENT_CONFIG"},
    {[] { return HKEY_CLASSES_ROOT; }, L"HKCR", L"HKEY_CLASSES_ROOT"},
    {[] { return HKEY_USERS; }, L"HKU", L"HKEY_USERS"},
};

// Not owned: the object must stay valid for as long as it is set here, since constructing a key
// calls into it. Access takes no lock, so set it before other threads construct keys.
IConfigDocumentSource* g_documentSource = nullptr;

} // namespace

// The caller owns the result. Even a key that starts closed has its store settled here: one
// constructed before a document is loaded goes on using the registry when it is opened later.
CConfiguration* CGRegKey::CreateConfiguration(bool withHandle, HKEY key, const CString& name, HKEY root) {
    if (g_documentSource && g_documentSource->IsLoaded())
        return g_documentSource->CreateConfiguration(withHandle, key, name, root);
    return withHandle ? new CRegistryConfig(key, name, root) : new CRegistryConfig();
}

CGRegKey::CGRegKey() : m_pConfig(CreateConfiguration(false, nullptr, CString(), nullptr)) {}

CGRegKey::CGRegKey(HKEY key) : m_pConfig(CreateConfiguration(true, key, CString(), key)) {}

CGRegKey::CGRegKey(HKEY key, const CString& name, HKEY root) : m_pConfig(CreateConfiguration(true, key, name, root)) {}

// Clone yields the same kind of backend as the other key has, whatever document has been loaded
// since.
CGRegKey::CGRegKey(const CGRegKey& other) : m_pConfig(other.m_pConfig->Clone()) {}

CGRegKey& CGRegKey::operator=(const CGRegKey& other) {
    // Without this test a self-assignment would close the key first and then clone the closed
    // backend.
    if (this == &other) return *this;
    Close();
    // The whole backend is replaced, so assignment can move this key from one store to the other.
    m_pConfig.reset(other.m_pConfig->Clone());
    return *this;
}

CGRegKey::~CGRegKey() { Close(); }

bool CGRegKey::IsOpen() const { return m_pConfig->IsOpen(); }
bool CGRegKey::Attach(HKEY key) { return m_pConfig->Attach(key); }
HKEY CGRegKey::Detach() { return m_pConfig->Detach(); }
HKEY CGRegKey::GetHandle() const { return m_pConfig->GetHandle(); }
HKEY CGRegKey::GetHandleRoot() const { return m_pConfig->GetHandleRoot(); }
std::unique_ptr<CConfigurationUndo> CGRegKey::KeepForUndo() const { return m_pConfig->KeepForUndo(); }
CString CGRegKey::GetName(bool leafOnly) const { return m_pConfig->GetName(leafOnly); }
bool CGRegKey::Copy(const CGRegKey& source, bool recursive) { return m_pConfig->Copy(source, recursive); }

bool CGRegKey::Open(const CGRegKey& parent, const CString& path, DWORD access, bool create) {
    return m_pConfig->Open(parent, path, access, create);
}

bool CGRegKey::Open(HKEY root, const CString& path, DWORD access, bool create) {
    return m_pConfig->Open(root, path, access, create);
}

bool CGRegKey::Open(const CString& fullPath, DWORD access, bool create) {
    return m_pConfig->Open(fullPath, access, create);
}

bool CGRegKey::Close() { return m_pConfig->Close(); }
bool CGRegKey::DeleteKey(const CString& subKey, bool recursive) { return m_pConfig->DeleteKey(subKey, recursive); }
bool CGRegKey::DeleteValue(const wchar_t* name) { return m_pConfig->DeleteValue(name); }
bool CGRegKey::EnumKeys(RG<CString>* names) const { return m_pConfig->EnumKeys(names); }
bool CGRegKey::EnumValues(RG<CString>* names) const { return m_pConfig->EnumValues(names); }
bool CGRegKey::GetType(DWORD* type, const wchar_t* name) const { return m_pConfig->GetType(type, name); }

bool CGRegKey::GetValue(RG<CString>* values, const wchar_t* name) const { return m_pConfig->GetValue(values, name); }
bool CGRegKey::GetValue(CString* value, const wchar_t* name) const { return m_pConfig->GetValue(value, name); }
bool CGRegKey::GetValue(DWORD* value, const wchar_t* name) const { return m_pConfig->GetValue(value, name); }

bool CGRegKey::GetValue(RG<BYTE>* data, DWORD* type, const wchar_t* name) const {
    return m_pConfig->GetValue(data, type, name);
}

bool CGRegKey::GetValue(int* value, const wchar_t* name) const {
    DWORD v = 0;
    // On failure *value keeps what the caller put there; the bool and double forms below do the
    // same.
    if (!GetValue(&v, name)) return false;
    *value = static_cast<int>(v);
    return true;
}

bool CGRegKey::GetValue(bool* value, const wchar_t* name) const {
    DWORD v = 0;
    if (!GetValue(&v, name)) return false;
    *value = v != 0;
    return true;
}

// Doubles are stored as text, so the value has to be readable as a string; one stored as a DWORD
// fails in the registry backend.
bool CGRegKey::GetValue(double* value, const wchar_t* name) const {
    CString text;
    if (!GetValue(&text, name)) return false;
    *value = TextToDouble(text);
    return true;
}

bool CGRegKey::SetValue(const wchar_t* name, const RG<CString>& values) { return m_pConfig->SetValue(name, values); }
bool CGRegKey::SetValue(const wchar_t* name, const CString& value) { return m_pConfig->SetValue(name, value); }
bool CGRegKey::SetValue(const wchar_t* name, const wchar_t* value) { return m_pConfig->SetValue(name, CString(value)); }
bool CGRegKey::SetValue(const wchar_t* name, DWORD value) { return m_pConfig->SetValue(name, value); }
bool CGRegKey::SetValue(const wchar_t* name, int value) { return m_pConfig->SetValue(name, static_cast<DWORD>(value)); }
bool CGRegKey::SetValue(const wchar_t* name, bool value) {
    return m_pConfig->SetValue(name, static_cast<DWORD>(value ? 1 : 0));
}
bool CGRegKey::SetValue(const wchar_t* name, double value) { return m_pConfig->SetValue(name, DoubleToText(value)); }

bool CGRegKey::SetValue(const wchar_t* name, const RG<BYTE>& data, DWORD type) {
    return m_pConfig->SetValue(name, data, type);
}

namespace {

// Writes a default through a second handle on the same key, opened for writing.
template <class T>
void StoreDefault(const CGRegKey& key, const wchar_t* name, const T& value) {
    // The caller's key may be open for reading only. The empty path opens the same key again, now
    // with write access; if that fails the default is simply not stored, and the caller still gets
    // it.
    CGRegKey writer;
    if (writer.Open(key, CString(), KEY_WRITE, false)) writer.SetValue(name, value);
}

} // namespace

// Any failed read counts as a missing value. The default is returned whether or not storing it
// succeeds.
DWORD CGRegKey::GetValue(const wchar_t* name, DWORD defaultValue, bool store) {
    DWORD v = 0;
    if (GetValue(&v, name)) return v;
    if (store) StoreDefault(*this, name, defaultValue);
    return defaultValue;
}

// The round trip through DWORD keeps negative numbers: a default of -1 is stored as 4294967295 and
// comes back as -1.
int CGRegKey::GetValue(const wchar_t* name, int defaultValue, bool store) {
    return static_cast<int>(GetValue(name, static_cast<DWORD>(defaultValue), store));
}

bool CGRegKey::GetValue(const wchar_t* name, bool defaultValue, bool store) {
    bool v = false;
    if (GetValue(&v, name)) return v;
    if (store) StoreDefault(*this, name, defaultValue);
    return defaultValue;
}

CString CGRegKey::GetValue(const wchar_t* name, const CString& defaultValue, bool store) {
    CString v;
    if (GetValue(&v, name)) return v;
    if (store) StoreDefault(*this, name, defaultValue);
    return defaultValue;
}

CString CGRegKey::GetValue(const wchar_t* name, const wchar_t* defaultValue, bool store) {
    return GetValue(name, CString(defaultValue), store);
}

double CGRegKey::GetValue(const wchar_t* name, double defaultValue, bool store) {
    double v = 0;
    if (GetValue(&v, name)) return v;
    if (store) StoreDefault(*this, name, defaultValue);
    return defaultValue;
}

// Unlike the other default forms, this one leaves splitting the default text and storing it to the
// backend.
void CGRegKey::GetValue(RG<CString>* values, const wchar_t* name, const wchar_t* defaultText, bool store) {
    m_pConfig->GetValue(values, name, defaultText, store);
}

CString CGRegKey::StrKeyConcat(const CString& a, const CString& b) {
    if (a.IsEmpty() || b.IsEmpty()) return a + b;
    return a + L"\\" + b;
}

CString CGRegKey::NameFromHKeyRoot(HKEY key) {
    // Handles are compared, not names, so a handle to any key other than the five roots gives
    // "<unknown>".
    for (const auto& r : kRootNames)
        if (r.key() == key) return r.shortName;
    return L"<unknown>";
}

HKEY CGRegKey::HKeyRootFromName(const CString& name) {
    for (const auto& r : kRootNames)
        if (name == r.shortName || name == r.longName) return r.key();
    return nullptr;
}

// With no source registered, loading and saving both return false.
bool CGRegKey::SetConfigFile(const CString& path) { return g_documentSource && g_documentSource->Load(path); }

bool CGRegKey::SaveConfigFile(const CString& path) { return g_documentSource && g_documentSource->Save(path); }

void CGRegKey::SetConfigDocumentSource(IConfigDocumentSource* source) { g_documentSource = source; }

CString CGRegKey::DoubleToText(double value) {
    // The shortest form of a double takes at most 24 characters, as in "-2.2250738585072014e-308",
    // so to_chars cannot run out of room. It writes no terminator, which is why the length is
    // taken from result.ptr.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return CString::FromUtf8(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

double CGRegKey::TextToDouble(const CString& text) {
    // The C locale: a decimal point whatever locale the program runs in.
    return NPlat::WideToDoubleC(text.GetString(), nullptr);
}

// Values go first, then sub-keys. Values and sub-keys that exist only in this key are left alone,
// and a failure part of the way returns false with what was copied so far still in place.
bool CConfiguration::CopyTree(const CGRegKey& source, bool recursive) {
    RG<CString> names;
    if (!source.EnumValues(&names)) return false;
    for (const CString& name : names) {
        // A fresh list for each value: being empty, it makes the registry backend ask for the size
        // first and then read exactly that much. Data and type are carried over as raw bytes,
        // without interpreting them.
        RG<BYTE> data;
        DWORD type = REG_NONE;
        if (!source.GetValue(&data, &type, name) || !SetValue(name, data, type)) return false;
    }
    if (!recursive) return true;
    RG<CString> subKeys;
    if (!source.EnumKeys(&subKeys)) return false;
    for (const CString& sub : subKeys) {
        // The sub-key is looked for where the source lives (the registry,
        // say), not in whatever backend a new key would get now.
        CGRegKey from(source);
        if (!from.Open(source, sub, KEY_READ, false)) return false;
        // CreateSubKey is virtual, so the new key lives in the same store as this one, even when
        // the source lives in another. Copy then comes back to CopyTree one level down.
        const std::unique_ptr<CConfiguration> to = CreateSubKey(sub);
        if (!to || !to->Copy(from, true)) return false;
    }
    return true;
}
