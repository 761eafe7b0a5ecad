// Test support: the "signature" element of a settings file signed with a key
// pair (a CryptoAPI private-key blob in base64), as the file reads back;
// true when the program's check then accepts it.
#pragma once

#include "basecraft/encryption.h"
#include "basecraft/xmlutil.h"
#include "platform/cstring.h"

namespace NLVTest {

inline bool SignXmlFile(const CString& path, const CString& keyPair) {
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(path, false, false, false);
    IXMLDOMNodePtr signature = document->selectSingleNode(L"//signature");
    if (!signature) return false;
    const CString text = NGXml::GetStringRepresentation(document->get_documentElement());
    CGEncryption encryption;
    NGXml::SetAttribute(signature, L"code", encryption.GetB64SignedHashX(text, keyPair));
    NGXml::SaveNode(path, document);
    return NGXml::CheckHashCode(NGXml::CreateDocumentX(path, false, false, false), L"//signature");
}

} // namespace NLVTest
