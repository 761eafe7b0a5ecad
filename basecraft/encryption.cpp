/*
 * Wraps RSA key handling, encryption, MD5 hashing and signing over a CryptoAPI provider context
 * held by each object. InitX opens the context on first need, and the object has one key slot and
 * one hash slot, so making or importing a key replaces the one before. The const methods work with
 * whatever key is in the slot and open nothing themselves, so a key must be created or imported
 * first. Binary results leave as base64 text, and failed API calls mostly end in ThrowApiError,
 * which turns the thread's last error into a _com_error.
 */
#include "basecraft/encryption.h"

#include "basecraft/base64.h"
#include "basecraft/datetime.h"
#include "basecraft/eventlog.h"
#include "basecraft/memfile_membuffer.h"
#include "platform/com.h"
#include "platform/cruntime.h"
#include "platform/lasterror.h"
#include "platform/ospath.h"
#include "platform/privatefile.h"
#include "platform/syncobjects.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Names the key container of each object; a reverse-domain name of ours.
constexpr const wchar_t* kContainerPrefix = L"com.lumivue.basecraft.";

// CryptoAPI codes such as NTE_BAD_LEN are already HRESULTs, negative when read as signed, and pass
// through unchanged, as does zero. A plain Win32 code is wrapped: 5 becomes 0x80070005.
HRESULT HresultFromError(DWORD error) {
    const auto value = static_cast<HRESULT>(error);
    return value <= 0 ? value : static_cast<HRESULT>((error & 0xFFFFu) | 0x80070000u);
}

// Reads the last error before logging, because the logging itself may change it. Code that finds a
// failure without an API call sets the last error first and then comes here.
[[noreturn]] void ThrowApiError() {
    const DWORD error = NPlat::GetLastError();
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 12890,
                        NGEventLog::CMessage(L"API error using crypto API: 0x%1") << Hexify(error, 8));
    throw _com_error(HresultFromError(error));
}

bool IsBase64Char(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'+' || c == L'/';
}

// Decodes base64 text; false, with nothing logged, when it is not base64.
bool Decode(const CString& text, std::vector<BYTE>* bytes) {
    bytes->clear();
    const int n = text.GetLength();
    // Empty text counts as valid and gives no bytes, so callers have to cope with an empty result.
    if (n == 0) return true;
    if (n % 4 != 0) return false;
    int padding = 0;
    for (int i = 0; i < n; ++i) {
        const wchar_t c = text[i];
        // Padding may stand only in the last two places, and nothing else may follow it. "QUI="
        // passes, "QU=I" fails at the I, and "Q===" fails at its second character.
        if (c == L'=') {
            if (i < n - 2) return false;
            ++padding;
        } else if (!IsBase64Char(c) || padding) {
            return false;
        }
    }
    bytes->resize(NGBase64::GetDecodedLength(text));
    return NGBase64::Decode(text, bytes->data(), static_cast<int>(bytes->size()));
}

CString Encode(const BYTE* data, std::size_t length) { return NGBase64::Encode(data, static_cast<int>(length)).Str(); }

// Fixes the byte form of a text independently of the width of wchar_t: "A" gives the bytes 41 00.
// Hashes, signatures and encrypted texts all rest on this form.
std::vector<BYTE> Utf16Bytes(const CString& text) {
    const std::string bytes = text.ToUtf16LE();
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

CString NextContainerName() {
    // A function-level critical section, made on first use.
    static CCriticalSection section;
    static unsigned int counter = 0;
    CCritSecLock lock(section);
    // The process id separates running processes, and the counter, advanced under the lock,
    // separates objects within one. In process 812 the names end in 812.0, 812.1 and so on.
    return FormatString(L"%s%u.%u", kContainerPrefix, NPlat::CurrentProcessId(), counter++);
}

// Cleared by the first context that reads its provider's name.
std::atomic<bool> g_logProvider{true};

} // namespace

CGEncryption::CGEncryption() : m_strContainer(NextContainerName()) {}

// The hash and the key go before the context they were made in, as their handles are not valid
// after its release. ThrowApiError serves here for its log line; the exception is caught because
// one that left a destructor would end the program.
CGEncryption::~CGEncryption() {
    // Each failure ends the clean-up at that step.
    try {
        if (m_hHash) {
            if (!NPlat::CryptDestroyHash(m_hHash)) ThrowApiError();
            m_hHash = 0;
        }
        if (m_hKey) {
            if (!NPlat::CryptDestroyKey(m_hKey)) ThrowApiError();
            m_hKey = 0;
        }
        if (m_hProv) {
            if (!NPlat::CryptReleaseContext(m_hProv, 0)) ThrowApiError();
            m_hProv = 0;
        }
    } catch (const _com_error&) {}
}

void CGEncryption::InitX() {
    if (m_bInit) return;
    // Linux counts as the NT line: an ephemeral context, no named container.
    if (!NPlat::CryptAcquireContextW(&m_hProv, nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        ThrowApiError();
    DWORD length = 0;
    // The first call, without a buffer, only asks for the size; the second fetches the name.
    if (!NPlat::CryptGetProvParam(m_hProv, PP_NAME, nullptr, &length, 0)) ThrowApiError();
    std::vector<BYTE> name(length);
    if (!NPlat::CryptGetProvParam(m_hProv, PP_NAME, name.data(), &length, 0)) ThrowApiError();
    // The exchange stands first so that the first context uses up the flag even when information
    // lines are off. Turning them on later does not bring the line back.
    if (g_logProvider.exchange(false) && NGEventLog::IsBeingLogged(NGEventLog::Information))
        NGEventLog::Log(NGEventLog::Information, 13226,
                        NGEventLog::CMessage(L"Provider used: %1") << reinterpret_cast<const char*>(name.data()));
    m_bInit = true;
}

// The handle is cleared only after the key is destroyed, and a call with no key does nothing.
void CGEncryption::DestroyKeyX() {
    if (!m_hKey) return;
    if (!NPlat::CryptDestroyKey(m_hKey)) ThrowApiError();
    m_hKey = 0;
}

void CGEncryption::CreateSignatureKeyX(int bits) { CreateKeyX(CALG_RSA_SIGN, bits); }

void CGEncryption::CreateExchangeKeyX(int bits) { CreateKeyX(CALG_RSA_KEYX, bits); }

void CGEncryption::CreateKeyX(ALG_ID algorithm, int bits) {
    InitX();
    DestroyKeyX();
    // The upper 16 bits of the flags carry the key length: 1024 bits becomes 0x04000000. Without
    // CRYPT_EXPORTABLE the provider would refuse to export the private key in
    // GetB64KeyPairUnsafeX. The old key is already gone here, so a failure leaves the object
    // without one.
    if (!NPlat::CryptGenKey(m_hProv, algorithm, (static_cast<DWORD>(bits) << 16) | CRYPT_EXPORTABLE, &m_hKey))
        ThrowApiError();
    LogKeyInfoX();
}

void CGEncryption::ImportX(CString b64Blob) {
    InitX();
    std::vector<BYTE> blob;
    // Decoding comes before DestroyKeyX, so text that is not base64 leaves the current key in
    // place. Valid base64 that the provider rejects as a key costs the object its old key.
    if (!Decode(b64Blob, &blob)) throw _com_error(E_INVALIDARG);
    DestroyKeyX();
    if (!NPlat::CryptImportKey(m_hProv, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &m_hKey)) ThrowApiError();
    LogKeyInfoX();
}

CString CGEncryption::GetB64KeyPublicX() const { return GetKeyX(PUBLICKEYBLOB); }

CString CGEncryption::GetB64KeyPairUnsafeX() const { return GetKeyX(PRIVATEKEYBLOB); }

CString CGEncryption::GetKeyX(DWORD blobType) const {
    DWORD length = 0;
    if (!NPlat::CryptExportKey(m_hKey, 0, blobType, 0, nullptr, &length)) ThrowApiError();
    std::vector<BYTE> blob(length);
    if (!NPlat::CryptExportKey(m_hKey, 0, blobType, 0, blob.data(), &length)) ThrowApiError();
    // Uses the length reported by the second call, since the first may have given only an upper
    // bound.
    return Encode(blob.data(), length);
}

DWORD CGEncryption::GetKeyParamX(DWORD param) const {
    BYTE value[4] = {};
    DWORD length = sizeof value;
    if (!NPlat::CryptGetKeyParam(m_hKey, param, value, &length, 0)) ThrowApiError();
    // Puts the value together from little-endian bytes, whatever the byte order of the machine: 00
    // 04 00 00 gives 1024. The buffer starts zeroed, so a shorter answer reads correctly too.
    return static_cast<DWORD>(value[0]) | static_cast<DWORD>(value[1]) << 8 | static_cast<DWORD>(value[2]) << 16 |
           static_cast<DWORD>(value[3]) << 24;
}

// Both parameters are read even when the line is not logged, so a key that cannot report them
// fails right after it is made or imported.
void CGEncryption::LogKeyInfoX() const {
    const DWORD blockLength = GetKeyParamX(KP_BLOCKLEN);
    const DWORD keyLength = GetKeyParamX(KP_KEYLEN);
    if (NGEventLog::IsBeingLogged(NGEventLog::Information))
        NGEventLog::Log(NGEventLog::Information, 12891,
                        NGEventLog::CMessage(L"Using RSA key with block length %1 and key length %2")
                            << blockLength << keyLength);
}

bool CGEncryption::HasPermissionX(DWORD permissions) const { return (GetKeyParamX(KP_PERMISSIONS) & permissions) != 0; }

CString CGEncryption::EncryptToB64StringX(const BYTE* data, DWORD length) const {
    if (!data || length == 0) return CString();
    GetKeyParamX(KP_BLOCKLEN);
    const DWORD keyLength = GetKeyParamX(KP_KEYLEN);
    // The room that PKCS #1 v1.5 padding leaves in one block.
    const DWORD chunk = keyLength / 8 > 11 ? keyLength / 8 - 11 : 0;
    // A key under 96 bits leaves no room for data: 88 / 8 is 11, all taken by padding. Stopping
    // here also keeps the divisions below from dividing by zero.
    if (chunk == 0) {
        NPlat::SetLastError(NTE_BAD_LEN);
        ThrowApiError();
    }
    // Full chunks and a last chunk of 1 to chunk bytes.
    DWORD count = length / chunk;
    DWORD rest = length % chunk;
    // With a 1024-bit key a chunk is 128 - 11 = 117 bytes. 300 bytes make two full chunks and a
    // last one of 66; 234 bytes divide evenly, so one full chunk is taken back to be the last,
    // with 117 bytes.
    if (rest == 0) {
        --count;
        rest = chunk;
    }
    DWORD fullSize = chunk;
    // Without data the call only turns the plain size into the encrypted size, which is 128 for a
    // 1024-bit key. The output buffer is sized from these two answers.
    if (!NPlat::CryptEncrypt(m_hKey, 0, 0, 0, nullptr, &fullSize, 0)) ThrowApiError();
    DWORD lastSize = rest;
    if (!NPlat::CryptEncrypt(m_hKey, 0, 1, 0, nullptr, &lastSize, 0)) ThrowApiError();
    std::vector<BYTE> out(static_cast<std::size_t>(fullSize) * count + lastSize);
    std::size_t at = 0;
    for (DWORD i = 0; i <= count; ++i) {
        const bool last = i == count;
        const DWORD size = last ? rest : chunk;
        std::memcpy(out.data() + at, data + static_cast<std::size_t>(i) * chunk, size);
        DWORD produced = size;
        // Encryption works in place, so the chunk was copied to its output position first and
        // grows there. Only the last chunk carries the final flag.
        if (!NPlat::CryptEncrypt(m_hKey, 0, last ? 1 : 0, 0, out.data() + at, &produced,
                                 static_cast<DWORD>(out.size() - at)))
            ThrowApiError();
        at += produced;
    }
    return Encode(out.data(), at);
}

CString CGEncryption::EncryptToB64StringX(CString text) const {
    const std::vector<BYTE> bytes = Utf16Bytes(text);
    return EncryptToB64StringX(bytes.data(), static_cast<DWORD>(bytes.size()));
}

void CGEncryption::DecryptToBufX(CMemBuffer* buffer, CString b64) const {
    std::vector<BYTE> bytes;
    if (!Decode(b64, &bytes)) throw _com_error(E_INVALIDARG);
    buffer->SetSize(static_cast<unsigned int>(bytes.size()));
    // Empty text gives an empty buffer and needs no key.
    if (bytes.empty()) return;
    std::memcpy(buffer->GetData(), bytes.data(), bytes.size());
    const DWORD block = GetKeyParamX(KP_BLOCKLEN) / 8;
    if (block == 0) {
        NPlat::SetLastError(NTE_BAD_LEN);
        ThrowApiError();
    }
    const auto length = static_cast<DWORD>(bytes.size());
    DWORD count = length / block;
    DWORD rest = length % block;
    // The split mirrors encryption: 384 bytes with 128-byte blocks become two full blocks and a
    // last one of 128, so that the final flag always has a block to go with.
    if (rest == 0) {
        --count;
        rest = block;
    }
    BYTE* data = buffer->GetData();
    std::size_t plain = 0;
    for (DWORD i = 0; i <= count; ++i) {
        const bool last = i == count;
        BYTE* at = data + static_cast<std::size_t>(i) * block;
        DWORD size = last ? rest : block;
        if (!NPlat::CryptDecrypt(m_hKey, 0, last ? 1 : 0, 0, at, &size)) ThrowApiError();
        // Closes the gaps left by the removed padding. The second block's 117 bytes move from
        // offset 128 to 117 and overlap their old place, which is why this is memmove and not
        // memcpy.
        std::memmove(data + plain, at, size);
        plain += size;
    }
    buffer->SetSize(static_cast<unsigned int>(plain));
}

CString CGEncryption::DecryptToStringX(CString b64) const {
    CMemBuffer buffer;
    DecryptToBufX(&buffer, b64);
    // Drops an odd last byte, so that only whole UTF-16 units are read.
    return CString::FromUtf16LE(buffer.GetData(), buffer.GetSize() & ~1u);
}

// Leaves a finished hash object in m_hHash for the caller to read, sign or verify. It is made anew
// each time because a CryptoAPI hash takes no more data once its value was read. The context must
// be open already.
void CGEncryption::HashData(CString text) {
    if (m_hHash) {
        if (!NPlat::CryptDestroyHash(m_hHash)) ThrowApiError();
        m_hHash = 0;
    }
    if (!NPlat::CryptCreateHash(m_hProv, CALG_MD5, 0, 0, &m_hHash)) ThrowApiError();
    const std::vector<BYTE> bytes = Utf16Bytes(text);
    if (!NPlat::CryptHashData(m_hHash, bytes.data(), static_cast<DWORD>(bytes.size()), 0)) ThrowApiError();
}

CString CGEncryption::GetB64HashX(CString text) {
    // The flag tells "nothing hashed yet" from a cached empty text, since both leave
    // m_strLastHashed empty. A hit needs no provider at all.
    if (m_bHashCached && text == m_strLastHashed) return m_strLastHash;
    InitX();
    HashData(text);
    DWORD length = 0;
    if (!NPlat::CryptGetHashParam(m_hHash, HP_HASHVAL, nullptr, &length, 0)) ThrowApiError();
    std::vector<BYTE> value(length);
    if (!NPlat::CryptGetHashParam(m_hHash, HP_HASHVAL, value.data(), &length, 0)) ThrowApiError();
    // The cache changes only after the last API call, so a failed call leaves the earlier text and
    // hash paired.
    m_strLastHash = Encode(value.data(), length);
    m_strLastHashed = text;
    m_bHashCached = true;
    return m_strLastHash;
}

// Importing opens the context that HashData needs and replaces the object's key; the imported pair
// stays in the slot afterwards.
CString CGEncryption::GetB64SignedHashX(CString text, CString b64KeyPair) {
    ImportX(b64KeyPair);
    HashData(text);
    const ALG_ID algorithm = GetKeyParamX(KP_ALGID);
    // CryptSignHashW takes no key handle but picks one of the context's two pairs, so the choice
    // follows the imported key: CALG_RSA_SIGN gives AT_SIGNATURE, CALG_RSA_KEYX gives
    // AT_KEYEXCHANGE.
    const DWORD keySpec = GET_ALG_CLASS(algorithm) == ALG_CLASS_SIGNATURE ? AT_SIGNATURE : AT_KEYEXCHANGE;
    DWORD length = 0;
    if (!NPlat::CryptSignHashW(m_hHash, keySpec, nullptr, 0, nullptr, &length)) ThrowApiError();
    std::vector<BYTE> signature(length);
    if (!NPlat::CryptSignHashW(m_hHash, keySpec, nullptr, 0, signature.data(), &length)) ThrowApiError();
    return Encode(signature.data(), length);
}

// Only a well-formed signature that does not match gives false. Text that is not base64, a key
// that cannot be imported and other API errors raise a _com_error. The public key stays behind as
// the object's key.
bool CGEncryption::VerifyHashX(CString text, CString b64Signature, CString b64PublicKey) {
    ImportX(b64PublicKey);
    HashData(text);
    std::vector<BYTE> signature;
    if (!Decode(b64Signature, &signature)) throw _com_error(E_INVALIDARG);
    if (NPlat::CryptVerifySignatureW(m_hHash, signature.data(), static_cast<DWORD>(signature.size()), m_hKey, nullptr,
                                     0))
        return true;
    const DWORD error = NPlat::GetLastError();
    if (error == NTE_BAD_SIGNATURE) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 13228,
                            NGEventLog::CMessage(L"Signature is invalid: %1") << b64Signature);
        return false;
    }
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 13227,
                        NGEventLog::CMessage(L"API error using verify signature in crypto API: 0x%1")
                            << Hexify(error, 8));
    throw _com_error(HresultFromError(error));
}

void CGEncryption::GenerateKeyPairX(CString fileName, bool signature) {
    // A local object holds the new pair, so no caller's key is touched and the key is destroyed on
    // return.
    CGEncryption encryption;
    encryption.CreateKeyX(signature ? CALG_RSA_SIGN : CALG_RSA_KEYX, 1024);
    const std::string text =
        (L"Public Key: " + encryption.GetB64KeyPublicX() + L"\n" + L"Key Pair: " + encryption.GetB64KeyPairUnsafeX())
            .ToUtf8();
    // The file holds a private key: it is written whole, for its owner only.
    if (const int error = NPlat::WriteOwnerOnlyFile(NPlat::OsPath(fileName), text)) {
        // The write reports its error as a return value; storing it as the last error lets
        // ThrowApiError log and raise it.
        NPlat::SetLastError(static_cast<DWORD>(error));
        ThrowApiError();
    }
}
