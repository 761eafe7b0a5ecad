#include "lumivue/app/embeddedconfig.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/process.h"
#include "lumivue/viewerconfig.h"
#include "platform/cruntime.h"
#include "platform/damagedfile.h"
#include "platform/folders.h"
#include "platform/localpipe.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/net/scpaccess.h"
#include "tagwidgets/username.h"
#include "widgetry/monitorsystem.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace NLVEmbeddedConfig {

namespace {

constexpr int kLogServiceFailed = 32426;
const wchar_t* const kLocalStoreValue = L"LocalStore";
const wchar_t* const kDatabasePipe = L"\\\\.\\pipe\\Ostrel2\\Database\\ClientInterface";
// The service answers once it listens; a start that takes longer failed.
constexpr int kServiceStartMs = 20000;
// The least time between two attempts to reach the starting service.
constexpr int kRetryMs = 50;

bool WriteCommonKeys(CGKey& app) {
    // The program's own module keeps its settings (worklist views, image
    // annotations) below a key of its own, which it does not make itself;
    // the annotation settings' key is taken at start, before the viewer
    // keeps its cutline settings below it.
    CGKey annotations;
    return annotations.Open(app, L"Modules\\Common\\ImageAnnotations", true);
}

// The monitors present now; one when they cannot be told.
int MonitorCount() {
    try {
        return std::max(1, CCtlMonitorSystem::Instance()->GetMonitorCount());
    } catch (const CGException&) {
        return 1;
    }
}

// The viewer's desktop spreads over every monitor present at the first
// start; a range past the monitors of a later start is held to them.
bool WriteViewerMonitors(CGKey& app) {
    CGKey viewer;
    if (!viewer.OpenIfExists(app, L"Modules\\Viewing")) return true;
    const int count = MonitorCount();
    CString ids;
    if (count > 1)
        ids.Format(L"1 %d", count);
    else
        ids = L"1";
    return viewer.SetTagCString(MONITOR_IDS_TAG, ids);
}

// The study lists of the local store come from the TaskLane implementation
// beside the program: it answers the queries and hands the lists the
// store's change events, so the viewer's worklist pane lists "Local Studies".
bool WriteListImplementation(const CString& programDir) {
    const CString file = programDir + L"/libTaskLane.so";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file.ToUtf8(), error)) return true;
    const wchar_t* const name = L"Lumivue Default";
    CGKey ris, implementation;
    if (!ris.OpenVestral(L"HIS_RIS", true) || !implementation.Open(ris, CString(L"Implementation\\") + name, true) ||
        !implementation.SetTagCString(L"FileName", file) || !implementation.SetTagCString(L"ShortName", name))
        return false;
    RG<CString> names;
    names.Add(name);
    bool ok = true;
    for (const wchar_t* function :
         {L"MetaList", L"List", L"Patient", L"Study", L"Series", L"Image", L"Result", L"Interpretation", L"ImageEx"}) {
        CGKey key;
        ok = key.Open(ris, CString(L"Functionality\\") + function, true) && key.SetTagRGCString(L"Implementation", names) &&
             ok;
    }
    return ok;
}

// The modules reach the store's service through the pipe the layer's
// "Services" key names: without it the shared database client of the
// modules (studies named by UID alone, as automation clients name them)
// has nothing to open, although the service runs.
// The connection service's pipe is written beside it.
bool WriteServicesPipe() {
    CGKey services;
    return services.OpenVestral(L"Services", true) &&
           services.SetTagCString(L"DatabaseClientInterface", kDatabasePipe) &&
           services.SetTagCString(CSCN_CIClient::kPipeSetting, CSCN_CIClient::kDefaultPipe);
}

// The service layer's DICOM settings: no limit on query replies, icons of
// 128 by 128, and the own AE title, which the SCU side of every
// association (a list's query of a DICOM node or Modality Worklist) reads
// and has no default of its own for: the one the SCP side takes unset.
bool WriteDicomSettings() {
    CGKey dicom;
    return dicom.OpenVestral(L"DICOM", true) && dicom.SetTagDWORD(L"MaxQueryReplies", 0) &&
           dicom.SetTagCString(L"IconImages", L"(128,128)") &&
           dicom.SetTagCString(L"AETitle", NDcm::CScpAccess::kDefaultAETitle);
}

// The study statuses a study moves through, each "Study Status ID\text":
// the value names set their order. Users may choose which of them each
// module sets (the preference sheets' "Study statuses" page, shown only
// where the installation allows it).
bool WriteStudyStatuses() {
    static const wchar_t* const kStatuses[][2] = {{L"1", L"CREATED\\Unread"},
                                                  {L"2", L"READ\\Read"},
                                                  {L"3", L"REPORTED\\Reported"},
                                                  {L"4", L"VERIFIED\\Verified"}};
    CGKey statuses;
    bool ok = statuses.OpenVestral(L"StudyStatuses\\DICOM", true);
    for (const auto& [name, status] : kStatuses) ok = ok && statuses.SetTagCString(name, status);
    CGKey permissions;
    return ok && permissions.OpenVestral(L"StudyStatuses", true) &&
           permissions.SetTagBool(L"AllowUserStatusPerm", true);
}

// The application key's list of the modules the defaults have offered:
// each is offered once, so that a module the administrator removed stays
// removed, while a module this program brings anew joins an older
// installation at its next start.
const wchar_t* const kOfferedModulesValue = L"OfferedModules";

// Every module library beside the program that has no key yet and was not
// offered before gets its key and "Filename"; a key that exists keeps what
// it holds.
bool OfferModules(CGKey& app, const CString& programDir) {
    RG<CString> offered;
    app.GetTagRGCString(&offered, kOfferedModulesValue);
    const auto wasOffered = [&offered](const CString& name) {
        for (const CString& o : offered)
            if (o.CompareNoCase(name) == 0) return true;
        return false;
    };
    bool ok = true, changed = false;
    for (int i = 0; kModules[i]; ++i) {
        const CString name = kModules[i];
        if (wasOffered(name)) continue;
        const CString file = programDir + L"/lib" + name + L".so";
        std::error_code error;
        if (!std::filesystem::is_regular_file(file.ToUtf8(), error)) continue;
        offered.Add(name);
        changed = true;
        CGKey module;
        if (module.OpenIfExists(app, L"Modules\\" + name)) continue;
        ok = module.Open(app, L"Modules\\" + name, true) && module.SetTagCString(L"Filename", file) && ok;
    }
    return (!changed || app.SetTagRGCString(kOfferedModulesValue, offered)) && ok;
}

bool SetWhenMissing(CGKey& key, const wchar_t* name, const CString& value) {
    return key.ExistsTag(name) || key.SetTagCString(name, value);
}

// The program's own data files (report pages, their prototypes) lie in
// "bin" beside the program and are named "%PROGRAMDIR%\bin\...": without
// an installer that names the program's folder, it is the folder the
// program runs from.
bool WriteProgramDir(const CString& programDir) {
    CGKey machine;
    return machine.OpenRemote(HKEY_LOCAL_MACHINE, L"Software\\Ostrel", true) &&
           SetWhenMissing(machine, L"PROGRAMDIR", programDir);
}

// The viewer's export defaults that work on any machine: without a
// recorder of its own, what is exported into "<data root>/cdburn" is
// burned into the ISO image "<data root>/cdburn.iso"; cine loops are
// written as motion JPEG, which every build of the video libraries
// encodes.
bool WriteViewerExportDefaults(CGKey& app) {
    CGKey viewer;
    if (!viewer.OpenIfExists(app, L"Modules\\Viewing")) return true;
    const CString root = NPlat::DataRootDir();
    bool ok = true;
    if (!viewer.ExistsTag(L"BurnRecorder")) {
        std::error_code error;
        std::filesystem::create_directories((root + L"/cdburn").ToUtf8(), error);
        ok = viewer.SetTagCString(L"BurnRecorder", L"stdio:" + root + L"/cdburn.iso") &&
             SetWhenMissing(viewer, L"BurnRecorderMountPoint", root + L"/cdburn");
    }
    return SetWhenMissing(viewer, L"ExportAviFourCC", L"MJPG") && ok;
}

// What each start adds to settings that lack it, the first start's as an
// older installation's: the modules beside the program, the program's
// folder and the modules' defaults; nothing that is set changes.
bool WriteMissingModuleDefaults(CGKey& app, const CString& programDir) {
    bool ok = OfferModules(app, programDir);
    ok = WriteProgramDir(programDir) && ok;
    return WriteViewerExportDefaults(app) && ok;
}

bool PipeAnswers() {
    ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(CString()));
    const bool open = client->Open(CSProtocol::typeNamedPipe, kDatabasePipe, 500, nullptr, nullptr) == 1;
    if (open) client->Close();
    return open;
}

bool ConnectionPipeAnswers(const CString& pipe) {
    ref_ptr<CSCN_CIClient> client(new CSCN_CIClient());
    const bool open = client->Open(CSProtocol::typeNamedPipe, pipe.GetString(), 500, nullptr, nullptr) == 1;
    if (open) client->Close();
    return open;
}

// Waits until the started child's pipe answers: each attempt waits for the
// pipe to appear and returns once it answers; one that fails at once is made
// again a little later, sooner when the child has ended. False when the
// child ended or the start took too long.
bool WaitUntilAnswers(CGProcess* process, const std::function<bool()>& answers) {
    const HANDLE handle = static_cast<HANDLE>(static_cast<void*>(*process));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServiceStartMs);
    for (;;) {
        const auto attempt = std::chrono::steady_clock::now();
        if (answers()) return true;
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - attempt);
        const DWORD pause = spent.count() >= kRetryMs ? 0 : static_cast<DWORD>(kRetryMs - spent.count());
        if (NPlat::WaitForSingleObject(handle, pause) == WAIT_OBJECT_0 || std::chrono::steady_clock::now() > until)
            return false;
    }
}

void StopChild(std::unique_ptr<CGProcess>* process) {
    if (!*process) return;
    NPlat::AskToEnd(static_cast<NPlat::UnixProcessId>((*process)->GetProcessID()));
    NPlat::WaitForSingleObject(static_cast<HANDLE>(static_cast<void*>(**process)), INFINITE);
    process->reset();
}

// The signed configuration document this process reads its keys from, for
// a service program to load and verify at its start, so that it reads the
// same keys; empty when the keys come from the configuration store.
// A medium's folder may hold any character: the path goes in double
// quotes, its quotes and backslashes escaped.
CString ConfigDocumentArgument() {
    const CString document = NLVStartup::LoadedConfigurationDocument();
    if (document.IsEmpty()) return CString();
    std::wstring quoted = L" --config \"";
    for (wchar_t c : document.Str()) {
        if (c == L'"' || c == L'\\') quoted += L'\\';
        quoted += c;
    }
    return CString(quoted + L"\"");
}

// An installation of its own: the UIDs of what it creates carry the
// number, so two installations must not draw the same one.
CString NewSerialNumber() {
    std::random_device device;
    std::uniform_int_distribution<unsigned long> digits(100000000UL, 999999999UL);
    return CString::FromUtf8(std::to_string(digits(device)));
}

} // namespace

const wchar_t* const kSerialNumberValue = L"SerialNumber";

CString ReadSerialNumber() {
    CGKey app;
    CString serial;
    if (!app.OpenApp(CString(), false, false) || !app.GetTagCString(&serial, kSerialNumberValue)) return CString();
    return serial;
}

const wchar_t* const kModules[] = {L"Viewing", L"ToolSuite", L"Reports", nullptr};

bool WriteDefaultsWhenMissing(const CString& programDir) {
    {
        CGKey existing;
        if (existing.OpenApp(CString(), false, false)) {
            WriteMissingModuleDefaults(existing, programDir);
            return false;
        }
    }
    // The folder macros' roots: the data root holds everything.
    CGKey machine;
    const CString root = NPlat::DataRootDir();
    if (!machine.OpenRemote(HKEY_LOCAL_MACHINE, L"Software\\Ostrel", true)) return false;
    if (!machine.ExistsTag(L"ROOT")) machine.SetTagCString(L"ROOT", root);
    CGKey app;
    if (!app.OpenApp(CString(), true, false)) return false;
    bool ok = app.SetTagCString(L"ROOT", root) && app.SetTagCString(L"AuthorityType", L"None") &&
              app.SetTagDWORD(kLocalStoreValue, 1) && app.SetTagCString(kSerialNumberValue, NewSerialNumber());
    ok = WriteCommonKeys(app) && ok;
    ok = WriteMissingModuleDefaults(app, programDir) && ok;
    ok = WriteViewerMonitors(app) && ok;
    ok = WriteListImplementation(programDir) && ok;
    ok = WriteServicesPipe() && ok;
    ok = WriteDicomSettings() && ok;
    ok = WriteStudyStatuses() && ok;
    // The log in the data root, every line kept.
    std::error_code error;
    std::filesystem::create_directories((root + L"/log").ToUtf8(), error);
    CGKey logging;
    ok = logging.Open(app, L"Logging", true) && logging.SetTagCString(L"LogType", L"FILE") &&
         logging.SetTagCString(L"FileName", L"%DATADIR%\\log\\workstation.log") &&
         logging.SetTagCString(L"Level", L"ALL") && ok;
    return ok;
}

bool RunsLocalStore() {
    CGKey app;
    return app.OpenApp(CString(), false, false) && app.GetTagDWORD(kLocalStoreValue, 0, 0, 1) == 1;
}

void SetUserNameWhenMissing() {
    CGKey user;
    CString name, organisation;
    if (user.OpenUser(CString(), false) && user.GetTagCString(&name, L"UserName") &&
        user.GetTagCString(&organisation, L"UserOrganization"))
        return;
    name = CString::FromUtf8(NPlat::EffectiveUserFullName());
    name = name.IsEmpty() ? CString::FromUtf8(NPlat::EffectiveUserName()) : NVevavAzo::ConvertToDicomPN(name);
    NVevavAzo::SetUserName(name);
    NVevavAzo::SetUserOrganization(name);
}

CLocalStoreService::CLocalStoreService() = default;

CLocalStoreService::~CLocalStoreService() { Stop(); }

bool CLocalStoreService::Start(const CString& programDir) {
    const CString program = programDir + L"/lumivue_dbservice";
    // A socket's path has room for a little over a hundred bytes: under a
    // data root that deep the service could never listen, and the start
    // would only give up after the whole wait.
    std::string socket;
    if (!NPlat::NLocalPipe::SocketPath(kDatabasePipe, &socket)) {
        const bool deep = errno == ENAMETOOLONG;
        NGEventLog::Log(NGEventLog::Error, kLogServiceFailed,
                        NGEventLog::CMessage(L"%1: the local study store's service could not be started: %2") << program
                            << (deep ? L"the runtime folder " + CFilePipe::RuntimeDir() +
                                           L" is too deep for its pipe; choose a data root of a shorter path"
                                     : CString(L"its pipe cannot be named")));
        return false;
    }
    CString command = L"'" + program + L"' '" + CString(kDatabasePipe) + L"'";
    // Only a number the generator takes reaches the command line.
    const CString serial = ReadSerialNumber();
    if (CGUidGenerator::IsValidNumber(serial)) command += L" --serial " + serial;
    // The studies given to the store are found again at the next start.
    const CString store = NPlat::DataRootDir() + L"/store";
    std::error_code error;
    std::filesystem::create_directories(store.ToUtf8(), error);
    command += L" --folders '" + store + L"/folders.db'" + ConfigDocumentArgument();
    // A damaged list is put aside by the service: a copy that was not
    // there before this start is its.
    m_studyList = store + L"/folders.db";
    m_asideBefore = NPlat::SetAsideCopiesOf(m_studyList.ToUtf8());
    m_program = program;
    m_process = std::make_unique<CGProcess>(command, programDir, false);
    if (!m_process->Start(true)) {
        m_process.reset();
        NGEventLog::Log(NGEventLog::Error, kLogServiceFailed,
                        NGEventLog::CMessage(L"%1: the local study store's service could not be started") << program);
        return false;
    }
    return true;
}

bool CLocalStoreService::AwaitAnswer() {
    if (!m_process || !WaitUntilAnswers(m_process.get(), PipeAnswers)) {
        NGEventLog::Log(NGEventLog::Error, kLogServiceFailed,
                        NGEventLog::CMessage(L"%1: the local study store's service could not be started")
                            << m_program);
        Stop();
        return false;
    }
    for (const std::string& copy : NPlat::SetAsideCopiesOf(m_studyList.ToUtf8()))
        if (std::find(m_asideBefore.begin(), m_asideBefore.end(), copy) == m_asideBefore.end())
            m_damagedStudyList = CString::FromUtf8(copy);
    return true;
}

void CLocalStoreService::Stop() { StopChild(&m_process); }

unsigned long CLocalStoreService::GetProcessId() const { return m_process ? m_process->GetProcessID() : 0; }

CConnectionService::CConnectionService() = default;

CConnectionService::~CConnectionService() { Stop(); }

bool CConnectionService::Start(const CString& programDir) {
    const CString program = programDir + L"/lumivue_cnservice";
    const CString pipe = CSCN_CIClient::ReadPipeName();
    const CString root = NPlat::DataRootDir();
    // Its own folder beside the store: what it receives is written there
    // first, and the folders it has not yet given to the store are noted.
    const CString spool = root + L"/connection";
    std::error_code error;
    std::filesystem::create_directories(spool.ToUtf8(), error);
    CString command = L"'" + program + L"' '" + pipe + L"' --database '" + CString(kDatabasePipe) + L"' --store '" +
                      root + L"/store' --spool '" + spool + L"'";
    const CString serial = ReadSerialNumber();
    if (CGUidGenerator::IsValidNumber(serial)) command += L" --serial " + serial;
    command += ConfigDocumentArgument();
    m_program = program;
    m_pipe = pipe;
    m_process = std::make_unique<CGProcess>(command, programDir, false);
    if (!m_process->Start(true)) {
        NGEventLog::Log(NGEventLog::Error, kLogServiceFailed,
                        NGEventLog::CMessage(L"%1: the connection service could not be started") << program);
        Stop();
        return false;
    }
    return true;
}

bool CConnectionService::AwaitAnswer() {
    if (m_process && WaitUntilAnswers(m_process.get(), [this] { return ConnectionPipeAnswers(m_pipe); })) return true;
    NGEventLog::Log(NGEventLog::Error, kLogServiceFailed,
                    NGEventLog::CMessage(L"%1: the connection service could not be started") << m_program);
    Stop();
    return false;
}

void CConnectionService::Stop() {
    if (m_process && !m_process->GetProcessID()) return m_process.reset();
    StopChild(&m_process);
}

unsigned long CConnectionService::GetProcessId() const { return m_process ? m_process->GetProcessID() : 0; }

} // namespace NLVEmbeddedConfig
