/*
 * Implements CryptoAPI calls for RSA keys, MD5 hashes, encryption and signatures on top of
 * OpenSSL. Callers hold numeric handles, which the calls look up in one shared CHandles table; the
 * shared_ptr they get keeps the object alive for the call even if its handle is destroyed
 * meanwhile. A context keeps its key pairs by kind, and a hash points weakly to its context, which
 * is how signing finds its key. Key numbers, ciphertext and signatures are little-endian for
 * callers, so they are converted on the way to and from OpenSSL. Each outcome is also left in
 * SetLastError.
 */
#include "platform/crypto.h"

#include "platform/cstring.h"
#include "platform/lasterror.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace NPlat {

namespace {

// Byte layout of the key blobs (all numbers little-endian):
//   BLOBHEADER  bType (1), bVersion (1), reserved (2), aiKeyAlg (4)
//   RSAPUBKEY   magic (4: "RSA1" public, "RSA2" private), bitlen (4), pubexp (4)
//   modulus                      bitlen/8 bytes
//   private only: prime1, prime2, exponent1, exponent2, coefficient
//                                bitlen/16 bytes each
//                 privateExponent bitlen/8 bytes
constexpr DWORD kMagicPublic = 0x31415352; // "RSA1"
constexpr DWORD kMagicPrivate = 0x32415352; // "RSA2"
constexpr std::size_t kHeaderSize = 8 + 12;
// The limits hold for imported and generated keys alike; the default applies when CryptGenKey is
// given no length.
constexpr DWORD kMinBits = 384;
constexpr DWORD kMaxBits = 16384;
constexpr DWORD kDefaultBits = 1024;
constexpr std::size_t kMd5Size = 16;

struct CPkeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CPkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct CMdCtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
// Clears the number before freeing it, because the same deleter serves the private parts of a key.
struct CBnDeleter {
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using CPkey = std::unique_ptr<EVP_PKEY, CPkeyDeleter>;
using CPkeyCtx = std::unique_ptr<EVP_PKEY_CTX, CPkeyCtxDeleter>;
using CMdCtx = std::unique_ptr<EVP_MD_CTX, CMdCtxDeleter>;
using CBn = std::unique_ptr<BIGNUM, CBnDeleter>;

// One RSA key, public or complete. A handle and a context's key map may share the same object, so
// destroying the handle does not take the key away from signing. The exportable flag restricts the
// private blob only.
struct CKey {
    CPkey pkey;
    ALG_ID algorithm = CALG_RSA_KEYX;
    bool hasPrivate = false;
    bool exportable = false;
    DWORD Bits() const { return static_cast<DWORD>(EVP_PKEY_get_bits(pkey.get())); }
    // Rounds up to whole bytes: 1024 bits give 128, and 1023 bits give 128 as well. This is the
    // size of a ciphertext block and of a signature.
    std::size_t Bytes() const { return (Bits() + 7) / 8; }
};

struct CProvider {
    // The key pairs of the context: one for signing, one for key exchange.
    std::map<DWORD, std::shared_ptr<CKey>> keys;
};

// A running or finished MD5. The value is meaningful only once finished is set, and from then on
// no data can be added. The weak pointer lets a context go while hashes made from it still exist.
struct CHash {
    CMdCtx ctx;
    std::weak_ptr<CProvider> provider;
    bool finished = false;
    BYTE value[kMd5Size] = {};
};

// The handles: small numbers that are never reused, so that a stale handle
// fails cleanly instead of reaching another object.
class CHandles {
public:
    // One counter serves all three maps, so a number given to a key is never also that of a hash
    // or a context. Counting starts at 1, which leaves 0 free to mean no handle.
    template <class T>
    std::uintptr_t Add(std::shared_ptr<T> object) {
        std::lock_guard lock(m_mutex);
        const std::uintptr_t h = ++m_next;
        Map<T>()[h] = std::move(object);
        return h;
    }
    // Answers a counted copy, or null when the number is unknown or belongs to an object of
    // another type.
    template <class T>
    std::shared_ptr<T> Get(std::uintptr_t h) {
        std::lock_guard lock(m_mutex);
        auto& map = Map<T>();
        const auto it = map.find(h);
        return it == map.end() ? nullptr : it->second;
    }
    // Drops the table's reference only; a call that still holds the object finishes with it. When
    // this was the last reference the destructor runs under m_mutex, so destructors of the stored
    // types must not call back into the table.
    template <class T>
    bool Remove(std::uintptr_t h) {
        std::lock_guard lock(m_mutex);
        return Map<T>().erase(h) == 1;
    }

private:
    // Picks the map by type at compile time. A new kind of object needs its own branch, since
    // everything but CProvider and CKey falls through to m_hashes.
    template <class T>
    std::unordered_map<std::uintptr_t, std::shared_ptr<T>>& Map() {
        if constexpr (std::is_same_v<T, CProvider>)
            return m_providers;
        else if constexpr (std::is_same_v<T, CKey>)
            return m_keys;
        else
            return m_hashes;
    }

    // Guards the counter and the three maps, not the objects reached through them.
    std::mutex m_mutex;
    std::uintptr_t m_next = 0;
    std::unordered_map<std::uintptr_t, std::shared_ptr<CProvider>> m_providers;
    std::unordered_map<std::uintptr_t, std::shared_ptr<CKey>> m_keys;
    std::unordered_map<std::uintptr_t, std::shared_ptr<CHash>> m_hashes;
};

CHandles& Handles() {
    static CHandles* handles = new CHandles; // outlives static destruction
    return *handles;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// Success resets the last error too, so a caller that reads it does not see the error of an
// earlier call.
BOOL Succeed() {
    SetLastError(0);
    return 1;
}

// Lowest byte first whatever the machine's byte order: 0x31415352 becomes 52 53 41 31, which reads
// "RSA1" in the blob.
void PutDword(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

DWORD GetDword(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

// A BYTE/DWORD parameter copied out with the two-pass protocol.
BOOL CopyOut(const void* value, DWORD size, BYTE* data, DWORD* length) {
    if (!length) return Fail(EINVAL);
    // First pass: without a buffer the call succeeds and only tells the size.
    if (!data) {
        *length = size;
        return Succeed();
    }
    // A buffer that is too small is left untouched, and the caller learns the size to come back
    // with.
    if (*length < size) {
        *length = size;
        return Fail(EOVERFLOW);
    }
    std::memcpy(data, value, size);
    *length = size;
    return Succeed();
}

BOOL CopyOutDword(DWORD value, BYTE* data, DWORD* length) {
    BYTE b[4];
    PutDword(b, value);
    return CopyOut(b, 4, data, length);
}

// With bn null on entry OpenSSL allocates the number, and the returned CBn owns it. Null means
// that the key lacks this part, as a public key lacks its primes, or that the read failed.
CBn GetBn(EVP_PKEY* pkey, const char* name) {
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(pkey, name, &bn) != 1) return nullptr;
    return CBn(bn);
}

// Appends the number in exactly size bytes, filled up with zeros at the high end: 65537 in 4 bytes
// is 01 00 01 00. A number that needs more bytes fails, and out has then already grown, so the
// caller must drop it.
bool PutBn(const BIGNUM* bn, std::size_t size, std::vector<BYTE>* out) {
    const std::size_t at = out->size();
    out->resize(at + size);
    return BN_bn2lebinpad(bn, out->data() + at, static_cast<int>(size)) == static_cast<int>(size);
}

// Builds an OpenSSL key from named numbers. The builder refers to the BIGNUMs until
// OSSL_PARAM_BLD_to_param copies them, so numbers must stay alive up to that step. Null is
// returned when any step fails.
CPkey FromParams(const std::vector<std::pair<const char*, CBn>>& numbers, bool withPrivate) {
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(OSSL_PARAM_BLD_new(), OSSL_PARAM_BLD_free);
    if (!builder) return nullptr;
    for (const auto& [name, bn] : numbers)
        if (OSSL_PARAM_BLD_push_BN(builder.get(), name, bn.get()) != 1) return nullptr;
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(builder.get()),
                                                                   OSSL_PARAM_free);
    CPkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
    EVP_PKEY* pkey = nullptr;
    // The selection must match the numbers passed: a key pair takes the private parts in, a public
    // key takes only modulus and exponent.
    if (EVP_PKEY_fromdata(ctx.get(), &pkey, withPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return nullptr;
    return CPkey(pkey);
}

CBn LeNumber(const BYTE* p, std::size_t size) { return CBn(BN_lebin2bn(p, static_cast<int>(size), nullptr)); }

// Reads a public or private blob into a new key, checking each field before anything that depends
// on it is used. The error is preset to NTE_BAD_DATA, so the plain null returns below mean
// malformed content, while a wrong type or algorithm replaces it. The caller sets exportable
// afterwards.
std::shared_ptr<CKey> KeyFromBlob(const BYTE* blob, DWORD length, DWORD* error) {
    *error = NTE_BAD_DATA;
    if (!blob || length < kHeaderSize) return nullptr;
    const BYTE type = blob[0];
    if (type != PUBLICKEYBLOB && type != PRIVATEKEYBLOB) {
        *error = NTE_BAD_TYPE;
        return nullptr;
    }
    if (blob[1] != CUR_BLOB_VERSION) return nullptr;
    const ALG_ID algorithm = GetDword(blob + 4);
    if (algorithm != CALG_RSA_SIGN && algorithm != CALG_RSA_KEYX) {
        *error = NTE_BAD_ALGID;
        return nullptr;
    }
    const bool isPrivate = type == PRIVATEKEYBLOB;
    const DWORD magic = GetDword(blob + 8);
    const DWORD bits = GetDword(blob + 12);
    const DWORD exponent = GetDword(blob + 16);
    // The bit length is bounded here, before sizes are computed from it, so the sums below stay
    // small. The magic must also agree with the blob type in the first byte.
    if (magic != (isPrivate ? kMagicPrivate : kMagicPublic) || bits < kMinBits || bits > kMaxBits || exponent == 0)
        return nullptr;
    const std::size_t bytes = (bits + 7) / 8;
    const std::size_t half = (bits + 15) / 16;
    // For 1024 bits, bytes is 128 and half is 64: a public blob needs 20 + 128 = 148 bytes, a
    // private one 20 + 128 + 5 * 64 + 128 = 596. A longer blob is accepted and its tail is
    // ignored.
    const std::size_t needed = kHeaderSize + bytes + (isPrivate ? 5 * half + bytes : 0);
    if (length < needed) return nullptr;

    const BYTE* p = blob + kHeaderSize;
    std::vector<std::pair<const char*, CBn>> numbers;
    numbers.emplace_back(OSSL_PKEY_PARAM_RSA_N, LeNumber(p, bytes));
    p += bytes;
    CBn e(BN_new());
    if (!e || BN_set_word(e.get(), exponent) != 1) return nullptr;
    numbers.emplace_back(OSSL_PKEY_PARAM_RSA_E, std::move(e));
    if (isPrivate) {
        // The order of the names is the order of the fields in the blob, and KeyToBlob writes them
        // by the same list; the two must change together.
        for (const char* name :
             {OSSL_PKEY_PARAM_RSA_FACTOR1, OSSL_PKEY_PARAM_RSA_FACTOR2, OSSL_PKEY_PARAM_RSA_EXPONENT1,
              OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1}) {
            numbers.emplace_back(name, LeNumber(p, half));
            p += half;
        }
        numbers.emplace_back(OSSL_PKEY_PARAM_RSA_D, LeNumber(p, bytes));
    }
    // LeNumber answers null when it cannot allocate, so all the numbers are checked here at once
    // before OpenSSL gets them.
    for (const auto& n : numbers)
        if (!n.second) return nullptr;
    auto key = std::make_shared<CKey>();
    key->pkey = FromParams(numbers, isPrivate);
    // The modulus must really have the length the header states. Otherwise, with leading zero
    // bytes for example, Bytes() would disagree with the size the blob was read by.
    if (!key->pkey || EVP_PKEY_get_bits(key->pkey.get()) != static_cast<int>(bits)) return nullptr;
    if (isPrivate) {
        // Parts that do not belong together would sign and decrypt garbage.
        CPkeyCtx check(EVP_PKEY_CTX_new(key->pkey.get(), nullptr));
        if (!check || EVP_PKEY_pairwise_check(check.get()) != 1) return nullptr;
    }
    key->algorithm = algorithm;
    key->hasPrivate = isPrivate;
    return key;
}

// The reverse of KeyFromBlob. It does not look at hasPrivate or exportable; CryptExportKey checks
// both before calling it. After false, the blob is incomplete.
bool KeyToBlob(const CKey& key, bool withPrivate, std::vector<BYTE>* blob) {
    const DWORD bits = key.Bits();
    const std::size_t bytes = (bits + 7) / 8;
    const std::size_t half = (bits + 15) / 16;
    CBn n = GetBn(key.pkey.get(), OSSL_PKEY_PARAM_RSA_N);
    CBn e = GetBn(key.pkey.get(), OSSL_PKEY_PARAM_RSA_E);
    // The header has only 4 bytes for the public exponent, so a larger one cannot be expressed.
    if (!n || !e || BN_num_bits(e.get()) > 32) return false;
    // Zeroing the header also sets its reserved field, which is not written again.
    blob->assign(kHeaderSize, 0);
    (*blob)[0] = static_cast<BYTE>(withPrivate ? PRIVATEKEYBLOB : PUBLICKEYBLOB);
    (*blob)[1] = CUR_BLOB_VERSION;
    PutDword(blob->data() + 4, key.algorithm);
    PutDword(blob->data() + 8, withPrivate ? kMagicPrivate : kMagicPublic);
    PutDword(blob->data() + 12, bits);
    PutDword(blob->data() + 16, static_cast<DWORD>(BN_get_word(e.get())));
    if (!PutBn(n.get(), bytes, blob)) return false;
    if (!withPrivate) return true;
    for (const char* name : {OSSL_PKEY_PARAM_RSA_FACTOR1, OSSL_PKEY_PARAM_RSA_FACTOR2, OSSL_PKEY_PARAM_RSA_EXPONENT1,
                             OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1}) {
        CBn part = GetBn(key.pkey.get(), name);
        if (!part || !PutBn(part.get(), half, blob)) return false;
    }
    CBn d = GetBn(key.pkey.get(), OSSL_PKEY_PARAM_RSA_D);
    return d && PutBn(d.get(), bytes, blob);
}

// Gives the slot a key takes in CProvider::keys, the same value callers later pass to
// CryptSignHashW as keyKind. Whatever is not of the signature class counts as key exchange.
DWORD KeyKindOf(ALG_ID algorithm) {
    return GET_ALG_CLASS(algorithm) == ALG_CLASS_SIGNATURE ? AT_SIGNATURE : AT_KEYEXCHANGE;
}

// Closes the digest on the first call and keeps its 16 bytes. OpenSSL allows only one final step
// per digest, so later calls return at once, and reading, signing and verifying all see the same
// value.
bool FinishHash(CHash& hash) {
    if (hash.finished) return true;
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(hash.ctx.get(), hash.value, &size) != 1 || size != kMd5Size) return false;
    hash.finished = true;
    return true;
}

// Prepares a key for one operation with PKCS #1 v1.5 padding. The init function must run first,
// because padding and digest are settings of the operation it selects. With withDigest, OpenSSL
// wraps the 16 hash bytes in the structure that names MD5, so signing and verifying must both ask
// for it.
CPkeyCtx PkeyContext(EVP_PKEY* pkey, int (*init)(EVP_PKEY_CTX*), bool withDigest) {
    CPkeyCtx ctx(EVP_PKEY_CTX_new(pkey, nullptr));
    if (!ctx || init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) return nullptr;
    if (withDigest && EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_md5()) != 1) return nullptr;
    return ctx;
}

} // namespace

// Every successful open makes a new context without keys; the container name is ignored, so two
// callers that name the same one share nothing. A null provider name is accepted as the one
// offered here. The handle is zeroed first, so it stays 0 after a failure and after
// CRYPT_DELETEKEYSET.
BOOL CryptAcquireContextW(HCRYPTPROV* prov, const wchar_t* /*container*/, const wchar_t* provider, DWORD type,
                          DWORD flags) {
    if (!prov) return Fail(EINVAL);
    *prov = 0;
    if (type != PROV_RSA_FULL) return Fail(NTE_BAD_PROV_TYPE);
    if (provider && std::wcscmp(provider, MS_ENHANCED_PROV_W) != 0) return Fail(NTE_BAD_PROV_TYPE);
    if (flags & ~(CRYPT_VERIFYCONTEXT | CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET)) return Fail(NTE_BAD_FLAGS);
    // Nothing is kept in a container, so deleting one always succeeds.
    if (flags & CRYPT_DELETEKEYSET) return Succeed();
    *prov = Handles().Add(std::make_shared<CProvider>());
    return Succeed();
}

// Key handles made from the context stay usable, since they hold their keys themselves. Hashes can
// still be fed and read, but signing with them fails once the context is gone.
BOOL CryptReleaseContext(HCRYPTPROV prov, DWORD flags) {
    if (flags) return Fail(NTE_BAD_FLAGS);
    return Handles().Remove<CProvider>(prov) ? Succeed() : Fail(NTE_BAD_UID);
}

BOOL CryptGetProvParam(HCRYPTPROV prov, DWORD param, BYTE* data, DWORD* length, DWORD /*flags*/) {
    if (!Handles().Get<CProvider>(prov)) return Fail(NTE_BAD_UID);
    if (param != PP_NAME) return Fail(NTE_BAD_TYPE);
    const std::string name = CString(MS_ENHANCED_PROV_W).ToUtf8() + " (" + OpenSSL_version(OPENSSL_VERSION) + ")";
    // The extra byte carries the terminating zero, so the reported length includes it.
    return CopyOut(name.c_str(), static_cast<DWORD>(name.size() + 1), data, length);
}

BOOL CryptGenKey(HCRYPTPROV prov, ALG_ID algorithm, DWORD flags, HCRYPTKEY* key) {
    const auto provider = Handles().Get<CProvider>(prov);
    if (!provider) return Fail(NTE_BAD_UID);
    if (!key) return Fail(EINVAL);
    // Callers may name the slot instead of the algorithm; from here on only the two RSA algorithm
    // ids are left.
    if (algorithm == AT_SIGNATURE) algorithm = CALG_RSA_SIGN;
    if (algorithm == AT_KEYEXCHANGE) algorithm = CALG_RSA_KEYX;
    if (algorithm != CALG_RSA_SIGN && algorithm != CALG_RSA_KEYX) return Fail(NTE_BAD_ALGID);
    // The upper 16 bits of flags carry the key length: 0x08000000 asks for 0x0800 = 2048 bits, and
    // 0 there means 1024.
    DWORD bits = flags >> 16;
    if (bits == 0) bits = kDefaultBits;
    if (bits < kMinBits || bits > kMaxBits || bits % 8 != 0) return Fail(NTE_BAD_FLAGS);

    CPkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* pkey = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), static_cast<int>(bits)) != 1 ||
        EVP_PKEY_generate(ctx.get(), &pkey) != 1)
        return Fail(NTE_FAIL);
    auto k = std::make_shared<CKey>();
    k->pkey.reset(pkey);
    k->algorithm = algorithm;
    k->hasPrivate = true;
    k->exportable = (flags & CRYPT_EXPORTABLE) != 0;
    // Replaces an earlier pair of the same kind in this context. Handles to the earlier pair keep
    // working, but signing uses the new one.
    provider->keys[KeyKindOf(algorithm)] = k;
    *key = Handles().Add(k);
    return Succeed();
}

BOOL CryptImportKey(HCRYPTPROV prov, const BYTE* blob, DWORD length, HCRYPTKEY exportKey, DWORD flags, HCRYPTKEY* key) {
    const auto provider = Handles().Get<CProvider>(prov);
    if (!provider) return Fail(NTE_BAD_UID);
    if (!key) return Fail(EINVAL);
    if (exportKey) return Fail(NTE_BAD_KEY); // blobs encrypted with a session key are not used
    DWORD error = 0;
    auto k = KeyFromBlob(blob, length, &error);
    if (!k) return Fail(error);
    k->exportable = (flags & CRYPT_EXPORTABLE) != 0;
    // Only a complete pair goes into the context. A public key cannot sign, and storing it would
    // displace the pair that can; it is reached through its handle alone.
    if (k->hasPrivate) provider->keys[KeyKindOf(k->algorithm)] = k;
    *key = Handles().Add(k);
    return Succeed();
}

BOOL CryptExportKey(HCRYPTKEY key, HCRYPTKEY exportKey, DWORD blobType, DWORD /*flags*/, BYTE* data, DWORD* length) {
    const auto k = Handles().Get<CKey>(key);
    if (!k) return Fail(NTE_BAD_KEY);
    if (exportKey) return Fail(NTE_BAD_KEY);
    if (blobType != PUBLICKEYBLOB && blobType != PRIVATEKEYBLOB) return Fail(NTE_BAD_TYPE);
    const bool withPrivate = blobType == PRIVATEKEYBLOB;
    if (withPrivate && !k->hasPrivate) return Fail(NTE_BAD_KEY_STATE);
    if (withPrivate && !k->exportable) return Fail(NTE_BAD_KEY_STATE);
    std::vector<BYTE> blob;
    // The blob is built for a size query too, so the reported length is exact.
    if (!KeyToBlob(*k, withPrivate, &blob)) return Fail(NTE_FAIL);
    const BOOL ok = CopyOut(blob.data(), static_cast<DWORD>(blob.size()), data, length);
    // The local blob may hold private numbers; OPENSSL_cleanse is a write the compiler does not
    // drop although the buffer is about to go.
    OPENSSL_cleanse(blob.data(), blob.size());
    return ok;
}

BOOL CryptGetKeyParam(HCRYPTKEY key, DWORD param, BYTE* data, DWORD* length, DWORD /*flags*/) {
    const auto k = Handles().Get<CKey>(key);
    if (!k) return Fail(NTE_BAD_KEY);
    switch (param) {
    case KP_ALGID: return CopyOutDword(k->algorithm, data, length);
    // Both lengths are answered in bits: 1024 for a 1024-bit key, not 128.
    case KP_BLOCKLEN:
    case KP_KEYLEN: return CopyOutDword(k->Bits(), data, length);
    case KP_PERMISSIONS: {
        DWORD p = CRYPT_ENCRYPT | CRYPT_READ | CRYPT_WRITE;
        if (k->hasPrivate) p |= CRYPT_DECRYPT;
        if (k->exportable) p |= CRYPT_EXPORT;
        return CopyOutDword(p, data, length);
    }
    default: return Fail(NTE_BAD_TYPE);
    }
}

BOOL CryptDestroyKey(HCRYPTKEY key) { return Handles().Remove<CKey>(key) ? Succeed() : Fail(NTE_BAD_KEY); }

BOOL CryptEncrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL /*final*/, DWORD flags, BYTE* data, DWORD* length,
                  DWORD bufferLength) {
    const auto k = Handles().Get<CKey>(key);
    if (!k) return Fail(NTE_BAD_KEY);
    if (hash || flags) return Fail(NTE_BAD_FLAGS);
    if (!length) return Fail(EINVAL);
    const std::size_t blockSize = k->Bytes();
    // The padding takes at least 11 bytes of the block, so a 1024-bit key encrypts at most 128 -
    // 11 = 117 bytes. The smallest key has 48-byte blocks, so the subtraction cannot wrap. This
    // runs before the size query, so *length must hold the length of the text even when data is
    // null.
    if (*length > blockSize - 11) return Fail(NTE_BAD_LEN);
    if (!data) {
        *length = static_cast<DWORD>(blockSize);
        return Succeed();
    }
    // The result is always one full block, however short the text, so the buffer must have room
    // for it in place.
    if (bufferLength < blockSize) {
        *length = static_cast<DWORD>(blockSize);
        return Fail(EOVERFLOW);
    }
    CPkeyCtx ctx = PkeyContext(k->pkey.get(), EVP_PKEY_encrypt_init, false);
    std::vector<BYTE> out(blockSize);
    std::size_t outLength = out.size();
    if (!ctx || EVP_PKEY_encrypt(ctx.get(), out.data(), &outLength, data, *length) != 1 || outLength != blockSize)
        return Fail(NTE_FAIL);
    // OpenSSL writes the block with its highest byte first and callers expect the lowest first.
    // The separate output buffer also leaves the caller's text intact when encryption fails.
    std::reverse_copy(out.begin(), out.end(), data);
    *length = static_cast<DWORD>(blockSize);
    return Succeed();
}

BOOL CryptDecrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL /*final*/, DWORD flags, BYTE* data, DWORD* length) {
    const auto k = Handles().Get<CKey>(key);
    if (!k) return Fail(NTE_BAD_KEY);
    if (hash || flags) return Fail(NTE_BAD_FLAGS);
    if (!length || !data) return Fail(EINVAL);
    if (!k->hasPrivate) return Fail(NTE_NO_KEY);
    const std::size_t blockSize = k->Bytes();
    // Exactly one block per call; longer data must be split by the caller.
    if (*length != blockSize) return Fail(NTE_BAD_LEN);
    // Works on a reversed copy, so the caller's buffer still holds the ciphertext when decryption
    // fails.
    std::vector<BYTE> in(data, data + blockSize);
    std::reverse(in.begin(), in.end());
    CPkeyCtx ctx = PkeyContext(k->pkey.get(), EVP_PKEY_decrypt_init, false);
    std::vector<BYTE> out(blockSize);
    std::size_t outLength = out.size();
    if (!ctx || EVP_PKEY_decrypt(ctx.get(), out.data(), &outLength, in.data(), in.size()) != 1)
        return Fail(NTE_BAD_DATA);
    // The text is never longer than the block that came in, so it fits the caller's buffer. Its
    // bytes are in plain order; only the ciphertext is reversed.
    std::memcpy(data, out.data(), outLength);
    *length = static_cast<DWORD>(outLength);
    OPENSSL_cleanse(out.data(), out.size());
    return Succeed();
}

BOOL CryptCreateHash(HCRYPTPROV prov, ALG_ID algorithm, HCRYPTKEY key, DWORD flags, HCRYPTHASH* hash) {
    const auto provider = Handles().Get<CProvider>(prov);
    if (!provider) return Fail(NTE_BAD_UID);
    if (!hash) return Fail(EINVAL);
    if (algorithm != CALG_MD5) return Fail(NTE_BAD_ALGID);
    if (key || flags) return Fail(NTE_BAD_FLAGS);
    auto h = std::make_shared<CHash>();
    h->ctx.reset(EVP_MD_CTX_new());
    if (!h->ctx || EVP_DigestInit_ex(h->ctx.get(), EVP_md5(), nullptr) != 1) return Fail(NTE_FAIL);
    // Stored weakly: the hash finds the signing keys through it without keeping the context open.
    h->provider = provider;
    *hash = Handles().Add(h);
    return Succeed();
}

BOOL CryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD length, DWORD flags) {
    const auto h = Handles().Get<CHash>(hash);
    if (!h) return Fail(NTE_BAD_HASH);
    if (flags) return Fail(NTE_BAD_FLAGS);
    // The digest is closed once its value has been read, signed or verified; more data needs a new
    // hash.
    if (h->finished) return Fail(NTE_BAD_HASH_STATE);
    if (length && !data) return Fail(EINVAL);
    // An empty piece is accepted, even with null data, and changes nothing.
    if (length && EVP_DigestUpdate(h->ctx.get(), data, length) != 1) return Fail(NTE_FAIL);
    return Succeed();
}

BOOL CryptGetHashParam(HCRYPTHASH hash, DWORD param, BYTE* data, DWORD* length, DWORD /*flags*/) {
    const auto h = Handles().Get<CHash>(hash);
    if (!h) return Fail(NTE_BAD_HASH);
    switch (param) {
    case HP_ALGID: return CopyOutDword(CALG_MD5, data, length);
    case HP_HASHSIZE: return CopyOutDword(kMd5Size, data, length);
    case HP_HASHVAL:
        // A size query leaves the hash open for more data; a call with a buffer finishes it.
        if (data && !FinishHash(*h)) return Fail(NTE_FAIL);
        return CopyOut(h->value, kMd5Size, data, length);
    default: return Fail(NTE_BAD_TYPE);
    }
}

BOOL CryptDestroyHash(HCRYPTHASH hash) { return Handles().Remove<CHash>(hash) ? Succeed() : Fail(NTE_BAD_HASH); }

BOOL CryptSignHashW(HCRYPTHASH hash, DWORD keyKind, const wchar_t* /*description*/, DWORD flags, BYTE* signature,
                    DWORD* length) {
    const auto h = Handles().Get<CHash>(hash);
    if (!h) return Fail(NTE_BAD_HASH);
    if (flags) return Fail(NTE_BAD_FLAGS);
    if (!length) return Fail(EINVAL);
    // The locked pointer also keeps the key map alive for the rest of the call, which the
    // reference k below relies on.
    const auto provider = h->provider.lock();
    if (!provider) return Fail(NTE_BAD_UID);
    const auto it = provider->keys.find(keyKind);
    if (it == provider->keys.end()) return Fail(NTE_NO_KEY);
    const CKey& k = *it->second;
    const std::size_t size = k.Bytes();
    if (!signature) {
        *length = static_cast<DWORD>(size);
        return Succeed();
    }
    // The size query and the short-buffer answer both come before FinishHash, so neither closes
    // the hash.
    if (*length < size) {
        *length = static_cast<DWORD>(size);
        return Fail(EOVERFLOW);
    }
    if (!FinishHash(*h)) return Fail(NTE_FAIL);
    CPkeyCtx ctx = PkeyContext(k.pkey.get(), EVP_PKEY_sign_init, true);
    std::vector<BYTE> out(size);
    std::size_t outLength = out.size();
    if (!ctx || EVP_PKEY_sign(ctx.get(), out.data(), &outLength, h->value, kMd5Size) != 1 || outLength != size)
        return Fail(NTE_FAIL);
    std::reverse_copy(out.begin(), out.end(), signature);
    *length = static_cast<DWORD>(size);
    return Succeed();
}

BOOL CryptVerifySignatureW(HCRYPTHASH hash, const BYTE* signature, DWORD length, HCRYPTKEY publicKey,
                           const wchar_t* /*description*/, DWORD flags) {
    const auto h = Handles().Get<CHash>(hash);
    if (!h) return Fail(NTE_BAD_HASH);
    const auto k = Handles().Get<CKey>(publicKey);
    if (!k) return Fail(NTE_BAD_KEY);
    if (flags) return Fail(NTE_BAD_FLAGS);
    if (!signature && length) return Fail(EINVAL);
    if (!FinishHash(*h)) return Fail(NTE_FAIL);
    // A wrong length counts as a signature that does not match, not as a bad argument. A null
    // signature with length 0 ends here too, because a key is never 0 bytes long.
    if (length != k->Bytes()) return Fail(NTE_BAD_SIGNATURE);
    std::vector<BYTE> sig(signature, signature + length);
    std::reverse(sig.begin(), sig.end());
    CPkeyCtx ctx = PkeyContext(k->pkey.get(), EVP_PKEY_verify_init, true);
    if (!ctx) return Fail(NTE_FAIL);
    // Only 1 means a match; a mismatch and an OpenSSL error both answer NTE_BAD_SIGNATURE. The
    // hash stays finished, so it can be checked against another signature or key.
    return EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), h->value, kMd5Size) == 1 ? Succeed()
                                                                                       : Fail(NTE_BAD_SIGNATURE);
}

} // namespace NPlat
