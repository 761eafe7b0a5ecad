#include "basecraft/appmessages.h"
#include "basecraft/lockswait.h"
#include "basecraft/throb.h"
#include "basecraft/timeoutprocessor.h"

#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace timeoutprocessor_test {

using NTest::CLogCapture;
using NTest::CTempDir;

constexpr DWORD kPatience = 60000;

bool Wait(HANDLE handle) { return NPlat::WaitForSingleObject(handle, kPatience) == WAIT_OBJECT_0; }

// The order in which targets were interrupted. The targets share it: a test
// that ends early (skipped or failed) leaves its time-outs to fire later.
struct COrder {
    std::mutex lock;
    std::string names;
    std::string Get() {
        std::lock_guard guard(lock);
        return names;
    }
};

class CTarget : public IInterruptable {
public:
    CTarget(char name, std::shared_ptr<COrder> order, bool result = true)
        : m_name(name), m_order(std::move(order)), m_result(result) {}
    bool Interrupt() override {
        thread = NPlat::GetCurrentThreadId();
        if (m_order) {
            std::lock_guard guard(m_order->lock);
            m_order->names += m_name;
        }
        ++interrupts;
        interrupted.SetEvent();
        return m_result;
    }
    std::atomic<int> interrupts{0};
    std::atomic<DWORD> thread{0};
    CEvent interrupted{false, true};

private:
    char m_name;
    std::shared_ptr<COrder> m_order;
    bool m_result;
};

ref_ptr<CTarget> MakeTarget(char name, std::shared_ptr<COrder> order, bool result = true) {
    return ref_ptr<CTarget>(new CTarget(name, order, result));
}

// Holds the processor's thread inside its Interrupt() until released, so
// that what is armed meanwhile waits for the thread, however slow the
// machine: a test sees the queue as it was armed, not as the clock went on.
class CHolder : public IInterruptable {
public:
    // Until let go by LetGo(), or, with untilTerminated, until the
    // processor's thread is told to stop. (Not Release(): that name would
    // hide the reference count's own, which ref_ptr calls.)
    explicit CHolder(bool untilTerminated = false) : m_untilTerminated(untilTerminated) {}
    bool Interrupt() override {
        entered.SetEvent();
        for (int waited = 0; waited < static_cast<int>(kPatience); waited += 5) {
            if (m_untilTerminated ? VestralIsTerminateEventSignaled()
                                  : NPlat::WaitForSingleObject(m_released.m_hObject, 0) == WAIT_OBJECT_0)
                break;
            VestralSleep(5);
        }
        return true;
    }
    void LetGo() { m_released.SetEvent(); }
    CEvent entered{false, true};

private:
    bool m_untilTerminated;
    CEvent m_released{false, true};
};

// The processor's thread held, two time-outs armed one after the other, the
// later one to expire first: once the thread is free they fire in the
// order of their expiries (as the processor recorded them, which a stall
// between the two calls may turn), on the processor's one thread.
TEST(TimeoutProcessor, TimeOutsFireInTheOrderOfTheirExpiryOnTheProcessorsThread) {
    CGCmdProcTimeout* processor = CGCmdProcTimeout::Instance();
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(CGCmdProcTimeout::Instance(), processor);
    ref_ptr<CHolder> holder(new CHolder);
    processor->AddTimeout(holder.get(), 0);
    ASSERT_TRUE(Wait(holder->entered.m_hObject));
    auto order = std::make_shared<COrder>();
    auto slow = MakeTarget('S', order), fast = MakeTarget('F', order);
    const long slowId = processor->AddTimeout(slow.get(), 300);
    const long fastId = processor->AddTimeout(fast.get(), 100);
    EXPECT_GT(slowId, 0);
    EXPECT_GT(fastId, slowId);
    const std::unique_ptr<CGCmdState> slowState = processor->GetState(slowId), fastState = processor->GetState(fastId);
    holder->LetGo();
    ASSERT_TRUE(slowState && fastState) << "both wait while the thread is held";
    ASSERT_TRUE(Wait(slow->interrupted.m_hObject));
    ASSERT_TRUE(Wait(fast->interrupted.m_hObject));
    // Expiries as the processor keeps them; equal ones fire in the order armed.
    EXPECT_EQ(order->Get(), fastState->GetEstimate() < slowState->GetEstimate() ? "FS" : "SF");
    EXPECT_NE(fast->thread.load(), NPlat::GetCurrentThreadId());
    EXPECT_EQ(fast->thread.load(), slow->thread.load());
    EXPECT_FALSE(processor->CancelTimeout(fastId)) << "it has fired";
}

TEST(TimeoutProcessor, ADisarmedTimeOutNeverInterrupts) {
    CGCmdProcTimeout* processor = CGCmdProcTimeout::Instance();
    auto order = std::make_shared<COrder>();
    auto armed = MakeTarget('A', order), witness = MakeTarget('W', order);
    const long id = processor->AddTimeout(armed.get(), 5000);
    std::unique_ptr<CGCmdState> state = processor->GetState(id);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->GetName(), L"Timeout");
    EXPECT_EQ(state->GetTotal(), 1);
    EXPECT_TRUE(processor->CancelTimeout(id));
    EXPECT_FALSE(processor->CancelTimeout(id));
    EXPECT_FALSE(processor->GetState(id));
    // A later time-out fires; the disarmed one was never due before it.
    processor->AddTimeout(witness.get(), 0);
    ASSERT_TRUE(Wait(witness->interrupted.m_hObject));
    EXPECT_EQ(armed->interrupts.load(), 0);
    EXPECT_EQ(armed->GetRefCount(), 1) << "the processor let go of the target";
}

// The command reports what the target said, not success whatever happened.
TEST(TimeoutProcessor, TheInterruptionReportsWhatTheTargetSaid) {
    const COstrelTick expiry = COstrelTick::GetCurrent() + 250;
    for (bool result : {true, false}) {
        auto target = MakeTarget('X', nullptr, result);
        ref_ptr<CGCmdInterrupt> cmd(new CGCmdInterrupt(target.get(), expiry));
        EXPECT_EQ(cmd->GetExecuteAt(), expiry);
        EXPECT_EQ(cmd->GetState()->GetEstimate(), expiry);
        EXPECT_EQ(cmd->GetTarget(), target.get());
        cmd->Execute(nullptr);
        EXPECT_EQ(target->interrupts.load(), 1);
        EXPECT_EQ(cmd->GetState()->GetState(), CMD_FINISHED);
        EXPECT_EQ(cmd->GetState()->GetSuccess(), result);
    }
}

TEST(TimeoutProcessor, AfterPreExitNothingFiresUntilATimeOutIsArmedAgain) {
    CTempDir dir;
    CLogCapture log(dir / "log.txt");
    CGCmdProcTimeout* processor = CGCmdProcTimeout::Instance();
    auto order = std::make_shared<COrder>();
    auto early = MakeTarget('E', order), late = MakeTarget('L', order);
    // The thread is held until it is told to stop, so the early time-out,
    // armed meanwhile, cannot fire before the pre-exit message however late
    // that comes.
    ref_ptr<CHolder> holder(new CHolder(true));
    processor->AddTimeout(holder.get(), 0); // starts the thread
    ASSERT_TRUE(Wait(holder->entered.m_hObject));
    processor->AddTimeout(early.get(), 400);
    (new CGMsgPreExit)->Send();
    for (int waited = 0; log.Count({":10638] stopping thread: TO"}) == 0 && waited < static_cast<int>(kPatience);
         waited += 10)
        VestralSleep(10);
    EXPECT_GE(log.Count({":10638] stopping thread: TO"}), 1) << log.Text();

    // Well past its expiry with no thread: nothing fires.
    VestralSleep(700);
    EXPECT_EQ(early->interrupts.load(), 0);
    EXPECT_TRUE(processor->IsProcessing()) << "the time-out stays armed";

    // A new time-out starts a thread, which serves the overdue one first.
    processor->AddTimeout(late.get(), 0);
    ASSERT_TRUE(Wait(late->interrupted.m_hObject));
    ASSERT_TRUE(Wait(early->interrupted.m_hObject));
    EXPECT_EQ(order->Get(), "EL");
}

// The final cleanup stops every thread of the process, the processor's
// among them, behind the processor's back: the next time-out still fires,
// on a thread of its own, however often that happens.
TEST(TimeoutProcessor, ATimeOutArmedAfterTheFinalCleanupOfThreadsFires) {
    CGCmdProcTimeout* processor = CGCmdProcTimeout::Instance();
    for (char name : {'A', 'B', 'C'}) {
        SCOPED_TRACE(name);
        auto target = MakeTarget(name, nullptr);
        processor->AddTimeout(target.get(), 0);
        ASSERT_TRUE(Wait(target->interrupted.m_hObject));
        CGThrob::FinalThreadCleanup();
    }
    auto last = MakeTarget('L', nullptr);
    processor->AddTimeout(last.get(), 0);
    ASSERT_TRUE(Wait(last->interrupted.m_hObject));
}

} // namespace timeoutprocessor_test
