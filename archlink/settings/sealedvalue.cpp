#include "archlink/settings/sealedvalue.h"

#include "basecraft/registry.h"
#include "basecraft/security.h"

namespace NSealedValue {
namespace {

CBitMaskT<CGSecurity::EEncrypt> MachineFlags() {
    CBitMaskT<CGSecurity::EEncrypt> flags(CGSecurity::ENCRYPT_UI_FORBIDDEN);
    flags.Set(CGSecurity::ENCRYPT_LOCAL_MACHINE);
    return flags;
}

} // namespace

CString Open(const CGRegKey& key, const wchar_t* name) {
    RG<BYTE> data;
    DWORD type = 0;
    if (!key.IsOpen() || !key.GetValue(&data, &type, name) || type != REG_BINARY) return CString();
    return CGSecurity::DecryptData(&data, MachineFlags());
}

bool Seal(CGRegKey& key, const wchar_t* name, const CString& text) {
    RG<unsigned char> sealed;
    if (!CGSecurity::EncryptData(text, &sealed, MachineFlags())) return false;
    return key.SetValue(name, sealed, REG_BINARY);
}

} // namespace NSealedValue
