// CRegistryConfig: the registry backend of configuration keys, one open
// registry handle with the name it was reached by.
#pragma once

#include "basecraft/registrybackend.h"

class CRegistryConfig : public CConfiguration {
public:
    CRegistryConfig() = default;
    CRegistryConfig(HKEY key, const CString& name, HKEY root) : m_hKey(key), m_hKeyRoot(root), m_strName(name) {}
    CRegistryConfig(const CRegistryConfig&) = delete;
    CRegistryConfig& operator=(const CRegistryConfig&) = delete;
    ~CRegistryConfig() override;

    bool IsOpen() const override { return m_hKey != nullptr; }
    bool Attach(HKEY key) override;
    HKEY Detach() override;
    HKEY GetHandle() const override { return m_hKey; }
    HKEY GetHandleRoot() const override { return m_hKeyRoot; }
    CConfiguration* Clone() const override;
    CString GetName(bool leafOnly) const override;
    bool Copy(const CGRegKey& source, bool recursive) override;
    bool Open(const CGRegKey& parent, CString path, DWORD access, bool create) override;
    bool Open(HKEY root, CString path, DWORD access, bool create) override;
    bool Open(CString fullPath, DWORD access, bool create) override;
    bool Close() override;
    bool DeleteKey(CString subKey, bool recursive) override;
    bool DeleteValue(const wchar_t* name) override;
    bool EnumKeys(RG<CString>* names) const override;
    bool EnumValues(RG<CString>* names) const override;
    bool GetType(DWORD* type, const wchar_t* name) const override;
    void GetValue(RG<CString>* values, const wchar_t* name, const wchar_t* defaultText, bool store) override;
    bool GetValue(RG<CString>* values, const wchar_t* name) const override;
    bool GetValue(CString* value, const wchar_t* name) const override;
    bool GetValue(DWORD* value, const wchar_t* name) const override;
    bool GetValue(RG<BYTE>* data, DWORD* type, const wchar_t* name) const override;
    bool SetValue(const wchar_t* name, const RG<CString>& values) override;
    bool SetValue(const wchar_t* name, const CString& value) override;
    bool SetValue(const wchar_t* name, DWORD value) override;
    bool SetValue(const wchar_t* name, const RG<BYTE>& data, DWORD type) override;

protected:
    std::unique_ptr<CConfiguration> CreateSubKey(const CString& name) override;

private:
    // Opens path below a parent given by handle, name and root; the prefix
    // step applies to opens relative to a key, not to opens from a root.
    bool OpenBelow(HKEY parent, const CString& parentName, HKEY parentRoot, CString path, DWORD access, bool create,
                   bool prefixStep);
    bool OpenLevel(HKEY parent, const CString& parentName, HKEY parentRoot, const CString& path, DWORD access,
                   bool create);
    void LogSetFailure(int id, const wchar_t* name, LONG error, bool withHandle) const;

    HKEY m_hKey = nullptr;
    HKEY m_hKeyRoot = nullptr;
    CString m_strName;
};
