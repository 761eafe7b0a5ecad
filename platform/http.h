// HTTP POST of the SOAP client and of web pages, over libcurl. Server certificates are always verified against the system's
// trust store plus an optional CA file; only a named test host may be
// exempted. Redirects are never followed: the caller sees them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace NPlat {

struct SHttpPost {
    std::string url;
    std::string user; // basic authentication when not empty
    std::string password;
    long timeoutMs = 30000;
    std::vector<std::string> headers; // "Name: value"
    std::string body;
    std::string caFile; // trusted in addition to the system's store
    std::string insecureHost; // the one host whose certificate is not checked
    // A reply body longer than this ends the exchange with kHttpReplyTooLarge,
    // so that a hostile or broken server cannot exhaust the process's memory.
    std::size_t maxReplyBytes = 64u << 20;
};

struct SHttpReply {
    long status = 0;
    std::string body;
    std::string location; // the "Location" header, empty when absent
    std::string contentLocation; // the "Content-Location" header
};

// Error codes of a failed exchange, as the Windows HTTP stack names them.
constexpr long kHttpNameNotResolved = static_cast<long>(0x80072EE7);
constexpr long kHttpCannotConnect = static_cast<long>(0x80072EFD);
constexpr long kHttpTimeout = static_cast<long>(0x80072EE2);
constexpr long kHttpSecureFailure = static_cast<long>(0x80072F8F);
// Ours: the reply was longer than the request's maxReplyBytes.
constexpr long kHttpReplyTooLarge = static_cast<long>(0x80072F7C);

// True when a reply came (whatever its status); otherwise *error and *text say why.
bool HttpPost(const SHttpPost& request, SHttpReply& reply, long* error, std::string* text);

// The host part of a URL (lower case, no port, no brackets).
std::string UrlHost(const std::string& url);

} // namespace NPlat
