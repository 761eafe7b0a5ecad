// The audit trail: one log stream per process, configured once.
#include "basecraft/gkey.h"
#include "basecraft/logstream.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/lists/rishandlers.h"

#include <atomic>
#include <mutex>

namespace NRisHandlers {
namespace {

constexpr NDcm::CTag kAuditStatus{0x3109, 0x1002};
constexpr NDcm::CTag kAuditUser{0x3109, 0x1012};
constexpr NDcm::CTag kAuditComputer{0x3109, 0x1042};
constexpr NDcm::CTag kAuditAction{0x3109, 0x1028};

std::atomic<CGLogStream*> g_auditTrail{nullptr};

CGLogStream* CreateAuditTrail() {
    auto* stream = new CGLogStream();
    CGKey key;
    if (!key.OpenVestral(L"AuditTrail", false, false)) {
        NGEventLog::LogIf(NGEventLog::Information, 12738,
                          [] { return NGEventLog::CMessage(L"Audit trail logging: OFF"); });
        return stream;
    }
    // Every process of the workstation writes the same file.
    stream->EnableSharing(true);
    bool enabled = false;
    key.GetTagBool(&enabled, L"Enable");
    NGEventLog::LogIf(NGEventLog::Information, 12739,
                      [&] { return NGEventLog::CMessage(L"Audit trail logging: %1") << (enabled ? L"ON" : L"OFF"); });
    if (enabled && !NLogKey::InitLogging(key, stream))
        NGEventLog::LogIf(NGEventLog::Error, 12740,
                          [] { return NGEventLog::CMessage(L"Audit trail logging not initialized"); });
    return stream;
}

} // namespace

CGLogStream* GetAuditTrailLog() {
    if (CGLogStream* stream = g_auditTrail.load(std::memory_order_acquire)) return stream;
    static std::mutex lock;
    std::lock_guard guard(lock);
    CGLogStream* stream = g_auditTrail.load(std::memory_order_relaxed);
    if (!stream) {
        // Kept until the process ends.
        stream = CreateAuditTrail();
        g_auditTrail.store(stream, std::memory_order_release);
    }
    return stream;
}

void WriteAuditTrail(NGEventLog::EKind kind, const CString& text) {
    CGLogStream* stream = GetAuditTrailLog();
    if (stream->IsBeingLogged(kind)) stream->Log(kind, -1, text);
}

bool HandleAuditLog(const NDcm::CSet& record) {
    const bool error = record.GetString(kAuditStatus) == L"ERROR";
    CString text;
    bool first = true;
    for (const NDcm::CTag tag : {kAuditUser, kAuditComputer, kAuditAction, NDcm::tagPatientID, NDcm::tagPatientName,
                                 NDcm::tagStudyInstanceUID}) {
        const bool present = record.FindTag(tag) != record.end();
        if (!first && present) text += L", ";
        if (present) text += record.GetString(tag);
        first = false;
    }
    WriteAuditTrail(error ? NGEventLog::Error : NGEventLog::Information, text);
    return true;
}

} // namespace NRisHandlers
