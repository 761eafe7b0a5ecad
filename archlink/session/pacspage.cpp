/*
 * Moves the query of a URL into a POST body and sends it over https. Post splits the URL first and
 * from then on uses the bare base for the address and for error texts. The page is filled in only
 * after a reply has arrived.
 */
#include "archlink/session/pacspage.h"

#include "basecraft/gkey.h"
#include "platform/http.h"

namespace NPacsPage {

void SplitQuery(const CString& url, CString* base, std::string* form) {
    const int question = url.Find(L'?');
    *base = question < 0 ? url : url.Left(question);
    form->clear();
    if (question < 0) return;
    CString query = url.Mid(question + 1);
    // Must come before the split: otherwise "a=1&amp;b=2" would fall into "a=1" and "amp;b=2".
    query.Replace(L"&amp;", L"&");
    for (int start = 0; start <= query.GetLength();) {
        int end = query.Find(L'&', start);
        if (end < 0) end = query.GetLength();
        // Empty pieces are skipped, so "a=1&&b=2" becomes "a=1&b=2". The pieces are copied without
        // percent-encoding, so the URL must already carry them encoded.
        if (end > start) {
            if (!form->empty()) *form += '&';
            *form += query.Mid(start, end - start).ToUtf8();
        }
        start = end + 1;
    }
}

bool Post(const CString& url, SPage* page, CString* error) {
    CString base;
    NPlat::SHttpPost post;
    SplitQuery(url, &base, &post.body);
    if (base.Left(8).CompareNoCase(L"https://") != 0) {
        *error = L"the page must be reached over https: " + base;
        return false;
    }
    // The SOAP client's trusted CA; never its exempted test host.
    CString caFile;
    CGKey key;
    // If the key cannot be opened, caFile stays empty and is passed on that way.
    if (key.OpenVestral()) key.GetTagCString(&caFile, L"SoapCAFile", true);
    post.url = base.ToUtf8();
    post.caFile = caFile.ToUtf8();
    post.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    NPlat::SHttpReply reply;
    long code = 0;
    std::string text;
    if (!NPlat::HttpPost(post, reply, &code, &text)) {
        *error = base + L": " + CString::FromUtf8(text);
        return false;
    }
    page->status = reply.status;
    page->body = std::move(reply.body);
    page->location = CString::FromUtf8(reply.contentLocation.empty() ? reply.location : reply.contentLocation);
    return true;
}

} // namespace NPacsPage
