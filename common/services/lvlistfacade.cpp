// The list facade's singletons and the local database clients.
#include "common/services/lvlistfacade.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/locks.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/lvqueuegridmgr.h"
#include "orderlink/listctrl/rislistctrl.h"
#include "platform/syncobjects.h"
#include "platform/ui/resources.h"
#include "svcbridge/database/localclient.h"

#include <memory>
#include <mutex>

namespace {

constexpr int kLogSharedNoKey = 31365;
constexpr int kLogSharedNoPipe = 31366;
constexpr int kLogPrivateNoKey = 31367;
constexpr int kLogPrivateNoPipe = 31368;

// Opening the pipe is tried once per call, briefly: callers ask again.
constexpr int kOpenTimeoutMs = 500;
constexpr int kSharedClientWaitMs = 10000;

const wchar_t* const kServicesKey = L"Services";
const wchar_t* const kPipeValue = L"DatabaseClientInterface";
const wchar_t* const kDefaultPipe = L"\\\\.\\pipe\\Ostrel2\\Database\\ClientInterface";

// The bundled text of the line when there is one, else the built-in English.
void LogFacadeError(int id, const wchar_t* english) {
    NGEventLog::LogIf(NGEventLog::Error, id, [&] {
        CString text;
        if (!NUi::LoadStringW(static_cast<UINT>(id), &text) || text.IsEmpty()) text = english;
        return NGEventLog::CMessage(text);
    });
}

void LogNoKey(int id) { LogFacadeError(id, L"Cannot open base Vestral registry key"); }
void LogNoPipe(int id) { LogFacadeError(id, L"Pipe with local database could not be opened"); }

// False, with the line logged, when the services key is missing.
bool ReadPipeName(int noKeyId, CString* pipe) {
    CGKey key;
    if (!key.OpenVestral(kServicesKey, false)) {
        LogNoKey(noKeyId);
        return false;
    }
    *pipe = key.GetTagCString(kPipeValue, CString(kDefaultPipe), true, false);
    return true;
}

bool OpenOnce(CSDB_Local_Client* client, const CString& pipe) {
    return client->Open(CSProtocol::typeNamedPipe, pipe.GetString(), kOpenTimeoutMs, nullptr, nullptr) == 1;
}

ref_ptr<CSDB_Local_Client> MakeClient() {
    return ref_ptr<CSDB_Local_Client>(new CSDB_Local_Client(CCommonModuleInfo::Instance()->GetDirWork()));
}

std::unique_ptr<CLVQueueGridMgr>& ManagerSlot() {
    static std::unique_ptr<CLVQueueGridMgr> s_manager;
    return s_manager;
}

CLVQueueGridMgr* Manager() {
    static std::mutex s_guard;
    std::lock_guard guard(s_guard);
    std::unique_ptr<CLVQueueGridMgr>& manager = ManagerSlot();
    if (!manager) manager = std::make_unique<CLVQueueGridMgr>();
    return manager.get();
}

// Serialises making and reopening the shared client.
CMutex& SharedClientMutex() {
    static CMutex s_mutex;
    return s_mutex;
}

CLVLocalListCtrl* LocalListCtrlHolder() {
    static std::mutex s_guard;
    static std::unique_ptr<CLVLocalListCtrl> s_holder;
    std::lock_guard guard(s_guard);
    if (!s_holder) s_holder = std::make_unique<CLVLocalListCtrl>();
    return s_holder.get();
}

} // namespace

CLVLocalListCtrl::CLVLocalListCtrl() : m_listCtrl(new CRRisListCtrl()) { CGTerminateMgr::Register(this); }

CLVLocalListCtrl::~CLVLocalListCtrl() {
    m_listCtrl = ref_ptr<IRisListCtrl>();
    CGTerminateMgr::Unregister(this);
}

void CLVLocalListCtrl::Terminate() { m_listCtrl = ref_ptr<IRisListCtrl>(); }

ILVQueueGridMgr* CLVListFacade::Config() { return Manager(); }

ref_ptr<CSDB_Local_Client> CLVListFacade::LocalDBClient() {
    CLVQueueGridMgr* manager = Manager();
    CGVestralSingleLock lock(&SharedClientMutex(), false);
    // A caller that gets nothing reports its own failure.
    if (!lock.Lock(COstrelTick(kSharedClientWaitMs), false)) return ref_ptr<CSDB_Local_Client>();
    ref_ptr<CSDB_Local_Client>& slot = manager->LocalClientSlot();
    if (!slot) slot = MakeClient();
    // The caller's reference: the slot may be emptied at exit meanwhile.
    const ref_ptr<CSDB_Local_Client> client = slot;
    if (client->GetStatus() == CSProtocol::statusOpen) return client;
    CString pipe;
    if (!ReadPipeName(kLogSharedNoKey, &pipe)) return ref_ptr<CSDB_Local_Client>();
    if (OpenOnce(client.get(), pipe)) return client;
    LogNoPipe(kLogSharedNoPipe);
    return ref_ptr<CSDB_Local_Client>();
}

ref_ptr<CSDB_Local_Client> CLVListFacade::NewLocalDBClient() {
    const ref_ptr<CSDB_Local_Client> client = MakeClient();
    CString pipe;
    if (!ReadPipeName(kLogPrivateNoKey, &pipe)) return ref_ptr<CSDB_Local_Client>();
    if (!OpenOnce(client.get(), pipe)) LogNoPipe(kLogPrivateNoPipe);
    if (client->GetStatus() != CSProtocol::statusOpen) return ref_ptr<CSDB_Local_Client>();
    return client;
}

IRisListCtrl* CLVListFacade::LocalListCtrl() { return LocalListCtrlHolder()->Get(); }

TSubject<CRRisListEvent>* CLVListFacade::LocalListCtrlSubject() { return LocalListCtrl(); }
