// CGEncryption against openssl and md5sum: signatures both ways, RSA
// encryption both ways, MD5 of UTF-16LE text, the chunking of long input
// and the failures callers see.
#include "basecraft/encryption.h"

#include "basecraft/memfile_membuffer.h"
#include "platform/com.h"
#include "registry_fixture.h"
#include "testsupport/tempdir.h"
#include "xmlsign_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Decodes with the external base64 tool, so the results do not depend on the codec inside
// CGEncryption. The exit status is not looked at; a failed run shows up as wrong or missing bytes
// in the caller's comparison.
std::string Base64Decode(const CString& text) {
    NTest::CTempDir dir;
    NTest::WriteFile(dir / "b64", text.ToUtf8());
    std::string out;
    NTest::Run("base64 -d '" + dir / "b64" + "'", &out);
    return out;
}

// The option -w0 keeps the output on one line; by default the tool breaks lines every 76
// characters.
CString Base64Encode(const std::string& bytes) {
    NTest::CTempDir dir;
    NTest::WriteFile(dir / "raw", bytes);
    std::string out;
    NTest::Run("base64 -w0 '" + dir / "raw" + "'", &out);
    return CString::FromUtf8(out);
}

// Every RSA block reversed: CryptoAPI's byte order and OpenSSL's.
std::string ReverseBlocks(std::string bytes, std::size_t block) {
    // The bound in std::min lets a last block shorter than the others be reversed on its own
    // length. With 256 bytes and a block of 128, bytes 0 to 127 and 128 to 255 are turned around
    // separately and the blocks keep their order.
    for (std::size_t at = 0; at < bytes.size(); at += block)
        std::reverse(bytes.begin() + static_cast<long>(at),
                     bytes.begin() + static_cast<long>(std::min(at + block, bytes.size())));
    return bytes;
}

// m_pair, m_public and the PEM files are empty or absent until MakeKey has run, so a test calls it
// first. m_enc then goes on holding the new key.
class EncryptionTest : public ::testing::Test {
protected:
    // A key pair of CGEncryption's making, also as PEM files for openssl.
    void MakeKey(bool signature) {
        const std::string blob = m_dir / "pair.blob";
        // A key of 1024 bits gives blocks of 128 bytes, the size that the tests below count with.
        signature ? m_enc.CreateSignatureKeyX(1024) : m_enc.CreateExchangeKeyX(1024);
        m_pair = m_enc.GetB64KeyPairUnsafeX();
        m_public = m_enc.GetB64KeyPublicX();
        NTest::WriteFile(blob, Base64Decode(m_pair));
        // An ASSERT in a helper leaves only the helper. The test continues after a failed
        // conversion and reports further errors because the PEM files are missing.
        ASSERT_EQ(
            NTest::Run("openssl rsa -inform MSBLOB -in '" + blob + "' -out '" + m_dir / "key.pem" + "' 2>/dev/null"),
            0);
        ASSERT_EQ(NTest::Run("openssl rsa -in '" + m_dir / "key.pem" + "' -pubout -out '" + m_dir / "pub.pem" +
                             "' 2>/dev/null"),
                  0);
    }

    NTest::CTempDir m_dir;
    CGEncryption m_enc;
    CString m_pair;
    CString m_public;
};

TEST_F(EncryptionTest, OurSignaturesVerifyWithOpenSslAndTheirsWithUs) {
    MakeKey(true);
    // The public blob has 8 header bytes, 12 bytes of key parameters and a 128-byte modulus, 148
    // in all. Base64 turns these into 50 groups of four characters, which is 200.
    EXPECT_EQ(m_public.GetLength(), 200);
    const CString text = L"<registry&x=1> \u00e9\u4e2d";
    const CString signature = m_enc.GetB64SignedHashX(text, m_pair);
    // The hash covers the UTF-16LE bytes of the text, so openssl has to be given the same bytes
    // and not UTF-8.
    NTest::WriteFile(m_dir / "text", text.ToUtf16LE());
    std::string sig = Base64Decode(signature);
    // A signature is a single RSA block, so reversing the whole string is enough to change between
    // the two byte orders.
    std::reverse(sig.begin(), sig.end());
    NTest::WriteFile(m_dir / "sig", sig);
    EXPECT_EQ(NTest::Run("openssl dgst -md5 -verify '" + m_dir / "pub.pem" + "' -signature '" + m_dir / "sig" + "' '" +
                         m_dir / "text" + "' >/dev/null 2>&1"),
              0);

    CGEncryption verifier;
    EXPECT_TRUE(verifier.VerifyHashX(text, NTest::OpenSslSignature(text, m_dir / "key.pem"), m_public));
    EXPECT_TRUE(verifier.VerifyHashX(text, signature, m_public));
}

TEST_F(EncryptionTest, BadSignaturesAreFalseAndBadTextRaises) {
    MakeKey(false);
    NTest::CTempDir logDir;
    NTest::CLogCapture log(logDir / "log.txt");
    const CString signature = m_enc.GetB64SignedHashX(L"one text", m_pair);
    CGEncryption verifier;
    EXPECT_FALSE(verifier.VerifyHashX(L"another text", signature, m_public));
    // Counted before the call with the empty signature, so exactly one entry belongs to the
    // mismatch.
    EXPECT_EQ(log.Count({"<E>", ":13228]", "Signature is invalid: " + signature.ToUtf8()}), 1);
    EXPECT_FALSE(verifier.VerifyHashX(L"one text", CString(), m_public)) << "an empty signature";

    // Three ways to be malformed: characters outside the alphabet, a length that is no multiple of
    // four, and padding in the middle. Each must raise an error rather than return false as a mere
    // mismatch does.
    for (const wchar_t* bad : {L"not base64!", L"abc", L"ab=c"}) {
        try {
            verifier.VerifyHashX(L"one text", bad, m_public);
            ADD_FAILURE() << "no error for " << CString(bad).ToUtf8();
        } catch (const _com_error& e) {
            EXPECT_EQ(e.Error(), E_INVALIDARG);
        }
    }
    try {
        // Valid base64 for three zero bytes, too few for the 8-byte header of a key blob. The
        // error therefore comes from the import and not from the decoding.
        verifier.ImportX(L"AAAA");
        ADD_FAILURE() << "a blob of three bytes imported";
    } catch (const _com_error& e) {
        EXPECT_EQ(static_cast<DWORD>(e.Error()), NTE_BAD_DATA);
    }
    EXPECT_EQ(log.Count({"<E>", ":12890]", "API error using crypto API: 0x80090005"}), 1);
}

TEST_F(EncryptionTest, ExchangeKeysSignToo) {
    MakeKey(false);
    CGEncryption signer;
    // The signer has made no key of its own and works only from the exported pair.
    const CString signature = signer.GetB64SignedHashX(L"t", m_pair);
    EXPECT_TRUE(CGEncryption().VerifyHashX(L"t", signature, m_public));
}

TEST_F(EncryptionTest, EncryptionCrossesWithOpenSslPkeyutl) {
    MakeKey(false);
    // Ours to openssl: each 128-byte block reversed is a PKCS #1 v1.5 block.
    const CString text = L"A secret: " + CString(L'x', 100) + L" \u00e9"; // 224 bytes: two blocks
    // The text has 10 + 100 + 2 = 112 characters, so 224 bytes. At most 117 fit in a block, which
    // splits them into 117 and 107 and gives 2 * 128 = 256 bytes of cipher.
    const std::string cipher = Base64Decode(m_enc.EncryptToB64StringX(text));
    ASSERT_EQ(cipher.size(), 256u);
    std::string plain;
    // Blocks are decrypted one by one and joined as bytes. The cut after 117 bytes falls inside a
    // two-byte character, so the parts cannot be turned into text before they are joined.
    for (std::size_t at = 0; at < cipher.size(); at += 128) {
        NTest::WriteFile(m_dir / "block", ReverseBlocks(cipher.substr(at, 128), 128));
        std::string part;
        ASSERT_EQ(NTest::Run("openssl pkeyutl -decrypt -inkey '" + m_dir / "key.pem" +
                                 "' -pkeyopt rsa_padding_mode:pkcs1 -in '" + m_dir / "block" + "'",
                             &part),
                  0);
        plain += part;
    }
    EXPECT_EQ(plain, text.ToUtf16LE());

    // Openssl's to ours.
    NTest::WriteFile(m_dir / "plain", CString(L"from openssl").ToUtf16LE());
    std::string theirs;
    ASSERT_EQ(NTest::Run("openssl pkeyutl -encrypt -pubin -inkey '" + m_dir / "pub.pem" +
                             "' -pkeyopt rsa_padding_mode:pkcs1 -in '" + m_dir / "plain" + "'",
                         &theirs),
              0);
    EXPECT_EQ(m_enc.DecryptToStringX(Base64Encode(ReverseBlocks(theirs, 128))), L"from openssl");
}

TEST_F(EncryptionTest, LongInputIsCutIntoChunksOfKeyBytesLessEleven) {
    MakeKey(false);
    struct Case {
        DWORD length;
        std::size_t cipherBytes;
    };
    // Lengths on both sides of each limit. With 128 - 11 = 117 bytes per chunk, 117 needs one
    // block, 118 and 234 need two, and 235 needs three, or 384 bytes.
    for (const Case& c : {Case{1, 128}, Case{117, 128}, Case{118, 256}, Case{234, 256}, Case{235, 384}}) {
        std::vector<BYTE> data(c.length);
        // The pattern repeats only after 256 bytes, so within these lengths each byte differs from
        // the others and exchanged or lost chunks are noticed.
        for (DWORD i = 0; i < c.length; ++i) data[i] = static_cast<BYTE>(i * 7 + 1);
        const CString b64 = m_enc.EncryptToB64StringX(data.data(), c.length);
        EXPECT_EQ(Base64Decode(b64).size(), c.cipherBytes) << c.length;
        CMemBuffer back;
        m_enc.DecryptToBufX(&back, b64);
        EXPECT_EQ(std::vector<BYTE>(back.GetData(), back.GetData() + back.GetSize()), data) << c.length;
    }
    EXPECT_EQ(m_enc.EncryptToB64StringX(nullptr, 0), CString());
    CMemBuffer empty;
    // Given a size beforehand, so that the 0 below shows that decrypting an empty string clears
    // the buffer.
    empty.SetSize(3);
    m_enc.DecryptToBufX(&empty, CString());
    EXPECT_EQ(empty.GetSize(), 0u);
}

TEST(Encryption, Md5OfUtf16TextMatchesMd5sum) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CGEncryption enc;
    for (const CString& text : {CString(), CString(L"a"), CString(L"registry \u00e9\u4e2d\U0001F600")}) {
        NTest::WriteFile(dir / "t", text.ToUtf16LE());
        std::string sum;
        NTest::Run("md5sum < '" + dir / "t" + "' | cut -c1-32", &sum);
        std::string hex;
        for (unsigned char c : Base64Decode(enc.GetB64HashX(text))) hex += FormatString(L"%02x", c).ToUtf8();
        // The newline is the one that cut prints after the 32 hexadecimal digits.
        EXPECT_EQ(hex + "\n", sum) << text.ToUtf8();
    }
    // A fresh object hashes the empty text too (MD5 d41d8cd9...).
    EXPECT_EQ(CGEncryption().GetB64HashX(CString()), L"1B2M2Y8AsgTpgAmY7PhCfg==");
    // At most one and not exactly one, because an earlier test in the same process may already
    // have caused the line.
    EXPECT_LE(log.Count({":13226]", "Provider used: Microsoft Enhanced Cryptographic Provider v1.0"}), 1)
        << "once per process";
}

TEST(Encryption, KeyPairFileHoldsBothBlobs) {
    NTest::CTempDir dir;
    const std::string file = dir / "keys.txt";
    CGEncryption::GenerateKeyPairX(CString::FromUtf8(file), true);
    const std::string text = NTest::ReadFile(file);
    ASSERT_EQ(text.compare(0, 12, "Public Key: "), 0);
    const std::size_t nl = text.find('\n');
    ASSERT_NE(nl, std::string::npos);
    ASSERT_EQ(text.compare(nl + 1, 10, "Key Pair: "), 0);
    // Without a final newline, the rest of the file after the label is exactly the key pair. The
    // offset nl + 11 below skips the newline and the 10 characters of "Key Pair: ".
    EXPECT_NE(text.back(), '\n');
    const CString publicKey = CString::FromUtf8(text.substr(12, nl - 12));
    const CString pair = CString::FromUtf8(text.substr(nl + 11));
    CGEncryption enc;
    // Signing with one blob and verifying with the other shows that the two belong to the same
    // key.
    EXPECT_TRUE(enc.VerifyHashX(L"x", CGEncryption().GetB64SignedHashX(L"x", pair), publicKey));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The file contains the private key, so only its owner may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Also rules out that a temporary file is left beside the result.
    EXPECT_EQ(NTest::ListDir(dir.Path()), std::vector<std::string>{"keys.txt"});
}

TEST(Encryption, ContainerNamesAreUniquePerObject) {
    CGEncryption a, b;
    // Both objects are alive at the same time, so a name fixed for the whole process would fail
    // here.
    EXPECT_NE(a.GetContainerName(), b.GetContainerName());
    EXPECT_EQ(a.GetContainerName().Left(22), L"com.lumivue.basecraft.");
}

} // namespace
