// The idle command processor under the application's idle passes: one
// command per pass in the order added, Clear drops the queue, a command
// that queues another leaves it to a later pass, and an empty queue lets
// idle time go back to the framework.
#include "paneforge/framework/idlecmdprocessor.h"

#include "basecraft/winappbase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class CTrailCmd : public CGCmd {
public:
    CTrailCmd(std::string* trail, std::string name, std::function<void()> also = {})
        : CGCmd(nullptr), m_trail(trail), m_name(std::move(name)), m_also(std::move(also)) {}

protected:
    bool DoExecute() override {
        *m_trail += m_name;
        if (m_also) m_also();
        return true;
    }

private:
    std::string* m_trail;
    std::string m_name;
    std::function<void()> m_also;
};

class IdleCmdProcessor : public testing::Test {
protected:
    void Add(const std::string& name, std::function<void()> also = {}) {
        m_processor.AddCommand(ref_ptr<CGCmd>(new CTrailCmd(&m_trail, name, std::move(also))));
    }

    CGWinAppBase m_app{L"Lumivue"};
    CIdleCmdProcessor m_processor{L"Idle", L"I"};
    std::string m_trail;
};

TEST_F(IdleCmdProcessor, EachPassRunsOneCommandInTheOrderAdded) {
    EXPECT_TRUE(m_processor.IsAttached()) << "a new processor waits for its first pass";
    Add("a");
    Add("b");
    Add("c");
    std::string after;
    for (int i = 0; i < 4; ++i) {
        m_app.OnIdle(i);
        after += m_trail + "|";
    }
    EXPECT_EQ(after, "a|ab|abc|abc|");
    EXPECT_FALSE(m_processor.IsAttached()) << "an empty queue costs the loop nothing";
    EXPECT_FALSE(CGMsgIdle::HasObservers());
}

TEST_F(IdleCmdProcessor, ClearDropsEveryQueuedCommandAndDetaches) {
    Add("a");
    Add("b");
    m_processor.Clear();
    EXPECT_FALSE(m_processor.IsAttached());
    EXPECT_FALSE(CGMsgIdle::HasObservers());
    m_app.OnIdle(0);
    m_app.OnIdle(1);
    EXPECT_EQ(m_trail, "");
    EXPECT_EQ(m_processor.GetCount(), 0);
}

TEST_F(IdleCmdProcessor, ACommandQueuedWhileAnotherRunsRunsAtALaterPass) {
    Add("a", [this] { Add("n"); });
    m_app.OnIdle(0);
    EXPECT_EQ(m_trail, "a") << "the new command waits for the next pass";
    EXPECT_TRUE(m_processor.IsAttached());
    m_app.OnIdle(1);
    EXPECT_EQ(m_trail, "an");
    m_app.OnIdle(2);
    EXPECT_FALSE(m_processor.IsAttached());
}

} // namespace
