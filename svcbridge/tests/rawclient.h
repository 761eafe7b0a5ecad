// Test support: a client of a service's pipe on the bare socket, which says
// only what a test makes it say: nothing at all, a handshake, the head of a
// block without its body.
#pragma once

#include "fieldkit/littleendian.h"
#include "platform/localpipe.h"
#include "svcbridge/wireformat.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace NSessionTest {

class CRawClient {
public:
    // Connects within the limit (the server's queue may be full for a while).
    CRawClient(const CString& pipe, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::string path;
        if (!NPlat::NLocalPipe::SocketPath(pipe, &path)) return;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while ((m_fd = NPlat::NLocalPipe::Connect(path)) < 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    CRawClient(const CRawClient&) = delete;
    CRawClient& operator=(const CRawClient&) = delete;
    ~CRawClient() { NPlat::NLocalPipe::Close(m_fd); }

    bool IsConnected() const { return m_fd >= 0; }

    bool Send(const void* bytes, std::size_t count) {
        std::size_t done = 0;
        return NPlat::NLocalPipe::SendAll(m_fd, bytes, count, 10000, -1, &done);
    }
    bool Receive(void* bytes, std::size_t count) {
        std::size_t done = 0;
        return NPlat::NLocalPipe::ReceiveAll(m_fd, bytes, count, 10000, -1, &done);
    }
    // A head of a block of the length; with body, that many bytes of it after the head.
    bool SendHead(const char* code, std::uint32_t length, std::size_t body = 0) {
        std::vector<unsigned char> bytes(12 + body);
        std::memcpy(bytes.data(), code, 4);
        NFieldKit::PutU32(bytes.data() + 4, length);
        NFieldKit::PutU32(bytes.data() + 8, NSvcBridge::kCoreMessageVersion);
        return Send(bytes.data(), bytes.size());
    }
    // "Init" of the protocol "Vestral", and its answer "RIni".
    bool Handshake() {
        unsigned char init[296] = {};
        std::memcpy(init, "Init", 4);
        NFieldKit::PutU32(init + 4, sizeof init);
        NFieldKit::PutU32(init + 8, NSvcBridge::kCoreMessageVersion);
        std::memcpy(init + 13, "Vestral", 7);
        NFieldKit::PutU32(init + 32, 0x4000);
        unsigned char answer[160];
        return Send(init, sizeof init) && Receive(answer, sizeof answer) && std::memcmp(answer, "RIni", 4) == 0;
    }
    // The server ended the connection within the limit: it read to its end.
    bool EndsWithin(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
            char byte[4096];
            const ssize_t n = ::recv(m_fd, byte, sizeof byte, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
        }
    }

private:
    int m_fd = -1;
};

} // namespace NSessionTest
