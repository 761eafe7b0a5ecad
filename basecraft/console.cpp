#include "basecraft/console.h"

#include "basecraft/eventlog.h"
#include "platform/fileread.h"
#include "platform/lasterror.h"
#include "platform/signals.h"
#include "platform/stdstreams.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>

static_assert(CGConsole::CTRL_C_EVENT == NPlat::CTRL_C_EVENT &&
              CGConsole::CTRL_BREAK_EVENT == NPlat::CTRL_BREAK_EVENT &&
              CGConsole::CTRL_CLOSE_EVENT == NPlat::CTRL_CLOSE_EVENT &&
              CGConsole::CTRL_LOGOFF_EVENT == NPlat::CTRL_LOGOFF_EVENT &&
              CGConsole::CTRL_SHUTDOWN_EVENT == NPlat::CTRL_SHUTDOWN_EVENT);

namespace {

std::unique_ptr<CGConsole> s_qtype;
std::mutex s_sect;
// The object Instance hands out; tested before and again after taking s_sect.
std::atomic<CGConsole*> s_instance{nullptr};
// Set when s_qtype is gone (the library unloads): a console asked for after
// that is kept only here, until the process ends.
bool s_unloaded = false;

unsigned Bit(int fd) { return 1u << fd; }

} // namespace

CGConsole* CGConsole::Instance() {
    if (CGConsole* p = s_instance.load(std::memory_order_acquire)) return p;
    std::lock_guard lock(s_sect);
    if (CGConsole* p = s_instance.load(std::memory_order_acquire)) return p;
    auto* console = new CGConsole;
    if (!s_unloaded) s_qtype.reset(console);
    s_instance.store(console, std::memory_order_release);
    return console;
}

CGConsole::CGConsole() : m_bAllocated(false), m_bEnabled(true), m_pCtrlHandler(nullptr) { AllocConsole(); }

CGConsole::~CGConsole() {
    SetCtrlHandler(nullptr);
    FreeConsole();
    if (s_instance.load() == this) {
        s_instance.store(nullptr);
        s_unloaded = true;
    }
}

bool CGConsole::AllocConsole() {
    if (!m_bEnabled) return false;
    if (m_bAllocated) return true;
    // A process whose standard error stream is open already has its
    // console (from its parent): nothing is changed then.
    if (m_released == 0 && NPlat::IsDescriptorOpen(NPlat::kStdError)) {
        m_bAllocated = true;
        return true;
    }
    const int tty = NPlat::OpenTerminalAboveStd();
    if (tty < 0) {
        m_bEnabled = false;
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd = NPlat::kStdInput; fd <= NPlat::kStdError; ++fd) {
        if (NPlat::IsDescriptorOpen(fd) && !(m_released & Bit(fd))) continue;
        if (NPlat::ReplaceDescriptor(tty, fd)) m_connected |= Bit(fd);
    }
    NPlat::CloseDescriptor(tty);
    m_released = 0;
    std::clearerr(stdin);
    std::clearerr(stdout);
    std::clearerr(stderr);
    m_bAllocated = true;
    return true;
}

bool CGConsole::FreeConsole() {
    if (!m_bAllocated) return true;
    if (m_connected) {
        // The descriptors stay taken (by the null device), so that no file
        // opened later becomes the standard output by chance.
        const int null = NPlat::OpenNullDevice();
        if (null < 0) return false;
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd = NPlat::kStdInput; fd <= NPlat::kStdError; ++fd)
            if (m_connected & Bit(fd)) NPlat::ReplaceDescriptor(null, fd);
        NPlat::CloseDescriptor(null);
        m_released = m_connected;
        m_connected = 0;
    }
    // A console that came from the parent stays with the process: it is the
    // parent's, and the streams must not lose it.
    m_bAllocated = false;
    return true;
}

bool CGConsole::SetConsoleTitleW(const CString& title) {
    if (!NPlat::IsStdErrorTerminal()) {
        NPlat::SetLastError(ENOTTY);
        return false;
    }
    // The terminal's window title; control characters would end the sequence.
    std::string text = "\033]0;";
    for (char c : title.ToUtf8())
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) text += c;
    text += '\a';
    return Write(text.data(), text.size());
}

bool CGConsole::Write(const char* utf8, std::size_t length) { return NPlat::WriteStdError(utf8, length); }

void CGConsole::SetCtrlHandler(ICtrlHandler* handler) {
    if (handler == m_pCtrlHandler.load()) return;
    if (m_pCtrlHandler.load()) NPlat::SetControlRoutine(nullptr);
    m_pCtrlHandler.store(handler);
    if (handler) NPlat::SetControlRoutine(&CGConsole::ControlRoutine);
}

bool CGConsole::ControlRoutine(DWORD ctrlType) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Information)) {
        int id = 10538;
        const wchar_t* text = L"Event: Unknown";
        switch (ctrlType) {
        case CTRL_C_EVENT:
            id = 10533;
            text = L"Event: ^C";
            break;
        case CTRL_BREAK_EVENT:
            id = 10534;
            text = L"Event: Break";
            break;
        case CTRL_CLOSE_EVENT:
            id = 10536;
            text = L"Event: Close";
            break;
        case CTRL_LOGOFF_EVENT:
            id = 10537;
            text = L"Event: Logoff";
            break;
        case CTRL_SHUTDOWN_EVENT:
            id = 10535;
            text = L"Event: Shutdown";
            break;
        default: break;
        }
        NGEventLog::Log(NGEventLog::Information, id, NGEventLog::CMessage(text));
    }
    CGConsole* console = s_instance.load(std::memory_order_acquire);
    ICtrlHandler* handler = console ? console->m_pCtrlHandler.load() : nullptr;
    return handler ? handler->OnCtrlEvent(ctrlType) : false;
}
