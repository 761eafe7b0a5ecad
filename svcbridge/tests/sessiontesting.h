// Test support of the service sessions: a server session that answers a
// few test requests, a listener that serves it under two protocol names, a
// client that records its events and the sizes of its reads, and an
// observer that waits for a session to close.
#pragma once

#include "basecraft/ostreltick.h"
#include "fieldkit/littleendian.h"
#include "platform/localpipe.h"
#include "svcbridge/clientmgrbase.h"
#include "svcbridge/coremessages.h"
#include "svcbridge/pipedevice.h"
#include "svcbridge/protocol.h"
#include "svcbridge/wireformat.h"
#include "testsupport/deadline.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace NSessionTest {

// A block of the length, code and the core version; its bytes after the
// head count up from 0 (mod 251), so that a lost or moved byte shows.
inline COstrelBlock MakeBlock(const char* code, std::size_t length) {
    COstrelBlock block(OstrelAllocBlock(length));
    std::memcpy(block->code, code, 4);
    block->SetLength(static_cast<std::uint32_t>(length));
    block->SetVersion(NSvcBridge::kCoreMessageVersion);
    auto* bytes = reinterpret_cast<unsigned char*>(block.get());
    for (std::size_t i = 12; i < length; ++i) bytes[i] = static_cast<unsigned char>(i % 251);
    return block;
}

inline bool HasPattern(const unsigned char* bytes, std::size_t from, std::size_t length) {
    for (std::size_t i = from; i < length; ++i)
        if (bytes[i] != static_cast<unsigned char>(i % 251)) return false;
    return true;
}

inline OSTREL_ID* ReturnBlock(unsigned value) {
    CDMOD_Return_01 ret;
    ret.m_value = value;
    OSTREL_ID* block = nullptr;
    ret.Write(&block);
    return block;
}

// Event data: byte i is (i * 7) mod 256.
inline std::vector<unsigned char> EventData(std::size_t size) {
    std::vector<unsigned char> data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<unsigned char>(i * 7);
    return data;
}

// Answers "Echo" with the request, "Ret7" with "Retu" 7, "Vers" with
// "Simp" holding its own version (which tells the factory that made it), "Evnt" with two events of 1,008 and
// 1,009 bytes before "Retu" 0, "Big!" with a block of 70,000 bytes, "Slow"
// after 800 ms, "Late" past a short session time-out and "Shut" with "Retu" 0, closing the session just after.
class CTestServer : public CSProtocol {
public:
    explicit CTestServer(unsigned version = 0x4000) : CSProtocol(false, L"Test service") {
        SetProtocolVersionSelf(version);
    }

protected:
    bool OnMsg(OSTREL_ID* request, OSTREL_ID** reply) override {
        *reply = nullptr;
        const std::string code(request->code, 4);
        if (code == "Echo") {
            const std::uint32_t length = request->GetLength();
            *reply = OstrelAllocBlock(length);
            std::memcpy(*reply, request, length);
        } else if (code == "Ret7") {
            *reply = ReturnBlock(7);
        } else if (code == "Vers") {
            CDMOD_Simple_01 simple;
            simple.m_value = GetProtocolVersionSelf();
            simple.Write(reply);
        } else if (code == "Evnt") {
            const auto small = EventData(1008), large = EventData(1009);
            SendEvent(0x10001, small.data(), static_cast<unsigned long>(small.size()));
            SendEvent(0x10002, large.data(), static_cast<unsigned long>(large.size()));
            SendEvent(0x10003, nullptr, 0);
            *reply = ReturnBlock(0);
        } else if (code == "Big!") {
            *reply = MakeBlock("Big!", 70000).release();
        } else if (code == "Slow") {
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            *reply = ReturnBlock(0);
        } else if (code == "Late") {
            std::this_thread::sleep_for(std::chrono::milliseconds(NTest::kLateAnswerMs));
            *reply = ReturnBlock(0);
        } else if (code == "Shut") {
            ref_ptr<CSProtocol> self(this);
            std::thread([self] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                self->Close();
            }).detach();
            *reply = ReturnBlock(0);
        } else {
            *reply = ReturnBlock(1);
        }
        return true;
    }
};

// Serves "Vestral" (version 16384) and "Small" (version 4) with CTestServer;
// any other protocol is served by the accepting session itself, whose
// version is the one the handshake agrees with.
class CTestListener : public CSClientMgrBase {
public:
    explicit CTestListener(const CString& port, unsigned acceptingVersion = 0x4000)
        : CSClientMgrBase(port), m_acceptingVersion(acceptingVersion) {
        AddProtocol(L"Small", [] { return nullptr; }); // passed over
        AddProtocol(L"Small", [] { return new CTestServer(4); });
        AddProtocol(L"Vestral", [] { return new CTestServer(0x4000); });
    }
    using CSClientMgrBase::GetPortName;

protected:
    CSProtocol* CreateProtocol() override { return new CTestServer(m_acceptingVersion); }

private:
    unsigned m_acceptingVersion;
};

// A pipe device that records the size of every read it makes.
class CRecordingPipe : public CSPipe {
public:
    explicit CRecordingPipe(std::vector<std::size_t>* reads, std::mutex* lock) : m_reads(reads), m_lock(lock) {}

protected:
    bool ReadBlock(void* buffer, std::size_t count, COstrelTick timeout) override {
        {
            std::lock_guard guard(*m_lock);
            m_reads->push_back(count);
        }
        return CSPipe::ReadBlock(buffer, count, timeout);
    }

private:
    std::vector<std::size_t>* m_reads;
    std::mutex* m_lock;
};

struct SEvent {
    unsigned long id;
    std::vector<unsigned char> data;
    bool hadPointer;
};

class CTestClient : public CSProtocol {
public:
    explicit CTestClient(const wchar_t* protocol = nullptr, unsigned version = 0x4000) : CSProtocol(true) {
        if (protocol) SetProtocolName(protocol);
        SetProtocolVersionSelf(version);
    }

    bool Request(const char* code, std::size_t length = 16) {
        COstrelBlock block = MakeBlock(code, length);
        OSTREL_ID* reply = nullptr;
        const bool ok = SendMsg(block.get(), &reply, INFINITE_TICK);
        std::lock_guard guard(m_lock);
        m_lastReply.reset(reply);
        return ok;
    }
    // The reply to the last request (of a test that sends from one thread).
    const OSTREL_ID* LastReply() {
        std::lock_guard guard(m_lock);
        return m_lastReply.get();
    }

    std::vector<SEvent> Events() {
        std::lock_guard guard(m_lock);
        return m_events;
    }
    std::vector<std::size_t> Reads() {
        std::lock_guard guard(m_lock);
        return m_reads;
    }
    void ClearReads() {
        std::lock_guard guard(m_lock);
        m_reads.clear();
    }
    // Events with this id are taken by OnEventEx and never reach OnEvent.
    unsigned long m_exclusiveId = 0x10002;
    // OnEventEx throws for this id, after recording the event.
    std::atomic<unsigned long> m_throwingId{0};
    std::vector<unsigned long> m_plainEvents;

protected:
    bool OnEventEx(unsigned long id, void* data, unsigned long size) override {
        std::lock_guard guard(m_lock);
        const auto* bytes = static_cast<const unsigned char*>(data);
        m_events.push_back({id, std::vector<unsigned char>(bytes, bytes + size), data != nullptr});
        if (id == m_throwingId) throw std::runtime_error("event handler fails");
        return id == m_exclusiveId;
    }
    bool OnEvent(unsigned long id) override {
        std::lock_guard guard(m_lock);
        m_plainEvents.push_back(id);
        return true;
    }
    std::unique_ptr<CSCommunicationDevice> CreateDevice() override {
        return std::make_unique<CRecordingPipe>(&m_reads, &m_lock);
    }

private:
    std::mutex m_lock;
    std::vector<SEvent> m_events;
    std::vector<std::size_t> m_reads;
    COstrelBlock m_lastReply;
};

// Waits for the closed status, which a session reports to its observers.
class CCloseWatch : public TIObserver<CSProtocol> {
public:
    void OnNotify(const CSProtocol& session) override {
        if (session.GetStatus() != CSProtocol::statusClosed) return;
        std::lock_guard guard(m_lock);
        m_closed = true;
        m_wake.notify_all();
    }
    bool WaitClosed(std::chrono::milliseconds limit) {
        std::unique_lock guard(m_lock);
        return m_wake.wait_for(guard, limit, [&] { return m_closed; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_closed = false;
};

using NTest::WaitUntil;

// Starts a listener and waits until its socket is there.
inline bool StartListening(CSClientMgrBase* listener, const CString& pipe) {
    std::string socket;
    return listener->CreateThreadEx(nullptr, false) && NPlat::NLocalPipe::SocketPath(pipe, &socket) &&
           WaitUntil([&] { return ::access(socket.c_str(), F_OK) == 0; });
}

} // namespace NSessionTest
