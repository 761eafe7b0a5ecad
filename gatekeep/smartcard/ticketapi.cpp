#include "gatekeep/smartcard/ticketapi.h"

#include "basecraft/fileutils.h"
#include "platform/lasterror.h"
#include "platform/module.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// The binding's own texts of its errors.
std::string Description(std::uint32_t code) {
    if ((code & CTicketApi::kLoadFailed) == CTicketApi::kLoadFailed)
        return NPlat::SystemErrorText(code & ~CTicketApi::kLoadFailed).ToUtf8();
    switch (code) {
    case CTicketApi::kNotInitialized: return "[TCK_API_ERR_NOT_INITIALIZED] TicketApiDll.dll not initialized.";
    case CTicketApi::kVersionConflict:
        return "[TCK_API_ERR_VERSION_CONFLICT] Interface version conflict with TicketApiDll.dll.";
    case CTicketApi::kNotInstalled: return "[TCK_API_ERR_NOT_INSTALLED] TicketApiDll.dll is not correctly installed.";
    case CTicketApi::kNoServer:
        return "[TCK_API_ERR_NO_SERVERFOUND] The TicketAPIDll.dll was not able to connect the GAC engine.";
    default: return std::string();
    }
}

} // namespace

CTicketApi& CTicketApi::Process() {
    // Never destroyed: the library stays loaded for the life of the process.
    static CTicketApi* binding = new CTicketApi;
    return *binding;
}

CTicketApi::~CTicketApi() { Unload(); }

bool CTicketApi::IsLoaded() const {
    std::lock_guard lock(m_lock);
    return m_module != nullptr;
}

void CTicketApi::Unload() {
    if (m_module) NPlat::FreeLibrary(m_module);
    m_module = nullptr;
}

std::uint32_t CTicketApi::Failed(std::uint32_t error) {
    Unload();
    m_pendingError = error;
    return 0;
}

void* CTicketApi::Function(const char* name) { return NPlat::GetProcAddress(m_module, name); }

std::uint32_t CTicketApi::Initialize(const CString& path) {
    std::lock_guard lock(m_lock);
    if (!m_module) {
        // Loading runs the library's code: only an absolute path to a file
        // that nobody but its owner (root or this user) can change.
        if (path.IsEmpty()) return Failed(kLoadFailed + ENOENT);
        if (path[0] != L'/') return Failed(kLoadFailed + EINVAL);
        if (!NGFileUtils::IsFile(path)) return Failed(kLoadFailed + ENOENT);
        if (!NPlat::IsSafeToLoad(path)) return Failed(kLoadFailed + EACCES);
        DWORD error = 0;
        m_module = NPlat::LoadLibrary(path, &error);
        if (!m_module) return Failed(kLoadFailed + (error & 0xFFFFFF));
    }
    const auto version = reinterpret_cast<PFNTckGetDllVersion>(Function("GetDllVersion"));
    if (!version) return Failed(kNotInstalled);
    if (version() >> 24 != kMajorVersion) return Failed(kVersionConflict);
    const auto initialize = reinterpret_cast<PFNTckInitialize>(Function("Initialize"));
    if (!initialize) return Failed(kNotInstalled);
    const std::uint32_t instance = initialize(kInterfaceVersion);
    if (instance != 0) {
        // An error of an earlier attempt is no longer news.
        m_pendingError = 0;
        return instance;
    }
    const auto lastError = reinterpret_cast<PFNTckGetLastError>(Function("getLastError"));
    return Failed(lastError ? lastError(0) : kNotInstalled);
}

std::uint32_t CTicketApi::GetLastError(std::uint32_t instance) {
    PFNTckGetLastError lastError = nullptr;
    {
        std::lock_guard lock(m_lock);
        if (m_pendingError != 0) {
            const std::uint32_t pending = m_pendingError;
            m_pendingError = 0;
            return pending;
        }
        if (!m_module) return kNotInitialized;
        lastError = reinterpret_cast<PFNTckGetLastError>(Function("getLastError"));
    }
    return lastError ? lastError(instance) : kNotInstalled;
}

std::uint32_t CTicketApi::ReadTicket(const char* name, std::uint32_t instance, char* buffer, std::uint32_t size,
                                     std::uint32_t* length) {
    PFNTckGetTicketBuf read = nullptr;
    {
        std::lock_guard lock(m_lock);
        if (!m_module) return kNotInitialized;
        read = reinterpret_cast<PFNTckGetTicketBuf>(Function(name));
    }
    // The library stays loaded once initialised: it is called without the lock,
    // so that a read that waits for the user does not hold up another thread's.
    return read ? read(instance, buffer, size, length) : kNotInstalled;
}

std::uint32_t CTicketApi::GetTicketBuf(std::uint32_t instance, char* buffer, std::uint32_t size,
                                       std::uint32_t* length) {
    return ReadTicket("getTicketBuf", instance, buffer, size, length);
}

std::uint32_t CTicketApi::GetTicketBufNoAuth(std::uint32_t instance, char* buffer, std::uint32_t size,
                                             std::uint32_t* length) {
    return ReadTicket("getTicketBufNoAuth", instance, buffer, size, length);
}

std::uint32_t CTicketApi::GetErrorDescription(std::uint32_t instance, std::uint32_t code, char* buffer,
                                              std::uint32_t size, std::uint32_t* length) {
    PFNTckGetErrorDescription describe = nullptr;
    {
        std::lock_guard lock(m_lock);
        if (m_module) {
            describe = reinterpret_cast<PFNTckGetErrorDescription>(Function("getErrorDescription"));
            if (!describe) return kNotInstalled;
        }
    }
    if (describe) return describe(instance, code, buffer, size, length);
    const std::string text = Description(code);
    const auto needed = static_cast<std::uint32_t>(text.size() + 1);
    if (length) *length = needed;
    if (!buffer || size < needed) return kBufferTooSmall;
    std::memcpy(buffer, text.c_str(), needed);
    return 0;
}
