// Test support: the automation module of the main program as a module sees
// it. The application double keeps the automation flags; its Application
// event dispatcher records every event with the flags as they stood when it
// was fired, and answers UserClickedExit as the test tells it.
#pragma once

#include "common/services/moduleprotocol.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace NTest {

class CComAppDouble;

class CAppEventsDouble : public ILVComApplicationEventDispatcher {
public:
    explicit CAppEventsDouble(CComAppDouble* app) : m_app(app) {}
    virtual ~CAppEventsDouble() = default;

    enum class EExitAnswer { NotReceived, Received, Throws };
    EExitAnswer exitAnswer = EExitAnswer::NotReceived;
    // "UserEnteredModule 2", "UserClickedExit signal=0 locked=1", ...
    std::vector<std::string> calls;
    // The calls of leaving a desktop: the window events that its frames'
    // sizing and activation fire on their own left out.
    std::vector<std::string> LeavingCalls() const {
        std::vector<std::string> leaving;
        for (const std::string& call : calls)
            if (call.rfind("WindowStateChanged", 0) != 0 && call != "ToTop" && call != "ToBack")
                leaving.push_back(call);
        return leaving;
    }

    void UserEnteredModule(int moduleOrigin) override {
        calls.push_back("UserEnteredModule " + std::to_string(moduleOrigin));
    }
    void ToTop() override { calls.push_back("ToTop"); }
    void ToBack() override { calls.push_back("ToBack"); }
    void WindowStateChanged(int state) override { calls.push_back("WindowStateChanged " + std::to_string(state)); }
    bool UserClickedExit() override;
    void ComEnteredModule(int moduleOrigin) override {
        calls.push_back("ComEnteredModule " + std::to_string(moduleOrigin));
    }

private:
    CComAppDouble* m_app;
};

class CComAppDouble : public ICOMApp {
public:
    CComAppDouble() : events(this) {}
    virtual ~CComAppDouble() = default;

    int GetLockCount() override { return lockCount; }
    int Unlock() override { return lockCount > 0 ? --lockCount : 0; }
    void SetUIThreadId(unsigned threadId) override { uiThread = threadId; }
    void SetServerMode(bool mode) override { serverMode = mode; }
    bool GetServerMode() override { return serverMode; }
    void SetSignalExit(bool signal) override {
        if (!flagsLocked) signalExit = signal;
    }
    bool GetSignalExit() override { return signalExit; }
    int CountEvent(bool enter) override { return depth += enter ? 1 : -1; }
    bool IsInEvent() override { return depth > 0; }
    void SetEventDispatcher(ILVComApplicationEventDispatcher* dispatcher) override {
        m_dispatcher = dispatcher;
        m_withDispatcher = dispatcher != nullptr;
    }
    // The recording dispatcher unless the test took it away.
    ILVComApplicationEventDispatcher* GetEventDispatcher() override {
        return m_withDispatcher ? (m_dispatcher ? m_dispatcher : &events) : nullptr;
    }
    void SetFlagsLocked(bool locked) override { flagsLocked = locked; }

    int lockCount = 1;
    bool serverMode = false;
    bool signalExit = false;
    bool flagsLocked = false;
    unsigned uiThread = 0;
    int depth = 0;
    CAppEventsDouble events;

private:
    ILVComApplicationEventDispatcher* m_dispatcher = nullptr;
    bool m_withDispatcher = true;
};

inline bool CAppEventsDouble::UserClickedExit() {
    calls.push_back(std::string("UserClickedExit signal=") + (m_app->signalExit ? "1" : "0") +
                    " locked=" + (m_app->flagsLocked ? "1" : "0"));
    if (exitAnswer == EExitAnswer::Throws) throw std::runtime_error("client gone");
    return exitAnswer == EExitAnswer::Received;
}

} // namespace NTest
