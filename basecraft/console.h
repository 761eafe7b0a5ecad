// CGConsole: the process's one text console, which the log stream writes to
// when its console output is on and the DICOM dumps print to. On Linux the
// console is the terminal behind the standard streams: a process started
// from a terminal (or with its standard error stream open) has one already;
// one that has none gets its controlling terminal. Console control events
// (Ctrl+C, Ctrl+\, hang-up, shutdown) arrive as signals and reach the
// control handler on a thread of their own.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <atomic>
#include <cstddef>

class CGConsole {
public:
    class ICtrlHandler {
    public:
        virtual ~ICtrlHandler() = default;
        // True when the event was handled; false lets the default handling end the process.
        virtual bool OnCtrlEvent(DWORD ctrlType) = 0;
    };

    static constexpr DWORD CTRL_C_EVENT = 0;
    static constexpr DWORD CTRL_BREAK_EVENT = 1;
    static constexpr DWORD CTRL_CLOSE_EVENT = 2;
    static constexpr DWORD CTRL_LOGOFF_EVENT = 5;
    static constexpr DWORD CTRL_SHUTDOWN_EVENT = 6;

    static CGConsole* Instance();

    bool AllocConsole();
    bool FreeConsole();
    bool SetConsoleTitleW(const CString& title);
    void SetCtrlHandler(ICtrlHandler* handler);
    ICtrlHandler* GetCtrlHandler() const { return m_pCtrlHandler.load(); }

    // Writes UTF-8 text to the console's output (the standard error stream);
    // false with the OS error as last error when that fails.
    bool Write(const char* utf8, std::size_t length);

    ~CGConsole();
    CGConsole(const CGConsole&) = delete;
    CGConsole& operator=(const CGConsole&) = delete;

private:
    CGConsole();
    static bool ControlRoutine(DWORD ctrlType);

    bool m_bAllocated;
    bool m_bEnabled;
    // Read by the control routine on its own thread.
    std::atomic<ICtrlHandler*> m_pCtrlHandler;
    // The standard descriptors (0, 1, 2, as bits) that this object connected
    // to the terminal it opened, and those it released again.
    unsigned m_connected = 0;
    unsigned m_released = 0;
};
