// Test support for the network layer: raw peers that write and read PDUs
// byte by byte, associations paired with them over socket pairs, free
// ports, and DCMTK programs (storescp among them) started and stopped by
// the tests.
#pragma once

#include "tagstream/net/assoctcp.h"
#include "tagstream/net/listener.h"
#include "testsupport/deadline.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace NNetTest {

using Bytes = std::vector<BYTE>;

inline void PutU16(Bytes* b, unsigned v) {
    b->push_back(BYTE(v >> 8));
    b->push_back(BYTE(v));
}
inline void PutU32(Bytes* b, DWORD v) {
    for (int s = 24; s >= 0; s -= 8) b->push_back(BYTE(v >> s));
}
inline void PutItem(Bytes* b, BYTE type, const Bytes& content) {
    b->push_back(type);
    b->push_back(0);
    PutU16(b, unsigned(content.size()));
    b->insert(b->end(), content.begin(), content.end());
}
inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline DWORD GetU32(const BYTE* p) { return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3]; }
inline void PutU32Into(Bytes* b, std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) (*b)[at + std::size_t(i)] = BYTE(v >> (24 - 8 * i));
}

const char kVerification[] = "1.2.840.10008.1.1";
const char kImplicitLE[] = "1.2.840.10008.1.2";
const char kExplicitLE[] = "1.2.840.10008.1.2.1";

struct CRawContext {
    int m_id;
    std::string m_abstractSyntax;
    std::vector<std::string> m_transferSyntaxes;
};

// An A-ASSOCIATE-RQ as a peer of our own making writes it.
inline Bytes AssociateRQ(const std::vector<CRawContext>& contexts, unsigned version = 1, DWORD maxLength = 16384,
                         const std::string& called = "LUMIVUE", const std::string& calling = "RAWPEER") {
    Bytes body;
    PutU16(&body, version);
    PutU16(&body, 0);
    std::string c = called, g = calling;
    c.resize(16, ' ');
    g.resize(16, ' ');
    body.insert(body.end(), c.begin(), c.end());
    body.insert(body.end(), g.begin(), g.end());
    body.insert(body.end(), 32, 0);
    PutItem(&body, 0x10, Text("1.2.840.10008.3.1.1.1"));
    for (const CRawContext& ctx : contexts) {
        Bytes item = {BYTE(ctx.m_id), 0, 0, 0};
        PutItem(&item, 0x30, Text(ctx.m_abstractSyntax));
        for (const std::string& ts : ctx.m_transferSyntaxes) PutItem(&item, 0x40, Text(ts));
        PutItem(&body, 0x20, item);
    }
    Bytes user;
    Bytes max;
    PutU32(&max, maxLength);
    PutItem(&user, 0x51, max);
    PutItem(&user, 0x52, Text("1.2.3.4"));
    PutItem(&body, 0x50, user);
    Bytes pdu = {0x01, 0};
    PutU32(&pdu, DWORD(body.size()));
    pdu.insert(pdu.end(), body.begin(), body.end());
    return pdu;
}

// One P-DATA-TF with one PDV.
inline Bytes PData(int contextId, BYTE control, const Bytes& data) {
    Bytes pdu = {0x04, 0};
    PutU32(&pdu, DWORD(data.size() + 6));
    PutU32(&pdu, DWORD(data.size() + 2));
    pdu.push_back(BYTE(contextId));
    pdu.push_back(control);
    pdu.insert(pdu.end(), data.begin(), data.end());
    return pdu;
}

// A command set in implicit VR little endian from (element, value) pairs of group 0000.
inline Bytes CommandSet(const std::vector<std::pair<WORD, Bytes>>& elements) {
    Bytes rest;
    for (const auto& [element, value] : elements) {
        Bytes v = value;
        if (v.size() % 2) v.push_back(0);
        const BYTE head[8] = {0, 0, BYTE(element), BYTE(element >> 8), BYTE(v.size()), BYTE(v.size() >> 8), 0, 0};
        rest.insert(rest.end(), head, head + 8);
        rest.insert(rest.end(), v.begin(), v.end());
    }
    Bytes set = {0, 0, 0, 0, 4, 0, 0, 0};
    for (int shift = 0; shift < 32; shift += 8) set.push_back(BYTE(rest.size() >> shift));
    set.insert(set.end(), rest.begin(), rest.end());
    return set;
}
inline Bytes US(WORD v) { return {BYTE(v), BYTE(v >> 8)}; }

// The value of a group-0000 element of a command set, empty when absent.
inline Bytes CommandValue(const Bytes& set, WORD element) {
    for (std::size_t at = 0; at + 8 <= set.size();) {
        const WORD e = WORD(set[at + 2] | set[at + 3] << 8);
        const DWORD length = DWORD(set[at + 4] | set[at + 5] << 8 | set[at + 6] << 16 | DWORD(set[at + 7]) << 24);
        if (length > set.size() - at - 8) break;
        if (e == element) return Bytes(set.begin() + long(at) + 8, set.begin() + long(at + 8 + length));
        at += 8 + length;
    }
    return {};
}

inline Bytes EchoRQ(WORD messageId) {
    return CommandSet(
        {{0x0002, Text(kVerification)}, {0x0100, US(0x0030)}, {0x0110, US(messageId)}, {0x0800, US(0x0101)}});
}

// A port nobody listens on now.
inline unsigned FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The peer end of a connection, driven byte by byte.
class CRawPeer {
public:
    explicit CRawPeer(int fd) : m_fd(fd) {}
    // A TCP connection to the port on the loopback address.
    static CRawPeer Connect(unsigned port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return CRawPeer(-1);
        }
        return CRawPeer(fd);
    }
    CRawPeer(CRawPeer&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    ~CRawPeer() {
        if (m_fd != -1) ::close(m_fd);
    }
    bool IsOpen() const { return m_fd != -1; }
    void Close() {
        if (m_fd != -1) ::close(std::exchange(m_fd, -1));
    }

    bool Send(const Bytes& bytes) {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // Exactly n bytes within the time; false on time-out or close.
    bool Read(BYTE* out, std::size_t n, int milliseconds = 5000) {
        while (n > 0) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, milliseconds) != 1) return false;
            const ssize_t got = ::recv(m_fd, out, n, 0);
            if (got <= 0) return false;
            out += got;
            n -= std::size_t(got);
        }
        return true;
    }
    // A whole PDU, header included; empty on time-out or close.
    Bytes ReadPdu(int milliseconds = 5000) {
        Bytes pdu(6);
        if (!Read(pdu.data(), 6, milliseconds)) return {};
        const DWORD length = GetU32(pdu.data() + 2);
        if (length > 0x100000) return {};
        pdu.resize(6 + length);
        if (!Read(pdu.data() + 6, length, milliseconds)) return {};
        return pdu;
    }
    // True when the other side closed within the time (any bytes before are dropped).
    bool WaitClosed(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        BYTE scratch[256];
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) == 1 && ::recv(m_fd, scratch, sizeof scratch, 0) <= 0) return true;
        }
        return false;
    }

private:
    int m_fd;
};

// One PDV as a raw peer reads it.
struct CRawPdv {
    int m_contextId;
    BYTE m_control; // bit 0 command, bit 1 last fragment
    Bytes m_data;
};

// The PDVs of one P-DATA-TF PDU; empty for any other PDU or none.
inline std::vector<CRawPdv> ReadPdvs(CRawPeer& peer, Bytes* pdu = nullptr, int milliseconds = 5000) {
    Bytes read = peer.ReadPdu(milliseconds);
    std::vector<CRawPdv> pdvs;
    if (!read.empty() && read[0] == 0x04) {
        for (std::size_t at = 6; at + 6 <= read.size();) {
            const DWORD length = GetU32(read.data() + at);
            if (length < 2 || length - 2 > read.size() - at - 6) break;
            pdvs.push_back(
                {read[at + 4], read[at + 5], Bytes(read.begin() + long(at) + 6, read.begin() + long(at + 4 + length))});
            at += 4 + length;
        }
    }
    if (pdu) *pdu = std::move(read);
    return pdvs;
}

// Reads messages from the PDVs of a raw peer; PDVs of a PDU not used yet
// wait for the next message.
class CRawMessages {
public:
    explicit CRawMessages(CRawPeer& peer) : m_peer(peer) {}

    // The bytes of the next message of the kind (PDVs up to the last
    // fragment), dropping PDVs of the other kind; false when the PDUs end first.
    bool Read(bool command, Bytes* message, int* contextId = nullptr) {
        message->clear();
        for (;;) {
            if (m_pending.empty()) {
                Bytes pdu;
                m_pending = ReadPdvs(m_peer, &pdu);
                if (pdu.empty() || pdu[0] != 0x04) return false;
                continue;
            }
            const CRawPdv pdv = m_pending.front();
            m_pending.erase(m_pending.begin());
            if (bool(pdv.m_control & 1) != command) continue;
            if (contextId) *contextId = pdv.m_contextId;
            message->insert(message->end(), pdv.m_data.begin(), pdv.m_data.end());
            if (pdv.m_control & 2) return true;
        }
    }

private:
    CRawPeer& m_peer;
    std::vector<CRawPdv> m_pending;
};

// An association and the raw peer at the other end of a socket pair.
struct CPair {
    std::unique_ptr<CAssocTCP> m_assoc;
    CRawPeer m_peer;
};

inline CPair Make(bool requester) {
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return {std::make_unique<CAssocTCP>(requester, -1), CRawPeer(-1)};
    CPair pair{std::make_unique<CAssocTCP>(requester, fds[0]), CRawPeer(fds[1])};
    pair.m_assoc->SetFeedback(ref_ptr<IDcmFeedback>());
    return pair;
}

// An acceptor that took the peer's request of the contexts and accepted
// each in the first of the transfer syntaxes that the peer proposes;
// empty m_assoc when that failed.
inline CPair Established(const std::vector<CRawContext>& contexts = {{1, kVerification, {kImplicitLE}}},
                         DWORD peerMaxLength = 16384,
                         const RG<CGUID>& accepted = RG<CGUID>{CGUID(kImplicitLE), CGUID(kExplicitLE)}) {
    CPair pair = Make(false);
    bool ok = pair.m_peer.Send(AssociateRQ(contexts, 1, peerMaxLength)) && pair.m_assoc->ReceiveRequest();
    for (int i = 0; ok && i < pair.m_assoc->GetPresCtxtCount(); ++i) pair.m_assoc->AcceptPresCtxt(i, accepted);
    ok = ok && pair.m_assoc->Accept();
    const Bytes answer = pair.m_peer.ReadPdu();
    if (!ok || answer.empty() || answer[0] != 0x02) pair.m_assoc.reset();
    return pair;
}

// A program started for a test, its output in a file, stopped at the end.
class CProcess {
public:
    CProcess(const std::vector<std::string>& argv, const std::string& logFile) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CProcess() {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    bool IsRunning() const { return m_pid > 0 && !m_ended; }
    void Kill(int signal) {
        if (m_pid > 0 && !m_ended) ::kill(m_pid, signal);
    }
    // The exit code, or -1 when the program did not end within the time.
    int Wait(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_ended = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
};

// Waits until something listens on the port of the loopback address,
// without connecting to it.
inline bool WaitListening(unsigned port, int milliseconds = NTest::kDeadlineMs) {
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, ":%04X ", port);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream tcp("/proc/net/tcp");
        for (std::string line; std::getline(tcp, line);) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state == "0A" && (local + " ").find(wanted) != std::string::npos) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// DCMTK's storescp on a free port, storing into a folder, running for the test.
struct CStoreScp {
    CStoreScp(const std::string& folder, const std::string& log, std::vector<std::string> options = {})
        : m_port(FreePort()), m_log(log) {
        std::vector<std::string> argv = {"storescp", "-od", folder};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(std::to_string(m_port));
        m_process = std::make_unique<CProcess>(argv, m_log);
        m_listening = WaitListening(m_port);
    }
    std::unique_ptr<IDcmAssocRQ> Connect() const {
        return IDcmListener::CreateAssocRQ(L"127.0.0.1", m_port, ref_ptr<IDcmFeedback>());
    }
    std::string Log() const {
        std::ifstream in(m_log);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Waits up to the time for the text to show in the log.
    bool WaitForLog(const std::string& text, int milliseconds = NTest::kDeadlineMs) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (Log().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    unsigned m_port;
    std::string m_log;
    std::unique_ptr<CProcess> m_process;
    bool m_listening;
};

} // namespace NNetTest
