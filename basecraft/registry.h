// CGRegKey: the one handle type through which configuration keys are read
// and written, over a replaceable backend (the registry, or a loaded XML
// configuration document in its place).
#pragma once

#include "basecraft/registrybackend.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/registry.h"
#include "platform/types.h"

#include <memory>

class CGRegKey {
public:
    CGRegKey();
    // Wraps an open handle, which the key then owns (predefined roots excepted).
    explicit CGRegKey(HKEY key);
    CGRegKey(HKEY key, const CString& name, HKEY root);
    CGRegKey(const CGRegKey& other);
    CGRegKey& operator=(const CGRegKey& other);
    ~CGRegKey();

    bool IsOpen() const;
    bool Attach(HKEY key);
    HKEY Detach();
    HKEY GetHandle() const;
    HKEY GetHandleRoot() const;
    // What a transaction over the key keeps to undo it, where the store
    // keeps none itself (see CConfiguration::KeepForUndo).
    std::unique_ptr<CConfigurationUndo> KeepForUndo() const;
    CString GetName(bool leafOnly = false) const;
    bool Copy(const CGRegKey& source, bool recursive);
    bool Open(const CGRegKey& parent, const CString& path, DWORD access, bool create = false);
    bool Open(HKEY root, const CString& path, DWORD access, bool create = false);
    // "HKLM\SOFTWARE\..." or "HKEY_LOCAL_MACHINE\SOFTWARE\...".
    bool Open(const CString& fullPath, DWORD access, bool create = false);
    bool Close();
    bool DeleteKey(const CString& subKey, bool recursive);
    bool DeleteValue(const wchar_t* name);
    bool EnumKeys(RG<CString>* names) const;
    bool EnumValues(RG<CString>* names) const;
    bool GetType(DWORD* type, const wchar_t* name) const;

    bool GetValue(RG<CString>* values, const wchar_t* name) const;
    bool GetValue(CString* value, const wchar_t* name) const;
    bool GetValue(DWORD* value, const wchar_t* name) const;
    bool GetValue(int* value, const wchar_t* name) const;
    bool GetValue(bool* value, const wchar_t* name) const;
    bool GetValue(double* value, const wchar_t* name) const;
    bool GetValue(RG<BYTE>* data, DWORD* type, const wchar_t* name) const;

    bool SetValue(const wchar_t* name, const RG<CString>& values);
    bool SetValue(const wchar_t* name, const CString& value);
    bool SetValue(const wchar_t* name, const wchar_t* value);
    bool SetValue(const wchar_t* name, DWORD value);
    bool SetValue(const wchar_t* name, int value);
    bool SetValue(const wchar_t* name, bool value);
    bool SetValue(const wchar_t* name, double value);
    bool SetValue(const wchar_t* name, const RG<BYTE>& data, DWORD type);

    // The value, or the default when it cannot be read; with store the
    // default is then written through a second handle opened for writing.
    DWORD GetValue(const wchar_t* name, DWORD defaultValue, bool store);
    int GetValue(const wchar_t* name, int defaultValue, bool store);
    bool GetValue(const wchar_t* name, bool defaultValue, bool store);
    CString GetValue(const wchar_t* name, const CString& defaultValue, bool store);
    CString GetValue(const wchar_t* name, const wchar_t* defaultValue, bool store);
    double GetValue(const wchar_t* name, double defaultValue, bool store);
    // The default text is split at "\n" into the list.
    void GetValue(RG<CString>* values, const wchar_t* name, const wchar_t* defaultText, bool store);

    // a + "\" + b, or a + b when either is empty.
    static CString StrKeyConcat(const CString& a, const CString& b);
    // "HKLM", "HKCU", "HKCC", "HKCR", "HKU", or "<unknown>".
    static CString NameFromHKeyRoot(HKEY key);
    // The predefined root with that short or long name (case-sensitive), else null.
    static HKEY HKeyRootFromName(const CString& name);

    // Loading a configuration document makes it stand in for the registry
    // in every key constructed afterwards.
    static bool SetConfigFile(const CString& path);
    static bool SaveConfigFile(const CString& path);
    static void SetConfigDocumentSource(IConfigDocumentSource* source);

    // Numbers are stored as text in their shortest form that reads back to
    // the same double; reading accepts any text wcstod accepts (in the C
    // locale), so older six-digit texts still read.
    static CString DoubleToText(double value);
    static double TextToDouble(const CString& text);

private:
    static CConfiguration* CreateConfiguration(bool withHandle, HKEY key, const CString& name, HKEY root);

    std::unique_ptr<CConfiguration> m_pConfig;
};
