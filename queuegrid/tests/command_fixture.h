// A RIS command for the worklist control's tests: it waits until it is
// cancelled (a minute at most), or fails at once with an error text.
#pragma once

#include "orderlink/listctrl/riscmd.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace NTest {

class CWaitCmd : public CRCmd {
public:
    // Properties bit 0 shows progress, bit 1 Cancel; an error makes the command fail with it.
    CWaitCmd(IRisListCtrl* ctrl, unsigned long properties, CString error = CString())
        : CRCmd(ctrl, std::make_unique<CRCmdState>(0, INFINITE_TICK, CString(L"Scanning the archive"), properties, 0)),
          m_error(std::move(error)) {}

    std::atomic<bool> m_running{false};
    std::atomic<bool> m_ended{false};

protected:
    bool DoExecute() override {
        m_running = true;
        bool ok = m_error.IsEmpty();
        if (!ok) {
            auto lock = LockState();
            GetState()->SetError(m_error);
        }
        for (int i = 0; ok && i < 30000 && !IsCanceled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_running = false;
        m_ended = true;
        return ok && !IsCanceled();
    }

private:
    CString m_error;
};

} // namespace NTest
