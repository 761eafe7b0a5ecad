// The pipe device's framing over a connected pair of local sockets: the
// pieces of writes and reads, heads that are refused before anything is
// allocated, and reads and writes that end with their call.
#include "basecraft/throb.h"
#include "platform/lasterror.h"
#include "svcbridge/tests/registryroot.h"
#include "svcbridge/tests/sessiontesting.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace NSessionTest;

namespace {

// One end of a socket pair as a device, recording its pieces.
class CPairDevice : public CSCommunicationDevice {
public:
    // The descriptor is already connected, which is why Open has nothing to do and just reports
    // success.
    explicit CPairDevice(int fd) { SetConnection(fd); }
    bool Open(const CString&, COstrelTick, bool) override { return true; }
    bool Close() override { return DropConnection(); }
    bool ImpersonateClient() override { return false; }

    // The sizes asked for in each call, in order. These are plain vectors, so a test looks at them
    // only once the thread that fills them has finished. The call counter is atomic because a test
    // polls it while another thread is reading.
    std::vector<std::size_t> reads, writes;
    std::atomic<int> readCalls{0};

protected:
    bool ReadBlock(void* buffer, std::size_t count, COstrelTick timeout) override {
        // Counted before the base class starts to wait, so a counter above 0 tells another thread
        // that a read is under way.
        ++readCalls;
        reads.push_back(count);
        return CSCommunicationDevice::ReadBlock(buffer, count, timeout);
    }
    bool WriteBlock(const void* bytes, std::size_t count, COstrelTick timeout) override {
        writes.push_back(count);
        return CSCommunicationDevice::WriteBlock(bytes, count, timeout);
    }
};

// Gives each test two devices joined by a fresh socket pair: what m_a writes, m_b reads. Tests
// that must see the raw bytes or the end of the connection make a pair of their own and keep one
// end as a bare descriptor.
class PipeDeviceTest : public CServiceRegistryTest {
protected:
    void SetUp() override {
        CServiceRegistryTest::SetUp();
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        m_a = std::make_unique<CPairDevice>(fds[0]);
        m_b = std::make_unique<CPairDevice>(fds[1]);
    }

    std::unique_ptr<CPairDevice> m_a, m_b;
};

// The reader takes the 12-byte head first, then at most 65523 bytes, so that head and first piece
// together make 65535. For 65536 bytes that leaves a last piece of 1, and for 200000 it leaves
// 200000 - 3 * 65535 = 3395. A block written in one go is still read in pieces, and a block that
// is only a head shows a body read of 0 bytes.
TEST_F(PipeDeviceTest, WritesAndReadsMoveInPiecesOfAtMost65535Bytes) {
    struct Case {
        std::size_t length;
        bool inPieces;
        std::vector<std::size_t> writes, reads;
    };
    const Case cases[] = {
        {65535, true, {65535}, {12, 65523}},
        {65536, true, {65535, 1}, {12, 65523, 1}},
        {70000, true, {65535, 4465}, {12, 65523, 4465}},
        {70000, false, {70000}, {12, 65523, 4465}},
        {12, true, {12}, {12, 0}},
        {200000, true, {65535, 65535, 65535, 3395}, {12, 65523, 65535, 65535, 3395}},
    };
    for (const Case& c : cases) {
        m_a->writes.clear();
        m_b->reads.clear();
        const COstrelBlock block = MakeBlock("Test", c.length);
        bool written = false;
        // The writer needs its own thread: a block larger than the socket's buffer is written to
        // the end only while the other side reads.
        std::thread writer([&] { written = m_a->WriteMsg(block.get(), COstrelTick(10000), c.inPieces); });
        OSTREL_ID* raw = nullptr;
        EXPECT_TRUE(m_b->ReadMsg(&raw, COstrelTick(10000)));
        writer.join();
        const COstrelBlock read(raw);
        EXPECT_TRUE(written);
        ASSERT_TRUE(read);
        EXPECT_EQ(std::memcmp(read.get(), block.get(), c.length), 0) << c.length;
        EXPECT_EQ(m_a->writes, c.writes) << c.length;
        EXPECT_EQ(m_b->reads, c.reads) << c.length;
    }
}

// Both bounds are inclusive: 12, the size of the head itself, and 1000, the limit set on the
// reader. The other four lengths are refused, each with one log entry, which gives the 4 expected
// at the end.
TEST_F(PipeDeviceTest, HeadsOutsideTheirBoundsAreRefusedAndEndTheConnection) {
    m_b->SetMaxMessageSize(1000);
    struct Case {
        std::uint32_t length;
        bool accepted;
    };
    for (const Case& c : {Case{1000, true}, Case{12, true}, Case{11, false}, Case{0, false}, Case{1001, false},
                          Case{0xFFFFFFF0u, false}}) {
        SCOPED_TRACE(c.length);
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        CPairDevice reader(fds[1]);
        reader.SetMaxMessageSize(1000);
        unsigned char head[12] = {'T', 'e', 's', 't'};
        NFieldKit::PutU32(head + 4, c.length);
        NFieldKit::PutU32(head + 8, NSvcBridge::kCoreMessageVersion);
        std::vector<unsigned char> bytes(head, head + 12);
        // A refused case sends its 12-byte head alone, so the refusal has to come from the length
        // in the head and not from a missing body.
        if (c.accepted) bytes.resize(c.length);
        ASSERT_EQ(::write(fds[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        OSTREL_ID* raw = nullptr;
        EXPECT_EQ(reader.ReadMsg(&raw, COstrelTick(1000)), c.accepted);
        const COstrelBlock read(raw);
        EXPECT_EQ(read != nullptr, c.accepted);
        if (!c.accepted) {
            // Nothing could follow in step: the connection has ended for both sides.
            char byte;
            // A result of 0 means that the reader has closed its end. The descriptor does not
            // block, so a connection still open would give -1 here instead of hanging the test.
            EXPECT_EQ(::read(fds[0], &byte, 1), 0);
            EXPECT_FALSE(reader.ReadMsg(&raw, COstrelTick(1000)));
        }
        ::close(fds[0]);
    }
    EXPECT_EQ(m_log.Logged(10850).size(), 4u);
}

TEST_F(PipeDeviceTest, AReadThatTimesOutEndsWithItsCall) {
    // Nothing came: the device stays usable.
    OSTREL_ID* raw = nullptr;
    EXPECT_FALSE(m_b->ReadMsg(&raw, COstrelTick(50)));
    EXPECT_TRUE(m_b->IsOpen());
    const COstrelBlock block = MakeBlock("Test", 100);
    ASSERT_TRUE(m_a->WriteMsg(block.get(), COstrelTick(1000), true));
    EXPECT_TRUE(m_b->ReadMsg(&raw, COstrelTick(1000)));
    OstrelFreeBlock(raw);
    // Half a block came: what follows could not be read in step, so the connection ends.
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
    CPairDevice reader(fds[1]);
    COstrelBlock half = MakeBlock("Test", 100);
    // The head now announces 200 bytes while only 100 are sent, so the reader gets the head and 88
    // bytes of the body and then waits in vain for the rest.
    half->SetLength(200);
    ASSERT_EQ(::write(fds[0], half.get(), 100), 100);
    EXPECT_FALSE(reader.ReadMsg(&raw, COstrelTick(50)));
    char byte;
    EXPECT_EQ(::read(fds[0], &byte, 1), 0);
    EXPECT_FALSE(reader.ReadMsg(&raw, COstrelTick(50)));
    ::close(fds[0]);
}

TEST_F(PipeDeviceTest, ASecondReaderGivesUpAfterHalfASecondWhateverItsTimeOut) {
    std::atomic<bool> firstRead{false};
    std::thread first([&] {
        OSTREL_ID* raw = nullptr;
        firstRead = m_b->ReadMsg(&raw, COstrelTick(20000));
        OstrelFreeBlock(raw);
    });
    // The first reader waits in its read, holding the device's read lock.
    ASSERT_TRUE(WaitUntil([&] { return m_b->readCalls > 0; }));
    OSTREL_ID* raw = nullptr;
    // Even a call without a limit must return here, because its wait is for the read lock and not
    // for data. The failure is logged once as 10846 and must not disturb the first reader, which
    // still receives the block written below.
    EXPECT_FALSE(m_b->ReadMsg(&raw, INFINITE_TICK));
    EXPECT_EQ(m_log.Logged(10846).size(), 1u);
    const COstrelBlock block = MakeBlock("Test", 16);
    ASSERT_TRUE(m_a->WriteMsg(block.get(), COstrelTick(1000), true));
    first.join();
    EXPECT_TRUE(firstRead);
}

// The block of 16 MiB is far more than the socket takes in without a reader, so the write is bound
// to stall part of the way through.
TEST_F(PipeDeviceTest, AWriteThatTimesOutEndsWithItsCall) {
    // The peer reads nothing: part of the block went, the rest cannot.
    const COstrelBlock block = MakeBlock("Test", 16 << 20);
    EXPECT_FALSE(m_a->WriteMsg(block.get(), COstrelTick(100), true));
    // No write stays pending: the connection has ended, the next write fails at once.
    const COstrelBlock small = MakeBlock("Test", 16);
    EXPECT_FALSE(m_a->WriteMsg(small.get(), COstrelTick(100), true));
    OSTREL_ID* raw = nullptr;
    // The part that was sent may still be waiting at the peer, but it must not be handed out as a
    // block.
    EXPECT_FALSE(m_b->ReadMsg(&raw, COstrelTick(1000)));
}

// Reads without a limit on its own thread until it is told to stop.
class CReaderThread : public CGThrob {
public:
    explicit CReaderThread(CSCommunicationDevice* device)
        : CGThrob(L"TestReader", L"TR", COINIT_MULTITHREADED), m_device(device) {}
    std::atomic<bool> ended{false};

protected:
    int Main() override {
        OSTREL_ID* raw = nullptr;
        m_device->ReadMsg(&raw, INFINITE_TICK);
        OstrelFreeBlock(raw);
        // Set only after ReadMsg has returned, so the test can tell a read that ended from a
        // thread that is still waiting in it.
        ended = true;
        return 0;
    }

private:
    // Not owned: the device must outlive the thread. The test sees to that by ending the thread
    // before the fixture goes away.
    CSCommunicationDevice* m_device;
};

TEST_F(PipeDeviceTest, AWaitWithoutLimitEndsWhenItsThreadIsToldToStop) {
    ref_ptr<CReaderThread> reader(new CReaderThread(m_b.get()));
    ASSERT_TRUE(reader->CreateThreadEx(nullptr, false));
    // Gives the thread time to enter its read. That it has not ended afterwards shows that the
    // read really waits and does not fail at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(reader->ended);
    reader->TerminateThread(COstrelTick(10000));
    EXPECT_TRUE(reader->IsThreadTerminated(COstrelTick(0)));
    EXPECT_TRUE(reader->ended);
    // No byte of a block had been read, so the stream is still in step and the connection can stay
    // open.
    EXPECT_TRUE(m_b->IsOpen());
}

// A socket file at path that nobody listens on, as a dead server leaves it.
bool LeaveDeadSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0) ::close(fd);
    return bound;
}

TEST_F(PipeDeviceTest, AClientThatComesBeforeItsServerIsConnectedOnceTheServerListens) {
    const wchar_t* const pipe = L"\\\\.\\pipe\\LvTest\\Early";
    std::string path;
    ASSERT_TRUE(NPlat::NLocalPipe::SocketPath(pipe, &path));
    for (const bool deadSocket : {false, true}) {
        SCOPED_TRACE(deadSocket ? "a dead server's socket is in place" : "no socket yet");
        ::unlink(path.c_str());
        // The first client also makes the runtime folder, which need not be there yet.
        CSPipe::HoldServerName(pipe, 0xFFFFFFFFu);
        // Released at once, so that the folder exists but no server listens when the client
        // starts.
        CSPipe::ReleaseServerName(pipe);
        if (deadSocket) {
            ASSERT_TRUE(LeaveDeadSocket(path));
        }
        std::atomic<bool> opened{false};
        std::atomic<bool> done{false};
        std::thread client([&] {
            CSPipe device;
            // The result is stored before the done flag, so whoever sees the flag set also sees
            // the final result.
            opened = device.Open(pipe, COstrelTick(NTest::kDeadlineMs), true);
            done = true;
        });
        // The client finds no server and waits: nothing ends it before the server comes.
        EXPECT_FALSE(WaitUntil([&] { return done.load(); }, std::chrono::milliseconds(200)));
        // From here on a server listens, and the client's open call, still waiting, has to succeed
        // by itself without being called again.
        ASSERT_TRUE(CSPipe::HoldServerName(pipe, 0xFFFFFFFFu));
        client.join();
        EXPECT_TRUE(opened);
        CSPipe::ReleaseServerName(pipe);
    }
    // Finding no server yet is no failure to log.
    EXPECT_TRUE(m_log.Logged(10853).empty());
}

TEST_F(PipeDeviceTest, AClientWithoutServerGivesUpAtItsTimeOrWhenItsThreadIsToldToStop) {
    const wchar_t* const pipe = L"\\\\.\\pipe\\LvTest\\Nobody";
    CSPipe device;
    EXPECT_FALSE(device.Open(pipe, COstrelTick(50), true));
    // The cause is left as the last error, so a caller can tell that the time ran out.
    EXPECT_EQ(NPlat::GetLastError(), static_cast<DWORD>(ETIMEDOUT));

    class CWaitingClient : public CGThrob {
    public:
        explicit CWaitingClient(const wchar_t* pipe) : CGThrob(L"TestClient", L"TC", COINIT_MULTITHREADED), m_pipe(pipe) {}
        std::atomic<bool> ended{false};
        std::atomic<bool> opened{false};

    protected:
        int Main() override {
            CSPipe client;
            // Without a limit of its own, this call can end only through the stop request, as no
            // server ever listens on this name.
            opened = client.Open(m_pipe, INFINITE_TICK, true);
            ended = true;
            return 0;
        }

    private:
        const wchar_t* m_pipe;
    };
    ref_ptr<CWaitingClient> waiting(new CWaitingClient(pipe));
    ASSERT_TRUE(waiting->CreateThreadEx(nullptr, false));
    // Nothing pauses before this call, so the request may arrive before the client has begun to
    // wait; it must take effect then too.
    waiting->TerminateThread(COstrelTick(NTest::kDeadlineMs));
    EXPECT_TRUE(waiting->IsThreadTerminated(COstrelTick(0)));
    EXPECT_TRUE(waiting->ended);
    EXPECT_FALSE(waiting->opened);
}

} // namespace
