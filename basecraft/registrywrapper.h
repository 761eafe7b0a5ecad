// CGRegistry: the older, smaller registry wrapper: one key, opened below a
// hive or below another wrapper, with flag values. It always uses the
// registry, even while a configuration document stands in for it elsewhere.
#pragma once

#include "platform/cstring.h"
#include "platform/registry.h"
#include "platform/types.h"

#include <cstdint>
#include <memory>

class CRegistryConfig;

class CGRegistry {
public:
    // The hive selector: the predefined root-key handle values.
    enum EHive : std::uintptr_t {
        HKCR = 0x80000000u,
        HKCU = 0x80000001u,
        HKLM = 0x80000002u,
        HKU = 0x80000003u,
        HKCC = 0x80000005u,
    };

    CGRegistry();
    CGRegistry(const CGRegistry&) = delete;
    CGRegistry& operator=(const CGRegistry&) = delete;
    ~CGRegistry();

    bool OpenKey(EHive hive, const CString& path, DWORD access, bool create = false);
    bool OpenKey(const CGRegistry& parent, const CString& path, DWORD access, bool create = false);
    bool Close();
    bool IsKeyOpen() const;
    // Deletes the sub-key with everything below it.
    bool DeleteKey(const CString& path);
    // True when the DWORD value is not 0; the default when it cannot be read.
    bool GetValue(const CString& name, bool defaultValue) const;
    bool SetValue(const CString& name, bool value);

private:
    std::unique_ptr<CRegistryConfig> m_pConfig;
};
