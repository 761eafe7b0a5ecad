// CVCineCmd: the timed command that drives a running cine. It cycles
// through the process's "Cine" command queue, and at each turn asks the
// viewport window, on the window's own thread, to show the next frame.
#pragma once

#include "basecraft/cmdprocessor/cmd.h"
#include "basecraft/locks.h"
#include "basecraft/ostreltick.h"
#include "platform/ui/uitypes.h"

class CCmdQueue;
class CWnd;

// The frame message a cine sends its viewport window: WPARAM and LPARAM 0;
// the handler answers non-zero when it showed a frame, 0 when it could not.
constexpr UINT WM_CINE_DISPLAY_NEXT_FRAME = 27072;

class CVCineCmd : public CGCmd, public CGLockableObject {
public:
    CVCineCmd();

    // Queues the command to send frame messages to the window every interval
    // milliseconds. Ignored while running, and by a command once stopped:
    // a cine that resumes makes a new command.
    void Start(CWnd* window, double interval);
    // No more frames; the command leaves the queue and never comes back.
    void Stop();
    bool IsRunning() const;
    // One turn: the frame message to the window, and the time of the next.
    void Run();

    // The process's cine queue, made on first use and ended by the terminate manager.
    static CCmdQueue* GetQueue();

protected:
    ~CVCineCmd() override = default;
    void SubmitCommand();
    bool DoExecute() override;
    void OnRemove() override;

private:
    HWND m_hWnd = nullptr;
    bool m_bRunning = false;
    bool m_bStopped = false;
    COstrelTick m_nextTime;
    double m_interval = 0;
};
