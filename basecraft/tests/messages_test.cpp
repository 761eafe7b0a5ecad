#include "basecraft/appmessages.h"
#include "basecraft/canterminate.h"
#include "basecraft/messages.h"
#include "platform/winthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A posted message that counts its instances and carries who sent it.
class CTestMsg : public TMsg<CTestMsg> {
public:
    CTestMsg(int sender, int serial) : m_sender(sender), m_serial(serial) { ++s_alive; }
    ~CTestMsg() override { --s_alive; }
    int m_sender;
    int m_serial;
    static inline std::atomic<int> s_alive{0};
};

// Records what it hears, on which thread.
class CRecorder : public TIObserver<CTestMsg> {
public:
    CRecorder() { CTestMsg::AttachObserver(this); }
    ~CRecorder() { CTestMsg::DetachObserver(this); }
    void OnNotify(const CTestMsg& msg) override {
        heard.push_back({msg.m_sender, msg.m_serial});
        threads.push_back(NPlat::GetCurrentThreadId());
    }
    std::vector<std::pair<int, int>> heard;
    std::vector<DWORD> threads;
};

// Each test leaves the process as it found it: no channel, no application object.
class Messages : public ::testing::Test {
protected:
    void TearDown() override {
        NMessageImpl::ExitMsg();
        NMessageImpl::SetWakeHandler(nullptr);
        NPlat::SetAppThread(nullptr);
        EXPECT_EQ(CTestMsg::s_alive.load(), 0) << "every message is delivered or deleted";
    }
};

// Observers of a synchronous message that write their names, and may
// detach or attach observers while they are notified.
class CSyncMsg final : public TMsgSync<CSyncMsg> {
public:
    explicit CSyncMsg(bool* deleted = nullptr) : m_deleted(deleted) {}
    ~CSyncMsg() {
        if (m_deleted) *m_deleted = true;
    }
    bool* m_deleted;
};

class CNameObserver : public TIObserver<CSyncMsg> {
public:
    CNameObserver(char name, std::string* log) : m_name(name), m_log(log) {}
    void OnNotify(const CSyncMsg&) override {
        *m_log += m_name;
        if (detachSelf) TMsgSync<CSyncMsg>::DetachObserver(this);
        if (attach) TMsgSync<CSyncMsg>::AttachObserver(attach);
        if (fail) throw std::runtime_error("observer failed");
    }
    char m_name;
    std::string* m_log;
    bool detachSelf = false;
    bool fail = false;
    TIObserver<CSyncMsg>* attach = nullptr;
};

TEST(Subjects, NotifyInOrderOfAttachmentAndCountDuplicates) {
    std::string log;
    CNameObserver a('A', &log), b('B', &log);
    TSubject<CSyncMsg> subject;
    EXPECT_FALSE(subject.HasObservers());
    subject.AttachObserver(&a);
    subject.AttachObserver(&b);
    subject.AttachObserver(&a);
    CSyncMsg msg;
    subject.NotifyObservers(msg);
    EXPECT_EQ(log, "ABA");
    subject.DetachObserver(&a);
    log.clear();
    subject.NotifyObservers(msg);
    EXPECT_EQ(log, "BA") << "one DetachObserver removes the first registration";
    subject.DetachObserver(&a);
    subject.DetachObserver(&a); // not there: nothing happens
    subject.DetachObserver(&b);
    EXPECT_FALSE(subject.HasObservers());
}

TEST(Subjects, ChangesDuringANotificationCountFromTheNextOne) {
    std::string log;
    CNameObserver a('A', &log), b('B', &log), c('C', &log);
    a.detachSelf = true;
    b.attach = &c;
    TMsgSync<CSyncMsg>::AttachObserver(&a);
    TMsgSync<CSyncMsg>::AttachObserver(&b);
    bool deleted = false;
    (new CSyncMsg(&deleted))->Send();
    EXPECT_EQ(log, "AB") << "A still let B run, C came too late";
    EXPECT_TRUE(deleted) << "sent and deleted on the calling thread";
    b.attach = nullptr;
    log.clear();
    (new CSyncMsg)->Send();
    EXPECT_EQ(log, "BC");

    // An exception stops the notification, reaches the sender, and the message is still freed.
    b.fail = true;
    log.clear();
    deleted = false;
    EXPECT_THROW((new CSyncMsg(&deleted))->Send(), std::runtime_error);
    EXPECT_EQ(log, "B");
    EXPECT_TRUE(deleted);
    TMsgSync<CSyncMsg>::DetachObserver(&b);
    TMsgSync<CSyncMsg>::DetachObserver(&c);
    EXPECT_FALSE(TMsgSync<CSyncMsg>::HasObservers());
}

class CIdleObserver : public TIObserver<CGMsgIdle> {
public:
    void OnNotify(const CGMsgIdle& msg) override { counts.push_back(msg.GetCount()); }
    std::vector<long> counts;
};

TEST_F(Messages, FirstIdleObserverKicksTheMainThreadOnce) {
    CWinThread app;
    app.AttachToCurrentThread();
    NPlat::SetAppThread(&app);
    // Other users of the process may observe the pre-exit message (the
    // time-out processor does from its first use on): the idle observers
    // must not change that.
    const bool preExitObserved = CGMsgPreExit::HasObservers();
    CIdleObserver first, second;
    CGMsgIdle::AttachObserver(&first);
    CGMsgIdle::AttachObserver(&second);
    EXPECT_EQ(CGMsgPreExit::HasObservers(), preExitObserved) << "each message class has its own observers";
    int kicks = 0;
    MSG msg;
    while (app.PeekMessage(&msg, true)) kicks += msg.message == WM_KICKIDLE ? 1 : 100;
    EXPECT_EQ(kicks, 1);
    (new CGMsgIdle(7))->Send();
    EXPECT_EQ(first.counts, std::vector<long>{7});
    CGMsgIdle::DetachObserver(&first);
    CGMsgIdle::DetachObserver(&second);

    // The other two system messages carry their data.
    CGMsgDeviceChange change(0x8000, L"/dev/sr0", 42);
    CGMsgDeviceChange copy(change);
    EXPECT_EQ(copy.GetEventType(), 0x8000u);
    EXPECT_EQ(copy.GetDevice(), L"/dev/sr0");
    EXPECT_EQ(copy.GetData(), 42ul);
    app.DetachFromCurrentThread();
}

TEST_F(Messages, PostedMessagesArriveOnTheUserInterfaceThreadInOrder) {
    NMessageImpl::InitMsg();
    NMessageImpl::InitMsg(); // a second call does nothing
    std::atomic<int> wakes{0};
    NMessageImpl::SetWakeHandler([&] { ++wakes; });
    CRecorder recorder;
    constexpr int kSenders = 4, kEach = 50;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([s] {
            for (int i = 0; i < kEach; ++i) EXPECT_TRUE((new CTestMsg(s, i))->Post());
        });
    // The user-interface loop: waits for the channel and runs what is queued.
    while (static_cast<int>(recorder.heard.size()) < kSenders * kEach) {
        ASSERT_EQ(NPlat::WaitForSingleObject(NMessageImpl::GetMessageEvent(), INFINITE), WAIT_OBJECT_0);
        NMessageImpl::DispatchMessages();
    }
    for (auto& t : senders) t.join();
    EXPECT_EQ(wakes.load(), kSenders * kEach);
    std::vector<int> next(kSenders, 0);
    for (const auto& [sender, serial] : recorder.heard) EXPECT_EQ(serial, next[sender]++) << "sender " << sender;
    for (DWORD id : recorder.threads) EXPECT_EQ(id, NPlat::GetCurrentThreadId());

    // Not the user-interface thread: nothing runs there.
    (new CTestMsg(9, 0))->Post();
    int ranElsewhere = -1;
    std::thread([&] { ranElsewhere = NMessageImpl::DispatchMessages(); }).join();
    EXPECT_EQ(ranElsewhere, 0);
    EXPECT_EQ(NMessageImpl::DispatchMessages(), 1);
}

TEST_F(Messages, WithoutTheChannelPostsGoToTheMainThreadOrAreDeleted) {
    CRecorder recorder;
    EXPECT_FALSE((new CTestMsg(1, 1))->Post()) << "neither channel nor application";
    EXPECT_FALSE(NMessageImpl::PostMessageW(std::make_unique<CTestMsg>(1, 2)));
    EXPECT_FALSE(NMessageImpl::SendMessageW(std::make_unique<CTestMsg>(1, 3)));
    EXPECT_EQ(CTestMsg::s_alive.load(), 0);

    CWinThread app;
    app.AttachToCurrentThread();
    NPlat::SetAppThread(&app);
    EXPECT_TRUE((new CTestMsg(1, 4))->Post());
    EXPECT_TRUE(recorder.heard.empty());
    MSG msg;
    while (app.PeekMessage(&msg, true)) NMessageImpl::DispatchThreadMessage(msg);
    EXPECT_EQ(recorder.heard, (std::vector<std::pair<int, int>>{{1, 4}}));

    // A thread that has ended takes nothing.
    CWinThread ended;
    ended.m_bAutoDelete = false;
    ASSERT_TRUE(ended.CreateThread(CREATE_SUSPENDED));
    ended.PostThreadMessage(WM_QUIT, 0, 0);
    ended.ResumeThread();
    NPlat::WaitForSingleObject(ended.m_hThread, INFINITE);
    EXPECT_FALSE((new CTestMsg(1, 5))->Post(&ended));
    app.DetachFromCurrentThread();
}

TEST_F(Messages, MessagesQueuedAtExitAreDeletedUndelivered) {
    NMessageImpl::InitMsg();
    CRecorder recorder;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE((new CTestMsg(0, i))->Post());
    EXPECT_TRUE(NMessageImpl::PostMessageW(std::make_unique<CTestMsg>(0, 3)));
    EXPECT_EQ(CTestMsg::s_alive.load(), 4);
    NMessageImpl::ExitMsg();
    EXPECT_EQ(CTestMsg::s_alive.load(), 0);
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_EQ(NMessageImpl::GetMessageEvent(), nullptr);
    EXPECT_FALSE((new CTestMsg(0, 4))->Post()) << "as before the channel existed";
}

// A message that its sender keeps: it survives its delivery.
class CKeptMsg : public CGMsgBase {
public:
    void Send() override { ++sent; }
    std::atomic<int> sent{0};
};

TEST_F(Messages, SendWaitsForTheUserInterfaceThread) {
    NMessageImpl::InitMsg();
    CRecorder recorder;
    // On the user-interface thread itself a send runs at once.
    EXPECT_TRUE(NMessageImpl::SendMessageW(std::make_unique<CTestMsg>(0, 0)));
    EXPECT_EQ(recorder.heard.size(), 1u);

    CKeptMsg kept;
    std::atomic<int> results{0};
    std::thread sender([&] {
        results += NMessageImpl::SendMessageW(std::make_unique<CTestMsg>(1, 0)) ? 1 : 0;
        results += NMessageImpl::SendMessageW(kept) ? 1 : 0;
    });
    while (kept.sent.load() == 0) {
        NPlat::WaitForSingleObject(NMessageImpl::GetMessageEvent(), INFINITE);
        NMessageImpl::DispatchMessages();
    }
    sender.join();
    EXPECT_EQ(results.load(), 2);
    EXPECT_EQ(recorder.heard.size(), 2u);

    // A sender asked to stop gives up while its message is still queued;
    // the message is then never delivered.
    class CSender : public CWinThread, public CCanTerminate {
    public:
        CKeptMsg* msg = nullptr;
        std::atomic<int> result{-1};
        int Run() override {
            result = NMessageImpl::SendMessageW(*msg) ? 1 : 0;
            return 0;
        }
    } stopping;
    CKeptMsg never;
    stopping.msg = &never;
    stopping.m_bAutoDelete = false;
    ASSERT_TRUE(stopping.CreateThread());
    while (NPlat::WaitForSingleObject(NMessageImpl::GetMessageEvent(), 0) != WAIT_OBJECT_0) std::this_thread::yield();
    stopping.SetTerminateEvent();
    NPlat::WaitForSingleObject(stopping.m_hThread, INFINITE);
    EXPECT_EQ(stopping.result.load(), 0);
    NMessageImpl::DispatchMessages();
    EXPECT_EQ(never.sent.load(), 0);
}

} // namespace
