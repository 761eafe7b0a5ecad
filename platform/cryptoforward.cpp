// The forwarding side of the CryptoAPI stand-in and of data protected for
// one user: both live in a module over OpenSSL (libLvPlatformCrypto.so),
// loaded when a process first signs, hashes, encrypts or protects data.
#include "platform/crypto.h"
#include "platform/lasterror.h"
#include "platform/platformmodule.h"
#include "platform/protect.h"

#include <cerrno>

namespace NPlat {
namespace {

// Hands each CryptoAPI and data protection call to a function in the module, found by name. A
// wrapper passes its own entry name to Entry, keeps the resulting pointer in a function-local
// static and calls through it with the arguments unchanged. The lookup runs once per wrapper, even
// when several threads make the first call together. A null result is kept as well, so that
// wrapper stays unavailable for the life of the process. The reinterpret_cast accepts any function
// type, so neither compiler nor linker compares a signature here with the module's: the two must
// change together.
void* Entry(const char* name) { return PlatformModuleEntry("libLvPlatformCrypto.so", name); }

// Shared result for an entry that was not found. ELIBACC lies outside the NTE_, EINVAL and
// EOVERFLOW reasons listed in crypto.h, so a caller can tell a missing module from a refused
// request. Output parameters stay untouched on this path. The bool functions further down use it
// too, since 0 converts to false.
BOOL Unavailable() {
    SetLastError(ELIBACC);
    return 0;
}

} // namespace

// Without the entry *prov keeps whatever it held before, so the handle means something only after
// a nonzero return.
BOOL CryptAcquireContextW(HCRYPTPROV* prov, const wchar_t* container, const wchar_t* provider, DWORD type,
                          DWORD flags) {
    static const auto fn =
        reinterpret_cast<BOOL (*)(HCRYPTPROV * prov, const wchar_t* container, const wchar_t* provider, DWORD type,
                                  DWORD flags)>(Entry("LvCryptAcquireContextW"));
    return fn ? fn(prov, container, provider, type, flags) : Unavailable();
}

BOOL CryptReleaseContext(HCRYPTPROV prov, DWORD flags) {
    static const auto fn = reinterpret_cast<BOOL (*)(HCRYPTPROV prov, DWORD flags)>(Entry("LvCryptReleaseContext"));
    return fn ? fn(prov, flags) : Unavailable();
}

BOOL CryptGetProvParam(HCRYPTPROV prov, DWORD param, BYTE* data, DWORD* length, DWORD flags) {
    static const auto fn =
        reinterpret_cast<BOOL (*)(HCRYPTPROV prov, DWORD param, BYTE * data, DWORD * length, DWORD flags)>(
            Entry("LvCryptGetProvParam"));
    return fn ? fn(prov, param, data, length, flags) : Unavailable();
}

// The flags carry both the key size and the options: a 2048-bit exportable key is (2048 << 16) |
// CRYPT_EXPORTABLE = 0x08000001. They go through unsplit, so the module does the decoding.
BOOL CryptGenKey(HCRYPTPROV prov, ALG_ID algorithm, DWORD flags, HCRYPTKEY* key) {
    static const auto fn = reinterpret_cast<BOOL (*)(HCRYPTPROV prov, ALG_ID algorithm, DWORD flags, HCRYPTKEY * key)>(
        Entry("LvCryptGenKey"));
    return fn ? fn(prov, algorithm, flags, key) : Unavailable();
}

BOOL CryptImportKey(HCRYPTPROV prov, const BYTE* blob, DWORD length, HCRYPTKEY exportKey, DWORD flags, HCRYPTKEY* key) {
    static const auto fn =
        reinterpret_cast<BOOL (*)(HCRYPTPROV prov, const BYTE* blob, DWORD length, HCRYPTKEY exportKey, DWORD flags,
                                  HCRYPTKEY* key)>(Entry("LvCryptImportKey"));
    return fn ? fn(prov, blob, length, exportKey, flags, key) : Unavailable();
}

// Usually called twice, first with data null for the length and then with a buffer of that size.
// The first result has to be checked before allocating, because *length is not written when the
// entry is missing.
BOOL CryptExportKey(HCRYPTKEY key, HCRYPTKEY exportKey, DWORD blobType, DWORD flags, BYTE* data, DWORD* length) {
    static const auto fn = reinterpret_cast<BOOL (*)(HCRYPTKEY key, HCRYPTKEY exportKey, DWORD blobType, DWORD flags,
                                                     BYTE * data, DWORD * length)>(Entry("LvCryptExportKey"));
    return fn ? fn(key, exportKey, blobType, flags, data, length) : Unavailable();
}

BOOL CryptGetKeyParam(HCRYPTKEY key, DWORD param, BYTE* data, DWORD* length, DWORD flags) {
    static const auto fn =
        reinterpret_cast<BOOL (*)(HCRYPTKEY key, DWORD param, BYTE * data, DWORD * length, DWORD flags)>(
            Entry("LvCryptGetKeyParam"));
    return fn ? fn(key, param, data, length, flags) : Unavailable();
}

BOOL CryptDestroyKey(HCRYPTKEY key) {
    static const auto fn = reinterpret_cast<BOOL (*)(HCRYPTKEY key)>(Entry("LvCryptDestroyKey"));
    return fn ? fn(key) : Unavailable();
}

// The one buffer holds the plain text going in and the cipher block coming out, which is why its
// capacity travels separately from *length. With a 1024-bit key the block is 128 bytes, so at most
// 128 - 11 = 117 bytes go in, yet bufferLength must still cover 128.
BOOL CryptEncrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length,
                  DWORD bufferLength) {
    static const auto fn =
        reinterpret_cast<BOOL (*)(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE * data, DWORD * length,
                                  DWORD bufferLength)>(Entry("LvCryptEncrypt"));
    return fn ? fn(key, hash, final, flags, data, length, bufferLength) : Unavailable();
}

BOOL CryptDecrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length) {
    static const auto fn = reinterpret_cast<BOOL (*)(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags,
                                                     BYTE * data, DWORD * length)>(Entry("LvCryptDecrypt"));
    return fn ? fn(key, hash, final, flags, data, length) : Unavailable();
}

BOOL CryptCreateHash(HCRYPTPROV prov, ALG_ID algorithm, HCRYPTKEY key, DWORD flags, HCRYPTHASH* hash) {
    static const auto fn =
        reinterpret_cast<BOOL (*)(HCRYPTPROV prov, ALG_ID algorithm, HCRYPTKEY key, DWORD flags, HCRYPTHASH * hash)>(
            Entry("LvCryptCreateHash"));
    return fn ? fn(prov, algorithm, key, flags, hash) : Unavailable();
}

BOOL CryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD length, DWORD flags) {
    static const auto fn = reinterpret_cast<BOOL (*)(HCRYPTHASH hash, const BYTE* data, DWORD length, DWORD flags)>(
        Entry("LvCryptHashData"));
    return fn ? fn(hash, data, length, flags) : Unavailable();
}

// Reading HP_HASHVAL finishes the hash, so all CryptHashData calls for it have to come first.
BOOL CryptGetHashParam(HCRYPTHASH hash, DWORD param, BYTE* data, DWORD* length, DWORD flags) {
    static const auto fn =
        reinterpret_cast<BOOL (*)(HCRYPTHASH hash, DWORD param, BYTE * data, DWORD * length, DWORD flags)>(
            Entry("LvCryptGetHashParam"));
    return fn ? fn(hash, param, data, length, flags) : Unavailable();
}

BOOL CryptDestroyHash(HCRYPTHASH hash) {
    static const auto fn = reinterpret_cast<BOOL (*)(HCRYPTHASH hash)>(Entry("LvCryptDestroyHash"));
    return fn ? fn(hash) : Unavailable();
}

// No provider or key handle is passed: the signing key is reached through the context that the
// hash belongs to. That context therefore needs a key of keyKind, from CryptGenKey or an imported
// private blob, before this call. A 2048-bit key gives a 256-byte signature.
BOOL CryptSignHashW(HCRYPTHASH hash, DWORD keyKind, const wchar_t* description, DWORD flags, BYTE* signature,
                    DWORD* length) {
    static const auto fn =
        reinterpret_cast<BOOL (*)(HCRYPTHASH hash, DWORD keyKind, const wchar_t* description, DWORD flags,
                                  BYTE* signature, DWORD* length)>(Entry("LvCryptSignHashW"));
    return fn ? fn(hash, keyKind, description, flags, signature, length) : Unavailable();
}

// Unlike signing, this takes its key explicitly. FALSE alone does not prove a mismatch: the last
// error is NTE_BAD_SIGNATURE for that, but ELIBACC when nothing was verified because the entry is
// missing.
BOOL CryptVerifySignatureW(HCRYPTHASH hash, const BYTE* signature, DWORD length, HCRYPTKEY publicKey,
                           const wchar_t* description, DWORD flags) {
    static const auto fn =
        reinterpret_cast<BOOL (*)(HCRYPTHASH hash, const BYTE* signature, DWORD length, HCRYPTKEY publicKey,
                                  const wchar_t* description, DWORD flags)>(Entry("LvCryptVerifySignatureW"));
    return fn ? fn(hash, signature, length, publicKey, description, flags) : Unavailable();
}

// Standard library objects cross the module boundary by reference here. Storage that the module
// gives to sealed is later freed by the caller, so both sides need the same C++ library, vector
// layout and allocator.
bool ProtectData(const std::vector<std::uint8_t>& clear, const std::string& description,
                 std::vector<std::uint8_t>& sealed) {
    using Fn = bool (*)(const std::vector<std::uint8_t>&, const std::string&, std::vector<std::uint8_t>&);
    static const auto fn = reinterpret_cast<Fn>(Entry("LvProtectData"));
    return fn ? fn(clear, description, sealed) : Unavailable();
}

bool UnprotectData(const std::vector<std::uint8_t>& sealed, std::vector<std::uint8_t>& clear) {
    using Fn = bool (*)(const std::vector<std::uint8_t>&, std::vector<std::uint8_t>&);
    static const auto fn = reinterpret_cast<Fn>(Entry("LvUnprotectData"));
    return fn ? fn(sealed, clear) : Unavailable();
}

// Has the same function type as ProtectData, so a mistaken entry name would still compile and run,
// but with the other kind of protection.
bool ProtectMachineData(const std::vector<std::uint8_t>& clear, const std::string& description,
                        std::vector<std::uint8_t>& sealed) {
    using Fn = bool (*)(const std::vector<std::uint8_t>&, const std::string&, std::vector<std::uint8_t>&);
    static const auto fn = reinterpret_cast<Fn>(Entry("LvProtectMachineData"));
    return fn ? fn(clear, description, sealed) : Unavailable();
}

bool UnprotectMachineData(const std::vector<std::uint8_t>& sealed, std::vector<std::uint8_t>& clear) {
    using Fn = bool (*)(const std::vector<std::uint8_t>&, std::vector<std::uint8_t>&);
    static const auto fn = reinterpret_cast<Fn>(Entry("LvUnprotectMachineData"));
    return fn ? fn(sealed, clear) : Unavailable();
}

// Reports a missing entry as an empty string and, unlike the other wrappers, does not go through
// Unavailable, so ELIBACC is not set here. Callers have to test for empty before using the result
// as a path.
std::string MachineKeyFile() {
    using Fn = std::string (*)();
    static const auto fn = reinterpret_cast<Fn>(Entry("LvMachineKeyFile"));
    return fn ? fn() : std::string();
}

// Follows the same empty-string convention as MachineKeyFile.
std::string ProtectKeyFile() {
    using Fn = std::string (*)();
    static const auto fn = reinterpret_cast<Fn>(Entry("LvProtectKeyFile"));
    return fn ? fn() : std::string();
}

} // namespace NPlat
