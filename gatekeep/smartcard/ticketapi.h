// CTicketApi: the binding of the national smart-card environment's ticket
// library (the Identity Agent's ticket interface), which reads the session
// token of the inserted card. The binding loads the library, checks its
// version and initialises it; every failure of that unloads it again and
// leaves an error that the next GetLastError answers once. Without the
// library loaded the binding describes its own errors. One binding serves
// the process; its calls may come from any thread.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <cstdint>
#include <mutex>

// The library's entry points (C calling convention, 32-bit arguments,
// 8-bit NUL-terminated texts in the caller's buffers).
extern "C" {
typedef std::uint32_t (*PFNTckGetDllVersion)();
typedef std::uint32_t (*PFNTckInitialize)(std::uint32_t interfaceVersion);
typedef std::uint32_t (*PFNTckGetLastError)(std::uint32_t instance);
typedef std::uint32_t (*PFNTckGetTicketBuf)(std::uint32_t instance, char* buffer, std::uint32_t size,
                                            std::uint32_t* length);
typedef std::uint32_t (*PFNTckGetErrorDescription)(std::uint32_t instance, std::uint32_t code, char* buffer,
                                                   std::uint32_t size, std::uint32_t* length);
}

class CTicketApi {
public:
    // The interface version the binding asks for.
    static constexpr std::uint32_t kInterfaceVersion = 0x02010001;
    // The major version (bits 24 to 31 of "GetDllVersion") it works with.
    static constexpr std::uint32_t kMajorVersion = 2;
    static constexpr std::uint32_t kNotInitialized = 0x80100002;
    static constexpr std::uint32_t kBufferTooSmall = 0x80100004;
    // A ticket read: no token can be read from the card.
    static constexpr std::uint32_t kNoToken = 0x80400005;
    static constexpr std::uint32_t kVersionConflict = 0x80800001;
    static constexpr std::uint32_t kNotInstalled = 0x80800002;
    static constexpr std::uint32_t kNoServer = 0x80800003;
    // Plus the system's error code: the library could not be loaded.
    static constexpr std::uint32_t kLoadFailed = 0x81000000;
    // The buffers the callers give.
    static constexpr std::uint32_t kTicketSize = 4096;
    static constexpr std::uint32_t kDescriptionSize = 256;

    // The process's binding.
    static CTicketApi& Process();

    CTicketApi() = default;
    // Unloads the library.
    ~CTicketApi();
    CTicketApi(const CTicketApi&) = delete;
    CTicketApi& operator=(const CTicketApi&) = delete;

    // Loads the library at the absolute path (when it is not loaded yet)
    // and initialises it: the instance value, 0 on failure.
    std::uint32_t Initialize(const CString& path);
    bool IsLoaded() const;

    // The library's functions; kNotInitialized without the library,
    // kNotInstalled when it lacks the function.
    std::uint32_t GetLastError(std::uint32_t instance);
    std::uint32_t GetTicketBuf(std::uint32_t instance, char* buffer, std::uint32_t size, std::uint32_t* length);
    std::uint32_t GetTicketBufNoAuth(std::uint32_t instance, char* buffer, std::uint32_t size, std::uint32_t* length);
    // Without the library: the binding's own text of the code (none for
    // codes it does not know), kBufferTooSmall when the buffer cannot hold
    // it with its NUL; length is the bytes needed with the NUL in any case.
    std::uint32_t GetErrorDescription(std::uint32_t instance, std::uint32_t code, char* buffer, std::uint32_t size,
                                      std::uint32_t* length);

private:
    friend struct CSpineAccessControllerTestAccess;

    // Unloads the library and keeps the error for the next GetLastError; 0.
    std::uint32_t Failed(std::uint32_t error);
    void Unload();
    void* Function(const char* name);
    std::uint32_t ReadTicket(const char* name, std::uint32_t instance, char* buffer, std::uint32_t size,
                             std::uint32_t* length);

    mutable std::mutex m_lock;
    HINSTANCE m_module = nullptr;
    std::uint32_t m_pendingError = 0;
};
