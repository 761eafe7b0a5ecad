/*
 * Performs one HTTP POST with libcurl and turns the outcome into a reply or an error code with a
 * text. CurlPost sets up a fresh handle for each call and runs it to its end; meanwhile libcurl
 * hands header lines to Header and body data to Collect, which both write into the caller's reply.
 * Collect also enforces the size bound and records in SBody that it was passed, which CurlPost
 * looks at before libcurl's own result. The handle and the header list are freed on every return
 * path.
 */
#include "platform/http.h"

#include <cctype>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace NPlat {

namespace {

// Lets Collect tell CurlPost why it stopped: libcurl itself would report only a failed write.
struct SBody {
    std::string* text;
    std::size_t limit;
    bool overflow = false;
};

// Answering less than was given makes libcurl end the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<SBody*>(user);
    const size_t n = size * count;
    // The text never grows past the limit, so the subtraction cannot wrap. With a limit of 10 and
    // 8 bytes held, 2 more still fit, while 3 set overflow and none of them is kept.
    if (n > body->limit - body->text->size()) {
        body->overflow = true;
        return 0;
    }
    body->text->append(data, n);
    return n;
}

// The value of the headers that the caller reads; the last one of a name wins.
size_t Header(char* data, size_t size, size_t count, void* user) {
    // Called once for each header line, the status line included, which normally has no colon and
    // is passed over. Names are lowered because HTTP header names ignore case. The line end is
    // trimmed with the blanks: "Location:  /a" followed by CR LF stores "/a".
    auto* reply = static_cast<SHttpReply*>(user);
    const std::string line(data, size * count);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        const auto first = value.find_first_not_of(" \t");
        const auto last = value.find_last_not_of(" \t\r\n");
        value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        if (name == "location") reply->location = value;
        if (name == "content-location") reply->contentLocation = value;
    }
    // The whole length is reported even for lines that are not used, since any other count would
    // end the transfer.
    return size * count;
}

// libcurl's global set-up has not been thread-safe in every version, so concurrent first requests
// must not both run it.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

bool CurlPost(const SHttpPost& request, SHttpReply& reply, long* error, std::string* text) {
    GlobalInit();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        *error = kHttpCannotConnect;
        *text = "cannot create an HTTP session";
        return false;
    }
    CURL* c = curl.get();
    curl_slist* headers = nullptr;
    for (const auto& h : request.headers) headers = curl_slist_append(headers, h.c_str());
    // No "Expect: 100-continue" round trip.
    headers = curl_slist_append(headers, "Expect:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);
    // Collect appends to the body and counts its size against the limit, so what is left of an
    // earlier exchange would be mixed in and use up the bound.
    reply = SHttpReply();
    // Starts out empty, so that an empty buffer after a failure means libcurl gave no detail and
    // its general text for the code is used.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl keeps only this pointer, so request.body must stay unchanged until the transfer
    // ends. The size is set explicitly, so a body may contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    // A redirect is a normal reply here: a 302 returns true with status 302 and its target in
    // reply.location.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, Header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    // Bounds the whole exchange, connecting included, not just a pause in it.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    SBody body{&reply.body, request.maxReplyBytes};
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    // A declared length over the bound is refused before its body is read.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxReplyBytes));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    if (!request.user.empty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(c, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, request.password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
        // The configured CA joins the system's store instead of replacing it.
        curl_easy_setopt(c, CURLOPT_CAINFO, request.caFile.c_str());
        curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    // Has to come after the checks are switched on, since the last setting of an option counts.
    // Both sides go through UrlHost, so case and port play no part: "Test:8443" matches a URL for
    // host "test" on any port.
    if (!request.insecureHost.empty() && UrlHost(request.url) == UrlHost("https://" + request.insecureHost)) {
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    const CURLcode rc = curl_easy_perform(c);
    // Tested before the general failures: a transfer stopped by Collect also ends with an error
    // code and would otherwise be reported as kHttpCannotConnect. The partial body is dropped and
    // its memory given back.
    if (body.overflow || rc == CURLE_FILESIZE_EXCEEDED) {
        reply.body.clear();
        reply.body.shrink_to_fit();
        *error = kHttpReplyTooLarge;
        *text = "the reply is larger than " + std::to_string(request.maxReplyBytes) + " bytes";
        return false;
    }
    if (rc != CURLE_OK) {
        switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: *error = kHttpNameNotResolved; break;
        case CURLE_OPERATION_TIMEDOUT: *error = kHttpTimeout; break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE: *error = kHttpSecureFailure; break;
        // Takes in everything not named above, such as a refused connection, a transfer that broke
        // off or a URL scheme other than the two allowed.
        default: *error = kHttpCannotConnect; break;
        }
        *text = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
        return false;
    }
    // Any status counts as success, 404 and 500 included; the caller has to look at reply.status.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    return true;
}

} // namespace NPlat

// The entry point of the HTTP module (libLvPlatformHttp.so), which the
// platform library loads when the first request is posted (httppost.cpp).
extern "C" __attribute__((visibility("default"))) bool LvHttpPost(const NPlat::SHttpPost& request,
                                                                  NPlat::SHttpReply& reply, long* error,
                                                                  std::string* text) {
    return NPlat::CurlPost(request, reply, error, text);
}
