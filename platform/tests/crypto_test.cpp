// The CryptoAPI stand-in: key blobs byte for byte as OpenSSL's MSBLOB
// writer lays them out, hashes and signatures in CryptoAPI's byte order,
// and the errors callers tell apart.
#include "platform/crypto.h"

#include "platform/lasterror.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Both conversions copy by iterator range, so the zero bytes inside a blob survive.
Bytes FromString(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

class CryptoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running without a provider.
        // CRYPT_VERIFYCONTEXT asks for a context without a stored key container.
        ASSERT_TRUE(
            NPlat::CryptAcquireContextW(&m_prov, nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    }
    void TearDown() override { NPlat::CryptReleaseContext(m_prov, 0); }

    // A key pair made by OpenSSL, as PEM and as its MSBLOB forms.
    void MakeOpenSslKey() {
        // The files written here all describe one key, so a blob imported from one can be checked
        // against another.
        const std::string pem = m_dir / "key.pem";
        ASSERT_EQ(NTest::Run("openssl genrsa -out '" + pem + "' 1024 2>/dev/null"), 0);
        ASSERT_EQ(
            NTest::Run("openssl rsa -in '" + pem + "' -outform MSBLOB -out '" + m_dir / "priv.blob" + "' 2>/dev/null"),
            0);
        ASSERT_EQ(NTest::Run("openssl rsa -in '" + pem + "' -pubout -outform MSBLOB -out '" + m_dir / "pub.blob" +
                             "' 2>/dev/null"),
                  0);
        // The PEM form of the public key is for "openssl dgst -verify", which the signature test
        // runs.
        ASSERT_EQ(NTest::Run("openssl rsa -in '" + pem + "' -pubout -out '" + m_dir / "pub.pem" + "' 2>/dev/null"), 0);
    }

    Bytes Export(HCRYPTKEY key, DWORD type) {
        DWORD length = 0;
        // The first call has no buffer and asks for the size; the second fills the blob and may
        // lower length, so the blob is cut to it.
        EXPECT_TRUE(NPlat::CryptExportKey(key, 0, type, 0, nullptr, &length));
        Bytes blob(length);
        EXPECT_TRUE(NPlat::CryptExportKey(key, 0, type, 0, blob.data(), &length));
        blob.resize(length);
        return blob;
    }

    HCRYPTKEY Import(const Bytes& blob, DWORD flags = 0) {
        // Stays 0 if the import fails, since EXPECT_TRUE lets the helper go on. With the default
        // flags the private half cannot be exported again.
        HCRYPTKEY key = 0;
        EXPECT_TRUE(NPlat::CryptImportKey(m_prov, blob.data(), static_cast<DWORD>(blob.size()), 0, flags, &key))
            << std::hex << NPlat::GetLastError();
        return key;
    }

    // Returns the hash still open: signing it is what finishes it.
    HCRYPTHASH Hash(const std::string& data) {
        HCRYPTHASH hash = 0;
        EXPECT_TRUE(NPlat::CryptCreateHash(m_prov, CALG_MD5, 0, 0, &hash));
        EXPECT_TRUE(
            NPlat::CryptHashData(hash, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()), 0));
        return hash;
    }

    NTest::CTempDir m_dir;
    HCRYPTPROV m_prov = 0;
};

TEST_F(CryptoTest, BlobsMatchOpenSslByteForByte) {
    MakeOpenSslKey();
    const Bytes privateBlob = FromString(NTest::ReadFile(m_dir / "priv.blob"));
    const Bytes publicBlob = FromString(NTest::ReadFile(m_dir / "pub.blob"));
    // 148 bytes are the 8 of the blob header, the 12 of the RSA header and the 128 of a 1024-bit
    // modulus.
    ASSERT_EQ(publicBlob.size(), 148u);
    const HCRYPTKEY key = Import(privateBlob, CRYPT_EXPORTABLE);
    EXPECT_EQ(Export(key, PUBLICKEYBLOB), publicBlob);
    EXPECT_EQ(Export(key, PRIVATEKEYBLOB), privateBlob);

    // Without CRYPT_EXPORTABLE the private half stays inside.
    const HCRYPTKEY locked = Import(privateBlob);
    DWORD length = 0;
    // The refusal comes already when the size is asked for, before any buffer is given.
    EXPECT_FALSE(NPlat::CryptExportKey(locked, 0, PRIVATEKEYBLOB, 0, nullptr, &length));
    EXPECT_EQ(NPlat::GetLastError(), NTE_BAD_KEY_STATE);
}

TEST_F(CryptoTest, GeneratedKeysAreReadByOpenSsl) {
    HCRYPTKEY key = 0;
    // The upper 16 bits of the flags carry the key length in bits, the lower ones the options.
    ASSERT_TRUE(NPlat::CryptGenKey(m_prov, CALG_RSA_SIGN, (1024u << 16) | CRYPT_EXPORTABLE, &key));
    const Bytes blob = Export(key, PRIVATEKEYBLOB);
    EXPECT_EQ(blob[0], PRIVATEKEYBLOB);
    // The algorithm is stored low byte first from offset 4, so 0x00 and 0x24 read as 0x2400, which
    // is CALG_RSA_SIGN.
    EXPECT_EQ(blob[4] | blob[5] << 8, 0x2400) << "the signature algorithm";
    NTest::WriteFile(m_dir / "gen.blob", ToString(blob));
    std::string out;
    // The -check option makes OpenSSL test that the primes and exponents belong together, not just
    // that the blob parses. Its error text is kept for the failure message.
    EXPECT_EQ(NTest::Run("openssl rsa -inform MSBLOB -in '" + m_dir / "gen.blob" + "' -check -noout 2>&1", &out), 0)
        << out;

    BYTE value[4];
    DWORD length = sizeof value;
    ASSERT_TRUE(NPlat::CryptGetKeyParam(key, KP_KEYLEN, value, &length, 0));
    // The length is a little-endian DWORD: 1024 is 0x0400, so the bytes 0x00 and 0x04 come first.
    EXPECT_EQ(value[0] | value[1] << 8, 1024);
}

TEST_F(CryptoTest, SignaturesAreLittleEndianPkcs1Md5) {
    MakeOpenSslKey();
    const Bytes privateBlob = FromString(NTest::ReadFile(m_dir / "priv.blob"));
    // The handle is not needed: signing names the key by its kind, AT_KEYEXCHANGE, and finds it in
    // the context.
    Import(privateBlob);
    const std::string data = "signed data";
    NTest::WriteFile(m_dir / "data", data);

    const HCRYPTHASH hash = Hash(data);
    DWORD length = 0;
    // Asking for the size must not finish the hash, as the same hash is signed just below.
    ASSERT_TRUE(NPlat::CryptSignHashW(hash, AT_KEYEXCHANGE, nullptr, 0, nullptr, &length));
    Bytes signature(length);
    ASSERT_TRUE(NPlat::CryptSignHashW(hash, AT_KEYEXCHANGE, nullptr, 0, signature.data(), &length));
    // CryptoAPI gives the signature with its least significant byte first, while OpenSSL expects
    // the most significant first.
    std::reverse(signature.begin(), signature.end());
    NTest::WriteFile(m_dir / "sig", ToString(signature));
    EXPECT_EQ(NTest::Run("openssl dgst -md5 -verify '" + m_dir / "pub.pem" + "' -signature '" + m_dir / "sig" + "' '" +
                         m_dir / "data" + "' >/dev/null 2>&1"),
              0);

    // No signature key in this context.
    EXPECT_FALSE(NPlat::CryptSignHashW(Hash(data), AT_SIGNATURE, nullptr, 0, nullptr, &length));
    // The refused call used a fresh hash, so the error is about the missing key and not about a
    // hash already signed.
    EXPECT_EQ(NPlat::GetLastError(), NTE_NO_KEY);
    // A finished hash takes no more data.
    EXPECT_FALSE(NPlat::CryptHashData(hash, reinterpret_cast<const BYTE*>("x"), 1, 0));
    EXPECT_EQ(NPlat::GetLastError(), NTE_BAD_HASH_STATE);
}

TEST_F(CryptoTest, BadBlobsAndHandlesAreRefused) {
    MakeOpenSslKey();
    const Bytes good = FromString(NTest::ReadFile(m_dir / "priv.blob"));
    struct Case {
        const char* what;
        Bytes blob;
        DWORD error;
    };
    Bytes shortBlob(good.begin(), good.end() - 1);
    Bytes badType = good;
    // Byte 0 is the blob type; 1 is neither PUBLICKEYBLOB (6) nor PRIVATEKEYBLOB (7).
    badType[0] = 1;
    Bytes badAlg = good;
    // Byte 5 is the high byte of the algorithm, which thereby stops being an RSA one.
    badAlg[5] = 0x66;
    Bytes badMagic = good;
    // Bytes 8 to 11 hold the magic "RSA2", which becomes "RSA9".
    badMagic[11] = '9';
    Bytes badPrime = good;
    // The headers take 20 bytes and the modulus 128, so the first prime starts at 148 and this
    // flips one bit of its fourth byte.
    badPrime[20 + 128 + 3] ^= 0x40; // the first prime no longer fits the modulus
    const Case cases[] = {
        {"truncated", shortBlob, NTE_BAD_DATA}, {"type", badType, NTE_BAD_TYPE},   {"algorithm", badAlg, NTE_BAD_ALGID},
        {"magic", badMagic, NTE_BAD_DATA},      {"prime", badPrime, NTE_BAD_DATA}, {"empty", Bytes(), NTE_BAD_DATA},
    };
    for (const Case& c : cases) {
        HCRYPTKEY key = 0;
        EXPECT_FALSE(NPlat::CryptImportKey(m_prov, c.blob.data(), static_cast<DWORD>(c.blob.size()), 0, 0, &key))
            << c.what;
        EXPECT_EQ(NPlat::GetLastError(), c.error) << c.what;
    }
    // Neither an invented number nor zero is a handle that was given out, and both must be refused
    // without being followed as pointers.
    EXPECT_FALSE(NPlat::CryptDestroyKey(12345678));
    EXPECT_FALSE(NPlat::CryptDestroyHash(0));
    HCRYPTPROV other = 0;
    EXPECT_FALSE(
        NPlat::CryptAcquireContextW(&other, nullptr, L"Some Other Provider", PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
}

} // namespace
