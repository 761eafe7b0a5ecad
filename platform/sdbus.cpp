/*
 * Answers Windows-style service calls with systemd's units, over one system bus connection that
 * must first be opened by Connect. A service name becomes a unit name, LoadUnit turns that into an
 * object path, and properties read from that path are translated into Windows states and start
 * types. Starting and stopping send a job request to the manager object instead. The bus calls
 * share the connection under one lock, and failures return false with the errno value as the last
 * error.
 */
#include "platform/sdbus.h"

#include "platform/lasterror.h"

#include <systemd/sd-bus.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace NPlat {
namespace {

const char kDest[] = "org.freedesktop.systemd1";
const char kPath[] = "/org/freedesktop/systemd1";
const char kManager[] = "org.freedesktop.systemd1.Manager";
const char kUnit[] = "org.freedesktop.systemd1.Unit";
const char kService[] = "org.freedesktop.systemd1.Service";

// A name without a dot gets the suffix, so "ssh" becomes "ssh.service", while "multi-user.target"
// passes unchanged. EnumServices shortens names by the matching rule, so what it lists can be
// passed back in.
std::string Unit(const CString& name) {
    std::string unit = name.ToUtf8();
    if (unit.find('.') == std::string::npos) unit += ".service";
    return unit;
}

// Takes the negative errno that sd-bus calls return and stores it as a positive number: -ENOENT is
// set as 2. The constant false lets callers fail in one return statement.
bool Fail(int negativeErrno) {
    SetLastError(static_cast<DWORD>(-negativeErrno));
    return false;
}

DWORD StateOf(const std::string& active) {
    if (active == "active" || active == "reloading") return SERVICE_RUNNING;
    if (active == "activating") return SERVICE_START_PENDING;
    if (active == "deactivating") return SERVICE_STOP_PENDING;
    // Takes in "inactive" and "failed" as well as any state not named above.
    return SERVICE_STOPPED;
}

// The units of systemd over the system bus.
class CSystemdManager : public IServiceManager {
public:
    ~CSystemdManager() override {
        if (m_bus) sd_bus_unref(m_bus);
    }

    bool Connect() override {
        std::lock_guard lock(m_lock);
        if (m_bus) return true;
        // This directory exists only where systemd is the running init, so other systems are
        // refused before a bus is tried.
        if (::access("/run/systemd/system", F_OK) != 0) return Fail(-ENOTSUP);
        const int r = sd_bus_open_system(&m_bus);
        if (r < 0) {
            // Keeps the pointer null after a failure, so a later Connect tries again and the
            // destructor has nothing to release.
            m_bus = nullptr;
            return Fail(r);
        }
        return true;
    }

    bool OpenService(const CString& name) override {
        std::string path;
        if (!UnitPath(name, &path)) return false;
        std::string load;
        if (!GetString(path, kUnit, "LoadState", &load)) return false;
        // LoadUnit also yields an object for a name that has no unit file, with a LoadState such
        // as "not-found". A path alone therefore does not prove that the service exists.
        return load == "loaded" ? true : Fail(-ENOENT);
    }

    bool QueryConfig(const CString& name, CString* displayName, DWORD* startType) override {
        std::string path, description, fileState;
        if (!UnitPath(name, &path) || !GetString(path, kUnit, "Description", &description)) return false;
        // The result is not checked: without a readable state fileState stays empty and the start
        // type becomes SERVICE_DEMAND_START, as it does for "static".
        GetString(path, kUnit, "UnitFileState", &fileState);
        *displayName = CString::FromUtf8(description);
        *startType = fileState == "enabled"                             ? SERVICE_AUTO_START
                     : fileState == "disabled" || fileState == "masked" ? SERVICE_DISABLED
                                                                        : SERVICE_DEMAND_START;
        return true;
    }

    bool QueryStatus(const CString& name, SERVICE_STATUS_PROCESS* status) override {
        std::string path, active;
        if (!UnitPath(name, &path) || !GetString(path, kUnit, "ActiveState", &active)) return false;
        *status = SERVICE_STATUS_PROCESS{};
        status->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        status->dwCurrentState = StateOf(active);
        status->dwControlsAccepted = 1;
        std::uint32_t pid = 0;
        std::int32_t code = 0;
        // Units of other kinds, such as targets, lack the service interface. These two reads may
        // fail, and the process id and exit code then stay 0.
        GetUInt(path, kService, "MainPID", &pid);
        GetInt(path, kService, "ExecMainStatus", &code);
        status->dwProcessId = pid;
        status->dwWin32ExitCode = static_cast<DWORD>(code);
        return true;
    }

    bool StartService(const CString& name) override { return UnitJob("StartUnit", name); }

    bool StopService(const CString& name, bool* notActive) override {
        SERVICE_STATUS_PROCESS status{};
        *notActive = QueryStatus(name, &status) && status.dwCurrentState == SERVICE_STOPPED;
        if (*notActive) return Fail(-EALREADY);
        return UnitJob("StopUnit", name);
    }

    bool EnumDependents(const CString& name, DWORD states, std::vector<CServiceEntry>* entries) override {
        entries->clear();
        std::string path;
        if (!UnitPath(name, &path)) return false;
        for (const char* property : {"RequiredBy", "WantedBy"}) {
            char** names = nullptr;
            // Held for one round of this loop only. QueryStatus and QueryConfig below take the
            // same non-recursive mutex and would deadlock if it were still held.
            std::lock_guard lock(m_lock);
            sd_bus_error error = SD_BUS_ERROR_NULL;
            const int r = sd_bus_get_property_strv(m_bus, kDest, path.c_str(), kUnit, property, &error, &names);
            sd_bus_error_free(&error);
            if (r < 0) return Fail(r);
            // The array and each string in it belong to the caller, so both are freed here once
            // the names are copied.
            for (char** n = names; n && *n; ++n) {
                CServiceEntry entry;
                entry.name = CString::FromUtf8(*n);
                entries->push_back(entry);
                free(*n);
            }
            free(names);
        }
        std::vector<CServiceEntry> kept;
        for (CServiceEntry& entry : *entries) {
            SERVICE_STATUS_PROCESS status{};
            DWORD startType = 0;
            // A dependent whose state cannot be read is left out of the result, and the
            // enumeration goes on.
            if (!QueryStatus(entry.name, &status)) continue;
            QueryConfig(entry.name, &entry.displayName, &startType);
            // Units that are starting or stopping count as active, since only SERVICE_STOPPED is
            // inactive.
            const bool active = status.dwCurrentState != SERVICE_STOPPED;
            if (!((active && (states & SERVICE_ACTIVE)) || (!active && (states & SERVICE_INACTIVE)))) continue;
            entry.status = SERVICE_STATUS{status.dwServiceType,
                                          status.dwCurrentState,
                                          status.dwControlsAccepted,
                                          status.dwWin32ExitCode,
                                          0,
                                          0,
                                          0};
            kept.push_back(entry);
        }
        *entries = std::move(kept);
        return true;
    }

    // A unit file belongs to its package: the bus cannot delete it.
    bool DeleteService(const CString&) override { return Fail(-EOPNOTSUPP); }

    // The service units that systemd has loaded, in every state it has them in.
    bool EnumServices(DWORD states, std::vector<CServiceEntry>* entries) override {
        std::lock_guard lock(m_lock);
        if (!m_bus) return Fail(-ENOTCONN);
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int r = sd_bus_call_method(m_bus, kDest, kPath, kManager, "ListUnits", &error, &reply, "");
        sd_bus_error_free(&error);
        if (r >= 0) r = sd_bus_message_enter_container(reply, 'a', "(ssssssouso)");
        // The read gives a positive result for each unit, 0 at the end of the array and a negative
        // errno on failure, so r also decides the return value after the loop.
        while (r > 0) {
            const char *unit = nullptr, *description = nullptr, *load = nullptr, *active = nullptr, *sub = nullptr,
                       *following = nullptr, *path = nullptr, *jobType = nullptr, *jobPath = nullptr;
            std::uint32_t jobId = 0;
            r = sd_bus_message_read(reply, "(ssssssouso)", &unit, &description, &load, &active, &sub, &following, &path,
                                    &jobId, &jobType, &jobPath);
            if (r <= 0) break;
            std::string name = unit;
            const std::string suffix = ".service";
            // The length test keeps the subtraction from wrapping and drops a bare ".service",
            // which would leave an empty name.
            if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            // "x" stands for "x.service" where the name has no dot of its own.
            const std::string stem = name.substr(0, name.size() - suffix.size());
            if (stem.find('.') == std::string::npos) name = stem;
            const DWORD state = StateOf(active);
            const bool running = state != SERVICE_STOPPED;
            if (!((running && (states & SERVICE_ACTIVE)) || (!running && (states & SERVICE_INACTIVE)))) continue;
            CServiceEntry entry;
            // The strings read from the message live inside reply, so they are copied before it is
            // released.
            entry.name = CString::FromUtf8(name);
            entry.displayName = CString::FromUtf8(description ? description : "");
            entry.status = SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, state, 1, 0, 0, 0, 0};
            entries->push_back(entry);
        }
        sd_bus_message_unref(reply);
        return r < 0 ? Fail(r) : true;
    }

    int WaitForProcess(DWORD processId, DWORD milliseconds) override {
        // A process descriptor becomes readable when its process exits, also for a process that is
        // not our child. If none can be opened, for example because the process is already gone,
        // the result is -1; otherwise 1 means exited and 0 that the wait ended without it.
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0));
        if (fd < 0) return -1;
        pollfd p{fd, POLLIN, 0};
        int r;
        // A wait of 0xFFFFFFFF milliseconds turns into -1 here, which poll takes as no time limit.
        do r = ::poll(&p, 1, static_cast<int>(milliseconds));
        while (r < 0 && errno == EINTR);
        ::close(fd);
        return r > 0 ? 1 : 0;
    }

    void Sleep(DWORD milliseconds) override { ::usleep(static_cast<useconds_t>(milliseconds) * 1000u); }

private:
    // Callers get their object path here before reading properties. The check for a connection
    // therefore covers GetString, GetUInt and GetInt too, which do not repeat it.
    bool UnitPath(const CString& name, std::string* path) {
        std::lock_guard lock(m_lock);
        if (!m_bus) return Fail(-ENOTCONN);
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        // LoadUnit reads the unit in if systemd does not have it loaded, where GetUnit would fail
        // for it.
        int r = sd_bus_call_method(m_bus, kDest, kPath, kManager, "LoadUnit", &error, &reply, "s", Unit(name).c_str());
        const char* text = nullptr;
        if (r >= 0) r = sd_bus_message_read(reply, "o", &text);
        // The text points into reply and must be copied before the unref below.
        if (r >= 0) *path = text;
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return r < 0 ? Fail(r) : true;
    }
    bool GetString(const std::string& path, const char* iface, const char* property, std::string* value) {
        std::lock_guard lock(m_lock);
        sd_bus_error error = SD_BUS_ERROR_NULL;
        char* text = nullptr;
        const int r = sd_bus_get_property_string(m_bus, kDest, path.c_str(), iface, property, &error, &text);
        sd_bus_error_free(&error);
        if (r < 0) return Fail(r);
        *value = text ? text : "";
        free(text);
        return true;
    }
    bool GetUInt(const std::string& path, const char* iface, const char* property, std::uint32_t* value) {
        std::lock_guard lock(m_lock);
        sd_bus_error error = SD_BUS_ERROR_NULL;
        // The type letter must match both the property's bus type and the variable behind value:
        // 'u' is an unsigned 32-bit number, 'i' in GetInt a signed one.
        const int r = sd_bus_get_property_trivial(m_bus, kDest, path.c_str(), iface, property, &error, 'u', value);
        sd_bus_error_free(&error);
        return r < 0 ? Fail(r) : true;
    }
    bool GetInt(const std::string& path, const char* iface, const char* property, std::int32_t* value) {
        std::lock_guard lock(m_lock);
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int r = sd_bus_get_property_trivial(m_bus, kDest, path.c_str(), iface, property, &error, 'i', value);
        sd_bus_error_free(&error);
        return r < 0 ? Fail(r) : true;
    }
    bool UnitJob(const char* method, const CString& name) {
        std::lock_guard lock(m_lock);
        if (!m_bus) return Fail(-ENOTCONN);
        sd_bus_error error = SD_BUS_ERROR_NULL;
        // Success means that systemd has queued the job, not that the unit has reached its new
        // state; QueryStatus shows the progress. With "replace", the new job takes the place of a
        // conflicting one still in the queue.
        const int r = sd_bus_call_method(m_bus, kDest, kPath, kManager, method, &error, nullptr, "ss",
                                         Unit(name).c_str(), "replace");
        sd_bus_error_free(&error);
        return r < 0 ? Fail(r) : true;
    }

    // Guards m_bus, as a bus connection must not be used by two threads at once. A method that
    // holds it must not call another that locks.
    std::mutex m_lock;
    sd_bus* m_bus = nullptr;
};

} // namespace

} // namespace NPlat

// The entry point of the services module (libLvPlatformSdBus.so), which the
// platform library loads when services are first managed (services.cpp).
extern "C" __attribute__((visibility("default"))) NPlat::IServiceManager* LvSystemdServiceManager() {
    // Built on the first call and owned by this module, so the caller must not delete it. It is
    // handed out unconnected.
    static NPlat::CSystemdManager s_systemd;
    return &s_systemd;
}
