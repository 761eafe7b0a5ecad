// The entry points of the crypto module (libLvPlatformCrypto.so): the
// CryptoAPI stand-in and data protection over OpenSSL, which
// cryptoforward.cpp in the platform library forwards to.
#include "platform/crypto.h"
#include "platform/protect.h"

#define LV_CRYPTO_EXPORT extern "C" __attribute__((visibility("default")))

// The NPlat function called here has the same name and signature as the forwarder in the platform
// library. This call has to bind to the OpenSSL implementation: bound to the forwarder, it would
// come straight back to this entry and recurse without end. The same holds for every entry below.
LV_CRYPTO_EXPORT BOOL LvCryptAcquireContextW(HCRYPTPROV* prov, const wchar_t* container, const wchar_t* provider,
                                             DWORD type, DWORD flags) {
    return NPlat::CryptAcquireContextW(prov, container, provider, type, flags);
}
LV_CRYPTO_EXPORT BOOL LvCryptReleaseContext(HCRYPTPROV prov, DWORD flags) {
    return NPlat::CryptReleaseContext(prov, flags);
}
LV_CRYPTO_EXPORT BOOL LvCryptGetProvParam(HCRYPTPROV prov, DWORD param, BYTE* data, DWORD* length, DWORD flags) {
    return NPlat::CryptGetProvParam(prov, param, data, length, flags);
}
LV_CRYPTO_EXPORT BOOL LvCryptGenKey(HCRYPTPROV prov, ALG_ID algorithm, DWORD flags, HCRYPTKEY* key) {
    return NPlat::CryptGenKey(prov, algorithm, flags, key);
}
LV_CRYPTO_EXPORT BOOL LvCryptImportKey(HCRYPTPROV prov, const BYTE* blob, DWORD length, HCRYPTKEY exportKey,
                                       DWORD flags, HCRYPTKEY* key) {
    return NPlat::CryptImportKey(prov, blob, length, exportKey, flags, key);
}
LV_CRYPTO_EXPORT BOOL LvCryptExportKey(HCRYPTKEY key, HCRYPTKEY exportKey, DWORD blobType, DWORD flags, BYTE* data,
                                       DWORD* length) {
    return NPlat::CryptExportKey(key, exportKey, blobType, flags, data, length);
}
LV_CRYPTO_EXPORT BOOL LvCryptGetKeyParam(HCRYPTKEY key, DWORD param, BYTE* data, DWORD* length, DWORD flags) {
    return NPlat::CryptGetKeyParam(key, param, data, length, flags);
}
LV_CRYPTO_EXPORT BOOL LvCryptDestroyKey(HCRYPTKEY key) { return NPlat::CryptDestroyKey(key); }
// The parameter order has to match the function type in the forwarder's cast. Swapping two DWORD
// parameters on one side only would still build and would silently exchange their values.
LV_CRYPTO_EXPORT BOOL LvCryptEncrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length,
                                     DWORD bufferLength) {
    return NPlat::CryptEncrypt(key, hash, final, flags, data, length, bufferLength);
}
LV_CRYPTO_EXPORT BOOL LvCryptDecrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data,
                                     DWORD* length) {
    return NPlat::CryptDecrypt(key, hash, final, flags, data, length);
}
LV_CRYPTO_EXPORT BOOL LvCryptCreateHash(HCRYPTPROV prov, ALG_ID algorithm, HCRYPTKEY key, DWORD flags,
                                        HCRYPTHASH* hash) {
    return NPlat::CryptCreateHash(prov, algorithm, key, flags, hash);
}
LV_CRYPTO_EXPORT BOOL LvCryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD length, DWORD flags) {
    return NPlat::CryptHashData(hash, data, length, flags);
}
LV_CRYPTO_EXPORT BOOL LvCryptGetHashParam(HCRYPTHASH hash, DWORD param, BYTE* data, DWORD* length, DWORD flags) {
    return NPlat::CryptGetHashParam(hash, param, data, length, flags);
}
LV_CRYPTO_EXPORT BOOL LvCryptDestroyHash(HCRYPTHASH hash) { return NPlat::CryptDestroyHash(hash); }
LV_CRYPTO_EXPORT BOOL LvCryptSignHashW(HCRYPTHASH hash, DWORD keyKind, const wchar_t* description, DWORD flags,
                                       BYTE* signature, DWORD* length) {
    return NPlat::CryptSignHashW(hash, keyKind, description, flags, signature, length);
}
LV_CRYPTO_EXPORT BOOL LvCryptVerifySignatureW(HCRYPTHASH hash, const BYTE* signature, DWORD length, HCRYPTKEY publicKey,
                                              const wchar_t* description, DWORD flags) {
    return NPlat::CryptVerifySignatureW(hash, signature, length, publicKey, description, flags);
}

// extern "C" affects only the name and linkage here. The parameters are still C++ references to
// library types, so this entry can be called only from C++ code built with a compatible ABI, not
// from plain C.
LV_CRYPTO_EXPORT bool LvProtectData(const std::vector<std::uint8_t>& clear, const std::string& description,
                                    std::vector<std::uint8_t>& sealed) {
    return NPlat::ProtectData(clear, description, sealed);
}

LV_CRYPTO_EXPORT bool LvUnprotectData(const std::vector<std::uint8_t>& sealed, std::vector<std::uint8_t>& clear) {
    return NPlat::UnprotectData(sealed, clear);
}

// Returns a std::string by value, which the caller receives in storage it provides itself. The
// forwarder's function type must therefore name the same return type, or the call would go wrong
// before any text is read.
LV_CRYPTO_EXPORT std::string LvProtectKeyFile() { return NPlat::ProtectKeyFile(); }

LV_CRYPTO_EXPORT bool LvProtectMachineData(const std::vector<std::uint8_t>& clear, const std::string& description,
                                           std::vector<std::uint8_t>& sealed) {
    return NPlat::ProtectMachineData(clear, description, sealed);
}

// Differs from LvUnprotectData only in the function it calls, so the two must not be crossed: data
// has to be opened by the counterpart of the call that sealed it.
LV_CRYPTO_EXPORT bool LvUnprotectMachineData(const std::vector<std::uint8_t>& sealed,
                                             std::vector<std::uint8_t>& clear) {
    return NPlat::UnprotectMachineData(sealed, clear);
}

LV_CRYPTO_EXPORT std::string LvMachineKeyFile() { return NPlat::MachineKeyFile(); }
