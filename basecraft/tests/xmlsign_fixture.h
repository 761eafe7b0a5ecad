// Test support for signed XML files: the test signing key (whose public
// half is the built-in verification key) and signing a document with it,
// by CGEncryption or by openssl.
#pragma once

#include "basecraft/encryption.h"
#include "basecraft/xmlutil.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace NTest {

inline std::string SigningKeyPem() { return std::string(LV_XML_TEST_DATA) + "/xmlsign_test_key.pem"; }

// The test key pair as a CryptoAPI PRIVATEKEYBLOB in base64, made by openssl.
inline CString SigningKeyPair() {
    static const CString blob = [] {
        std::string out;
        Run("openssl rsa -in '" + SigningKeyPem() + "' -outform MSBLOB 2>/dev/null | base64 -w0", &out);
        return CString::FromUtf8(out);
    }();
    return blob;
}

// Sets the "code" of the document's signature element to the signature of
// its canonical text (made with code emptied).
inline void SignDocument(IXMLDOMDocument* document, const CString& keyPair = SigningKeyPair()) {
    IXMLDOMNodePtr signature = document->selectSingleNode(L"//signature");
    ASSERT_TRUE(signature);
    NGXml::SetAttribute(signature, L"code", CString());
    const CString text = NGXml::GetStringRepresentation(document->get_documentElement());
    CGEncryption encryption;
    NGXml::SetAttribute(signature, L"code", encryption.GetB64SignedHashX(text, keyPair));
}

// The same signature made by openssl over the UTF-16LE bytes of the text,
// in CryptoAPI's byte order (reversed), base64.
inline CString OpenSslSignature(const CString& text, const std::string& pem = SigningKeyPem()) {
    CTempDir dir;
    WriteFile(dir / "text", text.ToUtf16LE());
    Run("openssl dgst -md5 -sign '" + pem + "' -out '" + dir / "sig" + "' '" + dir / "text" + "'");
    std::string sig = ReadFile(dir / "sig");
    std::reverse(sig.begin(), sig.end());
    WriteFile(dir / "sig.le", sig);
    std::string b64;
    Run("base64 -w0 '" + dir / "sig.le" + "'", &b64);
    return CString::FromUtf8(b64);
}

} // namespace NTest
