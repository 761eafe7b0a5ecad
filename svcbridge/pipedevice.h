// CSCommunicationDevice and CSPipe: the device through which a service
// session moves whole message blocks (a head of 12 bytes whose length field
// gives the block's size, then the rest) over one end of a local named
// pipe. The client end connects to a service's pipe, retrying until its
// time-out; the server end waits for one client of the service's pipe and
// admits only the service's own user, root and the service group. One lock
// for writing, one for reading, so that a thread may write while another
// reads. No read or write outlives its call.
#pragma once

#include "basecraft/ostreltick.h"
#include "fieldkit/ostrelid.h"
#include "platform/cstring.h"
#include "svcbridge/timedmutex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace NSvcBridge {
// The descriptor that ends the calling thread's waits on sockets (its
// terminate event's), or -1 for a thread without one.
int TerminateDescriptor();
} // namespace NSvcBridge

class CSCommunicationDevice {
public:
    CSCommunicationDevice() = default;
    CSCommunicationDevice(const CSCommunicationDevice&) = delete;
    CSCommunicationDevice& operator=(const CSCommunicationDevice&) = delete;
    virtual ~CSCommunicationDevice();

    virtual bool Open(const CString& pipeName, COstrelTick timeout, bool client) = 0;
    virtual bool Close() = 0;
    virtual bool ImpersonateClient() = 0;
    // The client's user as the last ImpersonateClient read it.
    virtual CString GetClientAccount() const { return CString(); }

    // The whole block; with inPieces in writes of at most 65,535 bytes.
    bool WriteMsg(const OSTREL_ID* block, COstrelTick timeout, bool inPieces);
    // One whole block into a new buffer for *block (null on failure). A head
    // whose length is below 12 or above the largest message is refused
    // before anything is allocated, and the connection ends. The buffer
    // grows with what arrives, never ahead of it by more than what came;
    // after the head each piece must come within the time-out, or within
    // the body time-out for a read without limit, else the connection ends.
    bool ReadMsg(OSTREL_ID** block, COstrelTick timeout);
    bool WriteAndReadMsg(const OSTREL_ID* block, OSTREL_ID** reply, COstrelTick timeout, bool inPieces);

    bool IsOpen() const;
    void SetMaxMessageSize(std::uint32_t bytes) { m_maxMessage = bytes; }
    // How long a read without limit waits for each piece of a block whose head came.
    void SetBodyTimeout(COstrelTick timeout) { m_bodyTimeout = timeout; }
    // Wakes a read or write that waits on the connection; the device stays open.
    void Interrupt();

protected:
    // The connection, shared by every call that uses it; the socket closes
    // when the device lets go of it and the last call using it has returned.
    struct SConnection;
    using Connection = std::shared_ptr<SConnection>;

    // All count bytes, or failure; a connection that a failure leaves in the
    // middle of a block is ended, since nothing could follow it in step.
    virtual bool WriteBlock(const void* bytes, std::size_t count, COstrelTick timeout);
    virtual bool ReadBlock(void* buffer, std::size_t count, COstrelTick timeout);

    Connection GetConnection() const;
    void SetConnection(int fd);
    // Lets go of the connection; true when there was one.
    bool DropConnection();

private:
    mutable std::mutex m_connectionLock;
    Connection m_connection;
    NSvcBridge::CTimedMutex m_readLock;
    NSvcBridge::CTimedMutex m_writeLock;
    std::uint32_t m_maxMessage = 256u << 20;
    COstrelTick m_bodyTimeout{120000};
    // Under the read lock: the head of a block is being read.
    bool m_readingHead = false;
};

class CSPipe : public CSCommunicationDevice {
public:
    // group: who besides the own user and root may connect to a server end.
    explicit CSPipe(std::uint32_t group = 0xFFFFFFFFu) : m_group(group) {}
    ~CSPipe() override;

    bool Open(const CString& pipeName, COstrelTick timeout, bool client) override;
    bool Close() override;
    // Server end: reads the connected client's credentials; true when they
    // could be read. GetClientAccount then names the client's user.
    bool ImpersonateClient() override;
    CString GetClientAccount() const override;

    // Keeps the pipe's socket in place between the clients of a listener,
    // so that a client never finds it missing; false when the name cannot
    // be served (another live process serves it, a bad name).
    static bool HoldServerName(const CString& pipeName, std::uint32_t group);
    static void ReleaseServerName(const CString& pipeName);

private:
    bool OpenClient(const CString& pipeName, COstrelTick timeout);
    bool OpenServer(const CString& pipeName);

    std::uint32_t m_group;
    mutable std::mutex m_accountLock;
    CString m_clientAccount;
};
