// libFuzzer target over what a client sends a server session on its
// connection: the bytes arrive as a stream and end with the connection. The
// session reads its handshake and then its requests block by block, as its
// listener would have it do; a request is answered with itself. Heads may
// declare blocks up to the largest message and send little of them.
// Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh session_fuzz).
#include "svcbridge/pipedevice.h"
#include "svcbridge/protocol.h"
#include "tagstream/fuzz/quietlog.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {

// The server's end of a socket pair, whose peer is always this process's user.
class CPairDevice : public CSCommunicationDevice {
public:
    explicit CPairDevice(int fd) : m_fd(fd) {}
    ~CPairDevice() override {
        if (!m_taken) ::close(m_fd);
    }
    bool Open(const CString&, COstrelTick, bool) override {
        SetConnection(m_fd);
        m_taken = true;
        return true;
    }
    bool Close() override { return DropConnection(); }
    bool ImpersonateClient() override { return true; }
    CString GetClientAccount() const override { return L"fuzz"; }

private:
    int m_fd;
    bool m_taken = false;
};

class CFuzzServer : public CSProtocol {
public:
    explicit CFuzzServer(int fd) : CSProtocol(false), m_fd(fd) {}

protected:
    std::unique_ptr<CSCommunicationDevice> CreateDevice() override {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 ? nullptr : std::make_unique<CPairDevice>(fd);
    }
    bool OnMsg(OSTREL_ID* request, OSTREL_ID** reply) override {
        const std::uint32_t length = request->GetLength();
        *reply = OstrelAllocBlock(length);
        std::memcpy(*reply, request, length);
        return true;
    }

private:
    int m_fd;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    // The client's end: sends everything, then reads what comes back until
    // the server ends the connection.
    std::thread client([&] {
        std::size_t at = 0;
        while (at < size) {
            const ssize_t n = ::send(fds[0], data + at, size - at, MSG_NOSIGNAL);
            if (n > 0) at += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
            else std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        ::shutdown(fds[0], SHUT_WR);
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(fds[0], buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
            if (n < 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        ::close(fds[0]);
    });
    {
        ref_ptr<CFuzzServer> session(new CFuzzServer(fds[1]));
        if (session->Open(CSProtocol::typeNamedPipe, L"\\\\.\\pipe\\fuzz", 0) == 1) {
            session->TakeControl(session.get());
            // The input has ended: the session ends with it.
            while (session->GetStatus() != CSProtocol::statusClosed)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        session->Close();
    }
    client.join();
    return 0;
}
