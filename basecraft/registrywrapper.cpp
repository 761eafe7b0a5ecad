#include "basecraft/registrywrapper.h"

#include "basecraft/registry.h"
#include "basecraft/registryconfig.h"

CGRegistry::CGRegistry() : m_pConfig(std::make_unique<CRegistryConfig>()) {}

CGRegistry::~CGRegistry() = default;

bool CGRegistry::OpenKey(EHive hive, const CString& path, DWORD access, bool create) {
    return m_pConfig->Open(reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(hive)), path, access, create);
}

bool CGRegistry::OpenKey(const CGRegistry& parent, const CString& path, DWORD access, bool create) {
    // A key opened from a hive is already named from it ("HKLM\SOFTWARE\..."):
    // the hive's name is put in front only when the name lacks it.
    const CString root = CGRegKey::NameFromHKeyRoot(parent.m_pConfig->GetHandleRoot());
    CString name = parent.m_pConfig->GetName(false);
    if (name != root && name.Left(root.GetLength() + 1) != root + L"\\") name = CGRegKey::StrKeyConcat(root, name);
    return m_pConfig->Open(CGRegKey::StrKeyConcat(name, path), access, create);
}

bool CGRegistry::Close() { return m_pConfig->Close(); }

bool CGRegistry::IsKeyOpen() const { return m_pConfig->IsOpen(); }

bool CGRegistry::DeleteKey(const CString& path) { return m_pConfig->DeleteKey(path, true); }

bool CGRegistry::GetValue(const CString& name, bool defaultValue) const {
    DWORD v = 0;
    return m_pConfig->GetValue(&v, name) ? v != 0 : defaultValue;
}

bool CGRegistry::SetValue(const CString& name, bool value) {
    return m_pConfig->SetValue(name, static_cast<DWORD>(value ? 1 : 0));
}
