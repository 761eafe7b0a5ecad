// The forwarding side of HTTP: requests go through a module over libcurl
// (libLvPlatformHttp.so), loaded when the first request is posted.
#include "platform/http.h"

#include "platform/platformmodule.h"

#include <algorithm>
#include <cctype>

namespace NPlat {

std::string UrlHost(const std::string& url) {
    std::string rest = url;
    if (const auto scheme = rest.find("://"); scheme != std::string::npos) rest = rest.substr(scheme + 3);
    // Cut before the search for "@", so that one in the path or query is not taken for the end of
    // the user part: "user@Host:80/a@b" gives "host".
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
    std::string host;
    // A bracketed host contains colons itself, so it ends at the bracket and not at the first
    // colon: "[a:b]:80" gives "a:b".
    if (!rest.empty() && rest[0] == '[')
        host = rest.substr(1, rest.find(']') - 1);
    else
        host = rest.substr(0, rest.find(':'));
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return host;
}

bool HttpPost(const SHttpPost& request, SHttpReply& reply, long* error, std::string* text) {
    using Fn = bool (*)(const SHttpPost&, SHttpReply&, long*, std::string*);
    // The cast is not checked by anything, so Fn must be kept equal to the signature of
    // LvHttpPost.
    const auto post = reinterpret_cast<Fn>(PlatformModuleEntry("libLvPlatformHttp.so", "LvHttpPost"));
    if (post) return post(request, reply, error, text);
    if (error) *error = kHttpCannotConnect;
    if (text) *text = "the HTTP module libLvPlatformHttp.so could not be loaded";
    return false;
}

} // namespace NPlat
