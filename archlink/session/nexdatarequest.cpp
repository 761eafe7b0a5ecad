/*
 * Builds request XML by joining strings. Root wraps each complete request in the declaration and
 * the nexdatarequest element, and Attribute escapes the values it inserts. NodeRef is the
 * exception: it returns a bare fragment, meant to be placed inside ExamNotesRequest.
 */
#include "archlink/session/nexdatarequest.h"

#include "basecraft/gkey.h"

namespace NNexdata {

namespace {

const wchar_t kDeclaration[] = L"<?xml version=\"1.0\" ?>";

// The result starts with a space, so calls can be chained directly after an element name.
CString Attribute(const wchar_t* name, const CString& value) {
    return CString(L" ") + name + L"=\"" + EscapeXml(value) + L"\"";
}

CString Root(const CString& attributes, const CString& body) {
    return CString(kDeclaration) + L"<nexdatarequest" + attributes + Attribute(L"xmlns", kNamespace) + L">" + body +
           L"</nexdatarequest>";
}

} // namespace

CString GetProductNamespace() {
    CGKey key;
    CString uri;
    if (key.OpenApp(L"PACS", false, false)) uri = key.GetTagCString(L"ProductNamespace", CString());
    // A key that cannot be opened, a missing value and an empty value all lead to the default.
    return uri.IsEmpty() ? CString(kDefaultProductNamespace) : uri;
}

CString EscapeXml(const CString& text) {
    CString out;
    // One pass over the source keeps the ampersands of inserted entities from being escaped again:
    // "<&" becomes "&lt;&amp;".
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += L"&quot;"; break;
        case L'\'': out += L"&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

CString LogonRequest(const SLogon& logon) {
    // The user name is sent twice, as the un attribute and as an element; the password appears
    // only as an element.
    const CString attributes = Attribute(L"un", logon.user) + Attribute(L"hostname", logon.hostName) +
                               Attribute(L"ipaddress", logon.ipAddress) + Attribute(L"ldap", logon.ldap ? L"1" : L"0") +
                               Attribute(L"sessionid", logon.sessionId);
    return Root(attributes, L"<logon><username>" + EscapeXml(logon.user) + L"</username><password>" +
                                EscapeXml(logon.password) + L"</password></logon>");
}

CString LogoffRequest(const CString& sessionId) { return Root(Attribute(L"sessionid", sessionId), L"<logoff/>"); }

CString ExamKeyRequest(const CString& studyInstanceUid) {
    // The server reads the UID between single quotes.
    return Root(CString(), L"<getexamkeyforstudy study_instance_uid= \"'" + EscapeXml(studyInstanceUid) + L"'\"/>");
}

CString ExamNotesRequest(const CString& nodeRef) {
    // The tag is left open so that it can end either as "/>" or around a reference. nodeRef is
    // inserted as markup, not escaped, so it must be well-formed XML such as NodeRef returns.
    const CString open = L"<getinfo name=\"getexamnotes\"";
    return Root(CString(), nodeRef.IsEmpty() ? open + L"/>" : open + L">" + nodeRef + L"</getinfo>");
}

CString NodeRef(int examKey, const CString& productNamespace) {
    // The dx prefix may be used before its xmlns:dx attribute, since a namespace declaration
    // covers its whole start tag.
    return L"<noderef" + Attribute(L"xmlns", kNamespace) + Attribute(L"refclass", L"pravel") +
           Attribute(L"dx:pky", CString()) + Attribute(L"dx:eky", FormatString(L"%d", examKey)) +
           Attribute(L"dx:pidd", CString()) + Attribute(L"xmlns:dx", productNamespace) + L"/>";
}

} // namespace NNexdata
