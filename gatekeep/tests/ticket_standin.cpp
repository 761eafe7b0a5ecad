// A stand-in of the national smart-card environment's ticket library for
// the tests: while a SoftHSM2 token exists (in the token folder that
// SOFTHSM2_CONF names), the card's ticket is "ticket-" and the name of the
// token's folder, which a new token changes; without one no ticket can be
// read. The folder that LV_TICKET_STANDIN names holds "control" (lines
// "name value", numbers in hex: version, instance, lasterror, readerror)
// and gets every call appended to "calls".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>

namespace {

std::string Folder() {
    const char* folder = std::getenv("LV_TICKET_STANDIN");
    return folder ? folder : "";
}

void Note(const std::string& call) { std::ofstream(Folder() + "/calls", std::ios::app) << call << "\n"; }

std::uint32_t Control(const std::string& name, std::uint32_t otherwise) {
    std::ifstream control(Folder() + "/control");
    std::string key, value;
    while (control >> key >> value)
        if (key == name) return static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 16));
    return otherwise;
}

// The folder of the first token, empty without one.
std::string Token() {
    const char* conf = std::getenv("SOFTHSM2_CONF");
    if (!conf) return std::string();
    std::ifstream file(conf);
    std::string line, tokens;
    while (std::getline(file, line)) {
        const auto at = line.find("directories.tokendir");
        if (at == std::string::npos) continue;
        tokens = line.substr(line.find('=') + 1);
        tokens.erase(0, tokens.find_first_not_of(' '));
    }
    std::set<std::string> names;
    if (DIR* dir = ::opendir(tokens.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') names.insert(entry->d_name);
        ::closedir(dir);
    }
    return names.empty() ? std::string() : *names.begin();
}

std::uint32_t Read(const char* call, char* buffer, std::uint32_t size, std::uint32_t* length) {
    Note(call);
    if (const std::uint32_t error = Control("readerror", 0)) return error;
    const std::string token = Token();
    if (token.empty()) return 0x80400005;
    const std::string ticket = "ticket-" + token;
    if (ticket.size() + 1 > size) return 0x80400002;
    std::memcpy(buffer, ticket.c_str(), ticket.size() + 1);
    if (length) *length = static_cast<std::uint32_t>(ticket.size());
    return 0;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) std::uint32_t GetDllVersion() {
    Note("GetDllVersion");
    return Control("version", 0x02000003);
}

__attribute__((visibility("default"))) std::uint32_t Initialize(std::uint32_t interfaceVersion) {
    char call[64];
    std::snprintf(call, sizeof call, "Initialize %08x", interfaceVersion);
    Note(call);
    return Control("instance", 0x51);
}

__attribute__((visibility("default"))) std::uint32_t getLastError(std::uint32_t) {
    Note("getLastError");
    return Control("lasterror", 0);
}

__attribute__((visibility("default"))) std::uint32_t getTicketBuf(std::uint32_t, char* buffer, std::uint32_t size,
                                                                  std::uint32_t* length) {
    return Read("getTicketBuf", buffer, size, length);
}

__attribute__((visibility("default"))) std::uint32_t getTicketBufNoAuth(std::uint32_t, char* buffer, std::uint32_t size,
                                                                        std::uint32_t* length) {
    return Read("getTicketBufNoAuth", buffer, size, length);
}

__attribute__((visibility("default"))) std::uint32_t
getErrorDescription(std::uint32_t, std::uint32_t code, char* buffer, std::uint32_t size, std::uint32_t* length) {
    Note("getErrorDescription");
    char text[64];
    std::snprintf(text, sizeof text, "stand-in error %08x", code);
    const std::uint32_t needed = static_cast<std::uint32_t>(std::strlen(text) + 1);
    if (length) *length = needed;
    if (size < needed) return 0x80100004;
    std::memcpy(buffer, text, needed);
    return 0;
}

} // extern "C"
