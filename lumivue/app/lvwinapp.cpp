#include "lumivue/app/lvwinapp.h"

#include "lumivue/app/commandline.h"
#include "lumivue/app/embeddedconfig.h"
#include "lumivue/app/mainobject.h"
#include "lumivue/automation/atlmfcmodule.h"
#include "lumivue/automation/comclasses.h"
#include "lumivue/cdromhandler.h"
#include "lumivue/dlgsplash.h"
#include "lumivue/eventdispatcher.h"
#include "lumivue/hostsysteminfo.h"
#include "lumivue/interfacemgr.h"
#include "lumivue/logon.h"
#include "lumivue/lumivueres.h"
#include "lumivue/moduleinfo.h"
#include "lumivue/startupsettings.h"
#include "lumivue/usergroupcheck.h"
#include "lumivue/viewerconfig.h"

#include "authority/authority.h"
#include "authority/authorityimpl.h"
#include "basecraft/crashhandler.h"
#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/mdlogger.h"
#include "basecraft/messages.h"
#include "basecraft/process.h"
#include "basecraft/sysutil.h"
#include "basecraft/userinfo.h"
#include "caseshelf/savestrategy.h"
#include "common/desktop/lvdesktop.h"
#include "common/services/commonentry.h"
#include "common/services/commonutils.h"
#include "common/services/systeminfo.h"
#include "inkmarks/annotfactory.h"
#include "paneforge/framework/desktop.h"
#include "pixelvane/rendercontext.h"
#include "platform/cruntime.h"
#include "platform/folders.h"
#include "platform/module.h"
#include "platform/opticaldrive.h"
#include "platform/processors.h"
#include "platform/registry.h"
#include "platform/singleinstance.h"
#include "platform/sync.h"
#include "platform/writer.h"
#include "platform/ui/wnd.h"
#include "svcbridge/protocolutils.h"
#include "tagstream/set.h"
#include "widgetry/messageboxes.h"
#include "widgetry/monitorsystem.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

namespace {

const wchar_t* const kAppName = L"Ostrel/Application";
const wchar_t* const kProduct = L"Lumivue Workstation";
// How long a second start waits for the first one to come to the front.
constexpr int kForegroundAnswerMs = 5000;

// Message box styles.
constexpr UINT kMbOk = 0x0;
constexpr UINT kMbIconError = 0x10;
constexpr UINT kMbIconWarning = 0x30;
constexpr UINT kMbIconInformation = 0x40;

constexpr int kLogInstallerMissing = 32425;
constexpr int kLogInstallerUnsafe = 32427;
constexpr int kLogNoMainWindow = 32428;
constexpr int kLogMainWindowFromViewer = 32429;
constexpr int kLogCdRomLock = 32633;
constexpr int kLogMonitorCheck = 31229;
constexpr int kLogDamagedFile = 32430;

double MillisecondsSince(std::chrono::steady_clock::time_point began) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

// The start's counter, made once per process.
CGCounter& InitCounter() {
    static CGCounter* const s_counter = new CGCounter(L"ApplicationInit", true, true); // lives until the process ends
    return *s_counter;
}

void Info(int id, const CString& text) { NGEventLog::Log(NGEventLog::Information, id, NGEventLog::CMessage(text)); }

// The running instance comes to the front when one of its top-level
// windows answers the foreground message, asked on the user-interface
// thread until one does. The main window need not be one of them: the
// viewer's is a desktop window inside a monitor window, which answers.
class CMsgToFront : public CGMsgBase {
public:
    explicit CMsgToFront(std::shared_ptr<std::promise<bool>> answer) : m_answer(std::move(answer)) {}
    void Send() override {
        std::unique_ptr<CMsgToFront> self(this);
        bool raised = false;
        if (CUIWinApp::s_dwMessageForeground) {
            std::vector<HWND> windows;
            for (CWnd* wnd : NUi::GetTopLevelWindows())
                if (wnd->GetSafeHwnd()) windows.push_back(wnd->GetSafeHwnd());
            for (HWND window : windows) {
                CWnd* wnd = CWnd::FromHandlePermanent(window);
                if (wnd && wnd->SendMessage(CUIWinApp::s_dwMessageForeground, 0, 0) != 0) {
                    raised = true;
                    break;
                }
            }
        }
        m_answer->set_value(raised);
    }

private:
    std::shared_ptr<std::promise<bool>> m_answer;
};

bool RaiseOnUiThread() {
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> result = answer->get_future();
    if (!(new CMsgToFront(answer))->Post()) return false;
    return result.wait_for(std::chrono::milliseconds(kForegroundAnswerMs)) == std::future_status::ready && result.get();
}

// Before a log-off: every desktop over the first one closes, the topmost
// first, and the first one's module lets go of what it shows (the viewer's
// studies); save asks to save the work first, where the user may keep the
// studies (false).
bool CloseViewedStudies(bool save) {
    CUIDeskTop* root = CHostSystemInfo::Instance()->GetActiveDeskTop();
    if (!root) return true;
    while (root->GetParent()) root = root->GetParent();
    const CUIDeskTop::ESaveProtocol protocol = save ? CUIDeskTop::SaveOnClose : CUIDeskTop::ESaveProtocol{};
    if (CUIDeskTop* above = root->GetChild(); above && !above->CloseDeskTop(false, protocol)) return false;
    auto* first = dynamic_cast<CLVDeskTop*>(root);
    return !first || CEventDispatcher::Instance()->CanChange(first->GetModuleOrigin(), first, false, protocol);
}

void RegisterThumbnailControl() {
    const CString library = NPlat::ProgramDir() + L"/libThumbSheet.so";
    if (!NPlat::IsSafeToLoad(library)) return;
    HINSTANCE module = NPlat::LoadLibrary(library);
    if (!module) return;
    if (const auto reg = reinterpret_cast<HRESULT (*)()>(NPlat::GetProcAddress(module, "DllRegisterServer"))) reg();
}

// An installation that has a serial number makes its UIDs from it; one
// without makes none (each try is logged), a wrong number stops the start.
bool InitUidGenerator() {
    const CString serial = NLVEmbeddedConfig::ReadSerialNumber();
    return serial.IsEmpty() || CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, serial);
}

// Damaged databases that were put aside at this start, each logged with
// what takes its place, and all of them told in one box.
struct SDamaged {
    CString file, keptAs, instead;
};
void TellDamagedFiles(const std::vector<SDamaged>& damaged) {
    if (damaged.empty()) return;
    CString text = L"The workstation found damaged files and keeps them aside:";
    for (const SDamaged& d : damaged) {
        NGEventLog::Log(NGEventLog::Error, kLogDamagedFile,
                        NGEventLog::CMessage(L"%1 is damaged: it is kept as %2, and %3") << d.file << d.keptAs
                                                                                          << d.instead);
        text += L"\n\n" + d.file + L"\nkept as " + d.keptAs + L":\n" + d.instead + L".";
    }
    NUIWndUtils::MessageBoxI18N(text, CString(kProduct), kMbIconWarning);
}

// The store's service could not be started or never answered (the log
// says why): the start ends.
void TellStoreServiceFailed() {
    NUIWndUtils::MessageBoxI18N(L"The workstation could not start: the local study store's service did not "
                                L"start. The log says why.",
                                CString(kProduct), kMbIconError);
}

// The lock file of one instance per user could not be made or opened: a
// data root that cannot be written, said so, rather than another instance.
// (The log is not open yet: the words go to the standard error stream too.)
void TellLockFileFailed(const CString& lockFile, int error) {
    CString text;
    if (error == EACCES || error == EPERM || error == EROFS)
        text.Format(L"The workstation could not start: its data root %s is read-only.\n"
                    L"The lock file %s cannot be made: %s.",
                    NPlat::DataRootDir().GetString(), lockFile.GetString(),
                    NGUtil::StrError(static_cast<DWORD>(error)).GetString());
    else
        text.Format(L"The workstation could not start: its lock file %s cannot be made: %s.", lockFile.GetString(),
                    NGUtil::StrError(static_cast<DWORD>(error)).GetString());
    std::fprintf(stderr, "lumivue: %s\n", text.ToUtf8().c_str());
    NUIWndUtils::MessageBoxI18N(text, CString(kProduct), kMbIconError);
}

} // namespace

CLV_WinApp::CLV_WinApp(const CString& rawCommandLine, CLVAtlMfcModule* automation)
    : CUIWinApp(kAppName), m_automation(automation),
      m_bViewer(NLVCommandLine::IsViewerCommandLine(rawCommandLine)) {}

CLV_WinApp::~CLV_WinApp() = default;

bool CLV_WinApp::ParseCommandLine(const CString& parameters) {
    const NLVCommandLine::SParsed parsed = NLVCommandLine::Parse(parameters);
    switch (parsed.action) {
    case NLVCommandLine::Unsupported:
        DoMessageBox(L"(De-)installation options no longer supported. Use install.exe and uninstall.exe.",
                     kMbIconInformation, 0);
        return false;
    case NLVCommandLine::RegServer:
    case NLVCommandLine::SilentRegServer:
        m_automation->RegisterComServer(parsed.action == NLVCommandLine::SilentRegServer);
        return false;
    case NLVCommandLine::UnregServer:
    case NLVCommandLine::SilentUnregServer:
        m_automation->UnregisterComServer(parsed.action == NLVCommandLine::SilentUnregServer);
        return false;
    case NLVCommandLine::Unknown: {
        CString text;
        text.Format(L"Unknown commandline parameter: %s", parameters.GetString());
        DoMessageBox(text, kMbIconInformation, 0);
        return false;
    }
    case NLVCommandLine::Start:
        break;
    }
    m_bAutomation = parsed.automation;
    m_bEmbedding = parsed.embedding;
    if (!parsed.drive.IsEmpty()) {
        m_strDrive = parsed.drive;
        if (!NPlat::OpticalDriveAt(m_strDrive.ToUtf8()).empty()) Info(-1, L"Running in DICOM Viewer configuration");
    }
    return true;
}

bool CLV_WinApp::InitFolders() {
    if (m_bViewer) NLVStartup::ImportViewerConfiguration(m_strDrive);
    CGKey machine, app;
    if (!machine.OpenRemote(HKEY_LOCAL_MACHINE, L"Software\\Ostrel", false) || !app.OpenApp(CString(), false, false))
        return false;
    const auto normalised = [](CString value) {
        CGKey::ExpandString(&value);
        return NGFileUtils::GetNormalizedPath(value);
    };
    CString root, programDir, dataDir;
    app.GetTagCString(&root, L"ROOT", true);
    CGKey::AddExpand(L"ROOT", normalised(root));
    CString machineRoot;
    machine.GetTagCString(&machineRoot, L"ROOT");
    machine.GetTagCString(&programDir, L"PROGRAMDIR");
    machine.GetTagCString(&dataDir, L"DATADIR");
    CGKey::AddExpand(L"PROGRAMDIR", normalised(programDir.IsEmpty() ? machineRoot : programDir));
    CGKey::AddExpand(L"DATADIR", normalised(dataDir.IsEmpty() ? machineRoot : dataDir));
    return true;
}

bool CLV_WinApp::CheckInstanceAndUser() {
    m_instance = std::make_unique<NPlat::CSingleInstance>(L"lumivue");
    if (!m_instance->TryTake()) {
        if (!m_instance->HeldElsewhere())
            TellLockFileFailed(m_instance->GetLockFile(), m_instance->TakeError());
        else if (!m_instance->AskToFront(kForegroundAnswerMs))
            NUIWndUtils::MessageBoxI18N(L"Only one application can be started at a time", CString(), kMbOk);
        m_instance.reset();
        return false;
    }
    m_instance->Listen(&RaiseOnUiThread);
    if (m_bViewer) return true;
    // Administrators may always run it; everyone else must be in LV_USER.
    if (CHostSystemInfo::Instance()->IsAdministrator()) return true;
    const CString group = CString::FromUtf8(NPlat::HostName()) + L"\\LV_USER";
    if (NLVStartup::IsUserInGroup(group)) return true;
    CString text;
    text.Format(L"User %s is not a member of group %s.\nNo permission to run Solvane Workstation.",
                CString::FromUtf8(NPlat::EffectiveUserName()).GetString(), L"LV_USER");
    NUIWndUtils::MessageBoxI18N(text, CString(), kMbOk);
    return false;
}

bool CLV_WinApp::CheckMonitorConfiguration() {
    try {
        CString reason;
        if (CCtlMonitorSystem::Instance()->IsForcedToSingleMonitor(&reason))
            NUIWndUtils::MessageBoxI18N(reason + L"\nWorkstation will start with a single monitor configuration.",
                                        CString(kProduct), kMbIconWarning);
        return true;
    } catch (const CGException& e) {
        NGEventLog::Log(NGEventLog::Error, kLogMonitorCheck, NGEventLog::CMessage(L"%1") << e.ToString());
        return false;
    }
}

void CLV_WinApp::RunUserInstaller() {
    const CString folder = NGUserInfo::GetApplicationDataURL();
    const CString file = folder + L"/install";
    std::error_code missing;
    if (!std::filesystem::exists(std::filesystem::path(file.ToUtf8()), missing)) {
        NGEventLog::Log(NGEventLog::Warning, kLogInstallerMissing,
                        NGEventLog::CMessage(L"%1: file not found, user settings not installed or upgraded") << file);
        return;
    }
    // Somebody else able to replace it would run code as this user.
    if (!NPlat::IsSafeToLoad(file)) {
        NGEventLog::Log(NGEventLog::Warning, kLogInstallerUnsafe,
                        NGEventLog::CMessage(L"%1: others may change it, user settings not installed or upgraded")
                            << file);
        return;
    }
    CGProcess process(L"\"" + file + L"\"", folder, false);
    if (!process.Start(true)) return;
    NPlat::WaitForSingleObject(static_cast<HANDLE>(static_cast<void*>(process)), INFINITE);
}

bool CLV_WinApp::AwaitServices(CWnd* splash) {
    if (!m_store) return true;
    if (!m_store->AwaitAnswer()) {
        splash->ShowWindow(SW_HIDE);
        TellStoreServiceFailed();
        return false;
    }
    if (!m_store->GetDamagedStudyList().IsEmpty())
        TellDamagedFiles({{m_store->GetStudyList(), m_store->GetDamagedStudyList(),
                           L"the study list is made again from the study folders"}});
    // Without it nothing is received and no origin is known; the
    // workstation still reads what it holds. It comes up while the desktop
    // is made, which asks nothing of it.
    m_connection = std::make_unique<NLVEmbeddedConfig::CConnectionService>();
    if (!m_connection->Start(NPlat::ProgramDir())) m_connection.reset();
    return true;
}

bool CLV_WinApp::InitInstance() {
    // Nothing escapes the start: the crash handler reports it and the start ends.
    try {
        const bool started = StartInstance();
        if (!started && m_bInitCounted) InitCounter().Failed();
        return started;
    } catch (const CGExceptionWrapComError& e) {
        NGCrashHandler::HandleCGExceptionWrapComError(e);
    } catch (const CGException& e) {
        NGCrashHandler::HandleCGException(e);
    } catch (...) {
        NGCrashHandler::HandleMiscException();
    }
    if (m_bInitCounted) InitCounter().Failed();
    return false;
}

bool CLV_WinApp::StartInstance() {
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    // A data root without settings gets the program's own.
    NLVEmbeddedConfig::WriteDefaultsWhenMissing(NPlat::ProgramDir());
    CAuthority::Instance()->SetAuthorityImpl(
        NLVStartup::CreateAuthorityImpl(NLVStartup::ReadAuthorityType()).release());
    CString parameters = m_lpCmdLine;
    if (!ParseCommandLine(parameters)) return false;
    if (!InitFolders()) return false;
    if (!CheckInstanceAndUser()) return false;
    if (!NLVStartup::InitLogging() || !NLVStartup::InitPerformanceLogging()) return false;
    {
        std::vector<SDamaged> damaged;
        for (const NPlat::SSetAsideLayer& layer : NPlat::TakeSetAsideLayers())
            damaged.push_back({layer.file, layer.keptAs, L"its settings start again from the defaults"});
        TellDamagedFiles(damaged);
    }
    NLVStartup::SealNewPasswords();
    if (!NLVStartup::IsReturningUser()) NLVStartup::MarkFirstTimeUser();
    RunUserInstaller();
    NLVStartup::LogSystemSettings();
    NGUtil::TimerEvent(L"LV_START");
    Info(0, L"LV_START");
    m_bInitCounted = true;
    const auto began = std::chrono::steady_clock::now();
    NLVStartup::InitAnnotationSettings();
    CHostSystemInfo* host = CHostSystemInfo::Instance();
    host->SetCOMApp(m_automation);
    // What the reading screen needs: a known user, an authenticated
    // authority, the annotation factory and the thumbnail control.
    NLVEmbeddedConfig::SetUserNameWhenMissing();
    if (!NLVLogOn::AuthenticateAtStart(*this)) return false;
    RegisterAnnotFactory();
    RegisterThumbnailControl();
    if (!InitUidGenerator()) {
        NUIWndUtils::MessageBoxI18N(L"The workstation could not start: its serial number is not valid. The log says why.",
                                    CString(kProduct), kMbIconError);
        return false;
    }
    // The store's service comes up while the modules load: the desktop's
    // study list is the first to ask it anything (AwaitServices).
    if (NLVEmbeddedConfig::RunsLocalStore()) {
        m_store = std::make_unique<NLVEmbeddedConfig::CLocalStoreService>();
        if (!m_store->Start(NPlat::ProgramDir())) {
            TellStoreServiceFailed();
            return false;
        }
    }
    NCaseShelf::CSaveStrategy::SetDefaultIconImageSize(NSProtocolUtils::GetIconImageSize());
    m_bStarted = true;
    CInterfaceMgr* registry = CInterfaceMgr::Instance();
    registry->RegisterInterface(QI_MODULE_INFO, CModuleInfo::Instance());
    registry->RegisterInterface(QI_EVENT_DISPATCHER, CEventDispatcher::Instance());
    registry->RegisterInterface(QI_SYSTEM_INFO, host->GetInfo());
    registry->RegisterInterface(QI_SET_SYSTEM_INFO, host->GetSetter());
    CSystemInfo::Init(host->AsHost());
    m_automation->SetUIThreadId(NPlat::GetCurrentThreadId());
    if (!CUIWinApp::InitInstance()) return false;
    m_automation->SetServerMode(m_bEmbedding);
    m_automation->SetSignalExit(m_bEmbedding || m_bAutomation);
    LVSetAutomationClassCreators(*m_automation);
    if (FAILED(m_automation->RegisterClassObjects())) return false;
    m_automation->Lock();
    CGKey common;
    if (NLVCommonUtils::GetCommonKey(&common)) {
        CVRenderContext::InitCommonDefaults(common);
        NLVCommonUtils::SetImageLabelFormat(common);
    }
    InitCounter().Succeeded(MillisecondsSince(began));
    CGMDLogger::Instance()->Sweep();
    return true;
}

CWnd* CLV_WinApp::CreateMainWindow() {
    NLVStartup::LoadStudyStatuses();
    if (!CheckMonitorConfiguration()) return nullptr;
    CDlgSplash splash;
    splash.SetText(L"Initializing libraries...");
    splash.Show(IDB_SPLASH);
    if (!CHostSystemInfo::Instance()->InitWorkDirectory()) return nullptr;
    splash.SetText(L"Loading modules...");
    CModuleInfo::Instance()->AddStaticModule(L"Common", &InitCommon);
    if (!CModuleInfo::Instance()->LoadModules(&splash)) return nullptr;
    splash.SetText(CString(L"Starting ") + kProduct + L"...");
    NLVStartup::InitCharacterSets();
    if (!AwaitServices(&splash)) {
        // As a start that ends before its modules: it never started.
        m_bStarted = false;
        return nullptr;
    }
    CWnd* main = FindMainWindow();
    if (!main) return nullptr;
    if (m_connection && !m_connection->AwaitAnswer()) m_connection.reset();
    // Held as the main window from here on: one closed while the start goes
    // on ends the program (its destruction posts the quit) instead of
    // leaving it running without a window, and is never handed back.
    m_pMainWnd = main;
    if (m_bViewer) {
        // The drive is the one whose medium is mounted at the given path.
        m_pCDRomHandler = CCDRomHandler::Create(m_strDrive, m_pMainWnd);
        if (!m_pCDRomHandler) {
            NGEventLog::Log(NGEventLog::Error, kLogCdRomLock,
                            NGEventLog::CMessage(L"The CD-ROM could not be locked. Exited the application."));
            return nullptr;
        }
    }
    if (!m_pMainWnd) return nullptr;
    NLVLogOn::SetStudyCloser(&CloseViewedStudies);
    NLVCommonUtils::LogAuditTrail(L"Workstation started", NDcm::CSet(), true);
    Info(0, L"Workstation started");
    return m_pMainWnd;
}

CWnd* CLV_WinApp::FindMainWindow() {
    CHostSystemInfo* host = CHostSystemInfo::Instance();
    CWnd* main = nullptr;
    if (!m_bViewer) {
        if (auto* object = dynamic_cast<ILVMainObject*>(host->QueryInterface(QI_MAIN_OBJECT))) main = object->GetMainWindow();
        else Info(kLogMainWindowFromViewer, L"No start module gives the main window: the viewer's window is the main window");
    }
    if (!main && (m_bViewer || !host->QueryInterface(QI_MAIN_OBJECT)))
        if (auto* viewing = dynamic_cast<ILVViewing*>(host->QueryInterface(QI_VIEWING))) main = viewing->GetWindow();
    if (!main) {
        NGEventLog::Log(NGEventLog::Error, kLogNoMainWindow,
                        NGEventLog::CMessage(L"No module gave the workstation's main window: the start ends"));
        NUIWndUtils::MessageBoxI18N(L"The workstation could not start: no module gave it a main window.",
                                    CString(kProduct), kMbIconError);
    }
    return main;
}

int CLV_WinApp::ExitInstance() {
    static CGCounter* const s_exit = new CGCounter(L"ApplicationExit", true, true); // lives until the process ends
    // What main started early may still run when the start ends at once
    // (a second start, a start that failed): the end must not tear down
    // what that work uses.
    NPlat::AwaitEarlyWork();
    const auto began = std::chrono::steady_clock::now();
    NGUtil::TimerEvent(L"LV_STOP");
    Info(0, L"LV_STOP");
    std::unique_ptr<CDlgSplash> splash;
    if (m_bStarted) {
        splash = std::make_unique<CDlgSplash>();
        splash->SetText(CString(L"Please wait while ") + kProduct + L" exits...");
        splash->Show(IDB_SPLASH);
        NLVCommonUtils::LogAuditTrail(L"Workstation stopped", NDcm::CSet(), true);
        Info(0, L"Workstation stopped");
    }
    {
        CGKey user;
        if (user.OpenUser(CString(), false) && NLVStartup::IsReturningUser()) NLVStartup::ClearFirstTimeUser();
    }
    m_pCDRomHandler.reset();
    s_exit->Succeeded(MillisecondsSince(began));
    const int result = CUIWinApp::ExitInstance();
    // Writer, which the report editors may have started, ends while its
    // connection still works: at the process's exit it no longer does.
    NPlat::StopWriter();
    if (m_bStarted) m_automation->RevokeClassObjects();
    // The modules are down: the services may go, the connection service
    // first, as it gives what it received to the store's.
    m_connection.reset();
    m_store.reset();
    NGUtil::TimerEvent(L"LV_END");
    Info(0, L"LV_END");
    m_instance.reset();
    return result;
}
