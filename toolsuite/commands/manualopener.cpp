#include "toolsuite/commands/manualopener.h"

#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "basecraft/security.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "widgetry/messageboxes.h"

namespace {

constexpr unsigned int kTextNoHandler = 30659;
constexpr unsigned int kTextOpenFailed = 30660;
constexpr unsigned int kCaptionNoHandler = 30661;
constexpr unsigned int kCaptionOpenFailed = 30664;
// xdg-open's answer when no program takes the file's type.
constexpr DWORD kXdgNoHandler = 3;
// xdg-open ends once the viewer runs; one still busy after this has handed the file on.
constexpr DWORD kOpenWaitMs = 20000;

} // namespace

namespace NManual {

CString ManualPath() {
    const CString language = CGSecurity::IsAdministrator() ? CString(L"en-us") : CGUserInfo::Instance()->GetLanguage();
    CString folder = L"%PROGRAMDIR%/DOC";
    CGKey::ExpandString(&folder);
    return folder + L"/Manual-" + kTag + L"_" + language + L".pdf";
}

EResult Open(const CString& path) {
    // The path is one argument of its own: no shell sees it, and one that would read as an option is refused.
    if (path.IsEmpty() || path[0] == L'-') return kFailed;
    CString quoted;
    for (int i = 0; i < path.GetLength(); ++i) {
        if (path[i] == L'"' || path[i] == L'\\') quoted += L'\\';
        quoted += path[i];
    }
    NPlat::SSpawn spawn;
    spawn.commandLine = L"xdg-open \"" + quoted + L"\"";
    const NPlat::UnixProcessId pid = NPlat::Spawn(spawn);
    if (pid <= 0) return kFailed;
    void* process = NPlat::CreateProcessHandle(pid);
    if (!process) return kFailed;
    DWORD code = 0;
    const bool ended = NPlat::WaitForSingleObject(process, kOpenWaitMs) == WAIT_OBJECT_0 &&
                       NPlat::GetExitCodeProcess(process, &code);
    NPlat::CloseHandle(process);
    if (!ended) return kOpened;
    if (code == 0) return kOpened;
    return code == kXdgNoHandler ? kNoHandler : kFailed;
}

void OpenManual(CWnd* parent) {
    switch (Open(ManualPath())) {
    case kOpened:
        return;
    case kNoHandler:
        NUIWndUtils::MessageBoxW(kTextNoHandler, kCaptionNoHandler, 0, parent, false);
        return;
    case kFailed:
        NUIWndUtils::MessageBoxW(kTextOpenFailed, kCaptionOpenFailed, 0, parent, false);
        return;
    }
}

} // namespace NManual
