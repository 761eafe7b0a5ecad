// NPacsPage: the PACS web platform's pages (password change, report
// export). Their URL templates carry parameters, credentials among them;
// every parameter is sent in a form-encoded POST body over https with the
// server's certificate checked, so that no credential shows in a URL.
#pragma once

#include "platform/cstring.h"

#include <string>

namespace NPacsPage {

struct SPage {
    long status = 0;
    std::string body;
    // "Content-Location", else "Location" (redirects are not followed).
    CString location;
};

// The URL without its query, and the query as a form body: the parameters
// of "?a=1&amp;b=2" (separated by "&amp;" or "&") joined with "&".
void SplitQuery(const CString& url, CString* base, std::string* form);

// Posts the URL's parameters to its base. False with *error when the URL
// is not https or no answer came; the error text never holds the query.
bool Post(const CString& url, SPage* page, CString* error);

} // namespace NPacsPage
