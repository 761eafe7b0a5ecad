#include "viewing/core/cdburner.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "basecraft/process.h"
#include "platform/fileops.h"
#include "platform/mediafiles.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "viewing/core/viewmoduleinfo.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// One argument of a command line that CGProcess splits without a shell.
CString Quoted(const CString& text) {
    CString quoted = L"\"";
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (c == L'"' || c == L'\\') quoted += L'\\';
        quoted += c;
    }
    return quoted + L"\"";
}

// xorriso's last report line that says what went wrong, for the log.
CString LastComplaint(const std::string& report) {
    std::ifstream in(report);
    std::string line, last;
    while (std::getline(in, line))
        if (line.find("FAILURE") != std::string::npos || line.find("SORRY") != std::string::npos ||
            line.find("FATAL") != std::string::npos)
            last = line;
    return CString::FromUtf8(last);
}

// The share written that xorriso's last progress line in the report gives
// ("xorriso : UPDATE : Writing:  16688s   11.4%   fifo  94% ..."); -1 before
// the first one.
double LastProgress(const std::string& report) {
    std::ifstream in(report);
    std::string line;
    double share = -1;
    while (std::getline(in, line)) {
        const std::size_t writing = line.find("UPDATE : Writing:");
        if (writing == std::string::npos) continue;
        const std::size_t percent = line.find('%', writing);
        if (percent == std::string::npos) continue;
        std::size_t start = percent;
        while (start > writing && (std::isdigit(static_cast<unsigned char>(line[start - 1])) || line[start - 1] == '.'))
            --start;
        if (start == percent) continue;
        share = std::min(1.0, std::atof(line.substr(start, percent - start).c_str()) / 100.0);
    }
    return share;
}

void LogBurnFailure(const CString& reason) {
    NGEventLog::LogIf(NGEventLog::Error, -1, NGEventLog::CMessage(L"failed to burn files to CD/DVD (%1)") << reason);
}

} // namespace

std::unique_ptr<CCDBurner> CCDBurner::Create() {
    CGKey& key = CViewModuleInfo::Instance()->GetKeyModu();
    return Create(key.GetTagCString(kRecorderValue, CString()), key.GetTagCString(kMountPointValue, CString()));
}

std::unique_ptr<CCDBurner> CCDBurner::Create(const CString& recorder, const CString& mountPoint) {
    if (recorder.IsEmpty()) {
        NGEventLog::LogIf(NGEventLog::Error, 32483,
                          NGEventLog::CMessage(L"failed to initialize Windows burning functionality (%1)")
                              << CString(L"no recorder set"));
        return nullptr;
    }
    return std::unique_ptr<CCDBurner>(new CCDBurner(recorder, mountPoint));
}

CCDBurner::CCDBurner(const CString& recorder, const CString& mountPoint)
    : m_recorder(recorder), m_mountPoint(NGFileUtils::GetNormalizedPath(mountPoint)) {}

CCDBurner::~CCDBurner() {
    if (!m_job.IsEmpty()) NGFileUtils::DeleteDirectory(m_job);
}

bool CCDBurner::IsOnRecorderDrive(const CString& path) const {
    if (m_mountPoint.IsEmpty()) return false;
    CString mount = m_mountPoint;
    mount.MakeLower();
    CString lower = NGFileUtils::GetNormalizedPath(path);
    lower.MakeLower();
    if (lower.Left(mount.GetLength()) != mount) return false;
    // "/media/cdrom2" is not on "/media/cdrom".
    return lower.GetLength() == mount.GetLength() || mount.Right(1) == L"/" || lower[mount.GetLength()] == L'/';
}

bool CCDBurner::IsAvailable() {
    if (!m_staging.IsEmpty()) return true;
    const std::string job = NPlat::MakePrivateRunFolder("lumivue-burn-");
    if (job.empty()) {
        NGEventLog::LogIf(NGEventLog::Warning, -1,
                          NGEventLog::CMessage(L"cannot make a staging folder for burning"));
        return false;
    }
    m_job = CString::FromUtf8(job);
    if (!NPlat::MakeFolderWithMode(job + "/files", 0700)) {
        NGEventLog::LogIf(NGEventLog::Warning, -1,
                          NGEventLog::CMessage(L"cannot make a staging folder for burning in %1") << m_job);
        return false;
    }
    m_staging = m_job + L"/files";
    return true;
}

void CCDBurner::AddFile(CString& path) const {
    if (m_staging.IsEmpty()) return;
    path = m_staging + L"/" + NGFileUtils::GetLeaf(path);
}

bool CCDBurner::Burn() { return Burn(nullptr, nullptr); }

bool CCDBurner::Burn(const std::function<void(double)>& progress, const std::function<bool()>& stop) {
    if (m_staging.IsEmpty()) {
        LogBurnFailure(L"nothing staged");
        return false;
    }
    // The staged files go into the disc's root as a new session: the disc
    // (or image file) is read first, so that what an earlier burn wrote
    // stays on it and a written disc is no failure; a blank or missing one
    // gets its first session. xorriso answers non-zero for any failure of
    // the session, and reports how far it has written.
    const CString report = m_job + L"/xorriso.txt";
    const CString command = L"xorriso -report_about UPDATE -abort_on FAILURE -return_with SORRY 32 -dev " +
                            Quoted(m_recorder) + L" -map " + Quoted(m_staging) + L" / -commit";
    CGProcess process(command, m_job, CString(), report, report);
    if (!process.Start(true)) {
        LogBurnFailure(L"xorriso cannot be started");
        return false;
    }
    // Looked at a few times a second: what xorriso reported, and whether
    // the caller wants it to stop.
    constexpr DWORD kLookEveryMs = 200;
    bool stopped = false;
    double shown = -1;
    DWORD waited;
    while ((waited = NPlat::WaitForSingleObject(static_cast<void*>(process), kLookEveryMs)) == WAIT_TIMEOUT) {
        if (progress) {
            const double share = LastProgress(report.ToUtf8());
            if (share > shown) progress(shown = share);
        }
        if (!stopped && stop && stop()) {
            stopped = NPlat::AskToEnd(process.GetProcessID());
        }
    }
    DWORD code = 0;
    if (waited != WAIT_OBJECT_0 || !process.GetExitCode(&code)) {
        LogBurnFailure(L"xorriso's end is unknown");
        return false;
    }
    if (code == 0) return true;
    if (stopped) {
        LogBurnFailure(L"stopped by the user");
        return false;
    }
    CString reason;
    reason.Format(L"xorriso exit status %lu", static_cast<unsigned long>(code));
    const CString complaint = LastComplaint(report.ToUtf8());
    LogBurnFailure(complaint.IsEmpty() ? reason : reason + L": " + complaint);
    return false;
}
