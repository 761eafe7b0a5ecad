// CGEncryption: the system's few cryptographic needs over the RSA provider:
// RSA key pairs made, exported and imported as base64 blobs, texts and bytes
// encrypted with an RSA key into base64 and back, the MD5 hash of a text's
// UTF-16LE bytes, and RSA signatures of that hash made and checked.
// Methods ending in X log a failure and raise it as a _com_error.
#pragma once

#include "platform/crypto.h"
#include "platform/cstring.h"
#include "platform/types.h"

class CMemBuffer;

class CGEncryption {
public:
    CGEncryption();
    CGEncryption(const CGEncryption&) = delete;
    CGEncryption& operator=(const CGEncryption&) = delete;
    // Never throws.
    ~CGEncryption();

    void CreateSignatureKeyX(int bits);
    void CreateExchangeKeyX(int bits);
    void ImportX(CString b64Blob);
    CString GetB64KeyPublicX() const;
    // The private key in clear.
    CString GetB64KeyPairUnsafeX() const;

    // Empty input gives an empty text.
    CString EncryptToB64StringX(const BYTE* data, DWORD length) const;
    // The text's UTF-16LE bytes.
    CString EncryptToB64StringX(CString text) const;
    void DecryptToBufX(CMemBuffer* buffer, CString b64) const;
    CString DecryptToStringX(CString b64) const;

    // Base64 of the MD5 of the text's UTF-16LE bytes; the last one is kept.
    CString GetB64HashX(CString text);
    CString GetB64SignedHashX(CString text, CString b64KeyPair);
    // False (logged) for a signature that does not match.
    bool VerifyHashX(CString text, CString b64Signature, CString b64PublicKey);

    // Writes "Public Key: <blob>\nKey Pair: <blob>" for a new 1024-bit key
    // pair to the file (readable by its owner only).
    static void GenerateKeyPairX(CString fileName, bool signature);

    const CString& GetContainerName() const { return m_strContainer; }

private:
    void InitX();
    void CreateKeyX(ALG_ID algorithm, int bits);
    CString GetKeyX(DWORD blobType) const;
    DWORD GetKeyParamX(DWORD param) const;
    void LogKeyInfoX() const;
    bool HasPermissionX(DWORD permissions) const;
    void HashData(CString text);
    void DestroyKeyX();

    CString m_strContainer;
    HCRYPTPROV m_hProv = 0;
    HCRYPTKEY m_hKey = 0;
    HCRYPTHASH m_hHash = 0;
    bool m_bInit = false;
    // The cache of GetB64HashX; it holds a text only once one was hashed.
    bool m_bHashCached = false;
    CString m_strLastHashed;
    CString m_strLastHash;
};
