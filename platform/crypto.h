// The CryptoAPI calls that the system's encryption uses, over OpenSSL 3:
// an RSA provider with ephemeral contexts, RSA signature and exchange keys
// in the documented PUBLICKEYBLOB and PRIVATEKEYBLOB layouts, MD5 hashes,
// PKCS #1 v1.5 signatures and encryption, all in CryptoAPI's byte order
// (signatures and cipher blocks little-endian). Calls return TRUE or FALSE
// and leave the reason as the thread's last error: an NTE_ code, or EINVAL
// for a bad handle or argument and EOVERFLOW for a buffer that is too small.
#pragma once

#include "platform/types.h"

#include <cstdint>

using HCRYPTPROV = std::uintptr_t;
using HCRYPTKEY = std::uintptr_t;
using HCRYPTHASH = std::uintptr_t;
using ALG_ID = unsigned int;

inline constexpr DWORD PROV_RSA_FULL = 1;
inline constexpr const wchar_t* MS_ENHANCED_PROV_W = L"Microsoft Enhanced Cryptographic Provider v1.0";

// CryptAcquireContext flags.
inline constexpr DWORD CRYPT_VERIFYCONTEXT = 0xF0000000u;
inline constexpr DWORD CRYPT_NEWKEYSET = 0x00000008u;
inline constexpr DWORD CRYPT_DELETEKEYSET = 0x00000010u;

// Key generation flags (the key size sits in the upper 16 bits).
inline constexpr DWORD CRYPT_EXPORTABLE = 0x00000001u;

inline constexpr ALG_ID ALG_CLASS_SIGNATURE = 1u << 13;
inline constexpr ALG_ID ALG_CLASS_KEY_EXCHANGE = 5u << 13;
inline constexpr ALG_ID CALG_RSA_SIGN = 0x00002400u;
inline constexpr ALG_ID CALG_RSA_KEYX = 0x0000A400u;
inline constexpr ALG_ID CALG_MD5 = 0x00008003u;
constexpr ALG_ID GET_ALG_CLASS(ALG_ID id) { return id & (7u << 13); }

inline constexpr DWORD AT_KEYEXCHANGE = 1;
inline constexpr DWORD AT_SIGNATURE = 2;

inline constexpr DWORD PUBLICKEYBLOB = 0x6;
inline constexpr DWORD PRIVATEKEYBLOB = 0x7;
inline constexpr BYTE CUR_BLOB_VERSION = 2;

// Key, hash and provider parameters.
inline constexpr DWORD KP_ALGID = 7;
inline constexpr DWORD KP_BLOCKLEN = 8;
inline constexpr DWORD KP_KEYLEN = 9;
inline constexpr DWORD KP_PERMISSIONS = 6;
inline constexpr DWORD HP_ALGID = 1;
inline constexpr DWORD HP_HASHVAL = 2;
inline constexpr DWORD HP_HASHSIZE = 4;
inline constexpr DWORD PP_NAME = 4;

// Key permissions.
inline constexpr DWORD CRYPT_ENCRYPT = 0x0001;
inline constexpr DWORD CRYPT_DECRYPT = 0x0002;
inline constexpr DWORD CRYPT_EXPORT = 0x0004;
inline constexpr DWORD CRYPT_READ = 0x0008;
inline constexpr DWORD CRYPT_WRITE = 0x0010;

// Errors (as the last error).
inline constexpr DWORD NTE_BAD_HASH = 0x80090002u;
inline constexpr DWORD NTE_BAD_KEY = 0x80090003u;
inline constexpr DWORD NTE_BAD_LEN = 0x80090004u;
inline constexpr DWORD NTE_BAD_DATA = 0x80090005u;
inline constexpr DWORD NTE_BAD_SIGNATURE = 0x80090006u;
inline constexpr DWORD NTE_BAD_ALGID = 0x80090008u;
inline constexpr DWORD NTE_BAD_FLAGS = 0x80090009u;
inline constexpr DWORD NTE_BAD_TYPE = 0x8009000Au;
inline constexpr DWORD NTE_BAD_KEY_STATE = 0x8009000Bu;
inline constexpr DWORD NTE_BAD_HASH_STATE = 0x8009000Cu;
inline constexpr DWORD NTE_NO_KEY = 0x8009000Du;
inline constexpr DWORD NTE_NO_MEMORY = 0x8009000Eu;
inline constexpr DWORD NTE_BAD_UID = 0x80090001u;
inline constexpr DWORD NTE_BAD_PROV_TYPE = 0x80090014u;
inline constexpr DWORD NTE_KEYSET_NOT_DEF = 0x80090019u;
inline constexpr DWORD NTE_FAIL = 0x80090020u;

namespace NPlat {

// Contexts are ephemeral: a named container is accepted but nothing is kept
// after the context is released.
BOOL CryptAcquireContextW(HCRYPTPROV* prov, const wchar_t* container, const wchar_t* provider, DWORD type, DWORD flags);
BOOL CryptReleaseContext(HCRYPTPROV prov, DWORD flags);
// PP_NAME: the provider's name as 8-bit text with its terminator.
BOOL CryptGetProvParam(HCRYPTPROV prov, DWORD param, BYTE* data, DWORD* length, DWORD flags);

// CALG_RSA_SIGN or CALG_RSA_KEYX; the key becomes the context's key of its
// kind (AT_SIGNATURE or AT_KEYEXCHANGE), which CryptSignHash signs with.
BOOL CryptGenKey(HCRYPTPROV prov, ALG_ID algorithm, DWORD flags, HCRYPTKEY* key);
// A PUBLICKEYBLOB or PRIVATEKEYBLOB; a private key also becomes the
// context's key of its kind.
BOOL CryptImportKey(HCRYPTPROV prov, const BYTE* blob, DWORD length, HCRYPTKEY exportKey, DWORD flags, HCRYPTKEY* key);
// data null: the length needed. A private blob needs an exportable key.
BOOL CryptExportKey(HCRYPTKEY key, HCRYPTKEY exportKey, DWORD blobType, DWORD flags, BYTE* data, DWORD* length);
// KP_ALGID, KP_BLOCKLEN and KP_KEYLEN (in bits), KP_PERMISSIONS: 4 bytes.
BOOL CryptGetKeyParam(HCRYPTKEY key, DWORD param, BYTE* data, DWORD* length, DWORD flags);
BOOL CryptDestroyKey(HCRYPTKEY key);

// One RSA block per call (at most key bytes - 11 in, key bytes out), with
// PKCS #1 v1.5 padding, the cipher block little-endian. data null: the
// output length in *length.
BOOL CryptEncrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length,
                  DWORD bufferLength);
// One cipher block (key bytes, little-endian) in place; *length becomes
// the plain length.
BOOL CryptDecrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length);

BOOL CryptCreateHash(HCRYPTPROV prov, ALG_ID algorithm, HCRYPTKEY key, DWORD flags, HCRYPTHASH* hash);
BOOL CryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD length, DWORD flags);
// HP_HASHVAL finishes the hash; HP_HASHSIZE and HP_ALGID: 4 bytes.
BOOL CryptGetHashParam(HCRYPTHASH hash, DWORD param, BYTE* data, DWORD* length, DWORD flags);
BOOL CryptDestroyHash(HCRYPTHASH hash);
// PKCS #1 v1.5 over the hash with its DigestInfo, little-endian, with the
// context's key of keyKind. signature null: the length needed.
BOOL CryptSignHashW(HCRYPTHASH hash, DWORD keyKind, const wchar_t* description, DWORD flags, BYTE* signature,
                    DWORD* length);
// FALSE with NTE_BAD_SIGNATURE when the signature does not match.
BOOL CryptVerifySignatureW(HCRYPTHASH hash, const BYTE* signature, DWORD length, HCRYPTKEY publicKey,
                           const wchar_t* description, DWORD flags);

} // namespace NPlat
