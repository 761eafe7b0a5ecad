#include "lumivue/automation/atlmfcmodule.h"

#include "lumivue/automation/classfactory.h"
#include "lumivue/automation/comregistrar.h"
#include "lumivue/automation/lumivuelib.h"
#include "lumivue/automation/lvtypeinfo.h"
#include "lumivue/hostsysteminfo.h"
#include "lumivue/lumivueres.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/messages.h"
#include "paneforge/framework/desktop.h"
#include "platform/automationbus.h"
#include "platform/module.h"
#include "platform/typelib.h"
#include "platform/ui/winapp.h"
#include "widgetry/messageboxes.h"

namespace {

// The message-box types of the registration's report.
constexpr unsigned int kBoxInformation = 0x40;
constexpr unsigned int kBoxError = 0x10;
// Log lines of the server without an id of their own.
constexpr int kLogNoId = -1;

std::atomic<CLVAtlMfcModule*> g_module{nullptr};

// Runs the calls that wait on the bus, on the user-interface thread.
class CMsgAutomationCalls : public CGMsgBase {
public:
    void Send() override {
        std::unique_ptr<CMsgAutomationCalls> self(this);
        NPlat::ProcessAutomationCalls();
    }
};

int IndexOf(const CLSID& clsid) {
    const auto map = LVObjectMap();
    for (std::size_t i = 0; i < map.size(); ++i)
        if (*map[i].clsid == clsid) return static_cast<int>(i);
    return -1;
}

} // namespace

CLVAtlMfcModule::CLVAtlMfcModule() {
    const std::size_t count = LVObjectMap().size();
    m_creators.assign(count, nullptr);
    m_cookies.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        m_factories.push_back(new CLVClassFactory(this, *LVObjectMap()[i].clsid));
        m_factories.back()->AddRef();
    }
    CLVAtlMfcModule* none = nullptr;
    g_module.compare_exchange_strong(none, this);
}

CLVAtlMfcModule::~CLVAtlMfcModule() {
    RevokeClassObjects();
    for (IClassFactory* factory : m_factories) factory->Release();
    CLVAtlMfcModule* self = this;
    g_module.compare_exchange_strong(self, nullptr);
}

CLVAtlMfcModule* CLVAtlMfcModule::Instance() { return g_module.load(); }

CString CLVAtlMfcModule::ModulePath() { return NPlat::GetModuleFileName(nullptr); }

int CLVAtlMfcModule::Lock() { return ++m_locks; }

int CLVAtlMfcModule::GetLockCount() { return m_locks.load(); }

int CLVAtlMfcModule::Unlock() {
    const int left = --m_locks;
    if (m_revoked) return left;
    if (left == 0) {
        if (FAILED(CoSuspendClassObjects())) return left;
        // The program ends with its module desktop: the one just below the
        // root of the active desktop's chain.
        CUIDeskTop* desktop = SystemInfo() ? SystemInfo()->GetActiveDeskTop() : nullptr;
        bool closed = true;
        if (desktop && desktop->GetParent()) {
            while (desktop->GetParent()->GetParent()) desktop = desktop->GetParent();
            closed = desktop->CloseDeskTop(true, CUIDeskTop::SaveOnClose);
        }
        if (closed) {
            CWinApp::PostQuitMessage(0);
        } else {
            // The user kept the desktop: the program goes on as one the user started.
            m_serverMode = false;
            m_signalExit = false;
            Lock();
            CoResumeClassObjects();
        }
    } else if (left == 1 && m_signalExit) {
        Unlock();
    }
    return left;
}

void CLVAtlMfcModule::SetUIThreadId(unsigned threadId) { m_uiThreadId = threadId; }

void CLVAtlMfcModule::SetServerMode(bool serverMode) {
    if (!m_flagsLocked) m_serverMode = serverMode;
}

bool CLVAtlMfcModule::GetServerMode() { return m_serverMode; }

void CLVAtlMfcModule::SetSignalExit(bool signalExit) {
    if (!m_flagsLocked) m_signalExit = signalExit;
}

bool CLVAtlMfcModule::GetSignalExit() { return m_signalExit; }

int CLVAtlMfcModule::CountEvent(bool enter) { return enter ? ++m_events : --m_events; }

bool CLVAtlMfcModule::IsInEvent() { return m_events.load() > 0; }

void CLVAtlMfcModule::SetEventDispatcher(ILVComApplicationEventDispatcher* dispatcher) { m_dispatcher = dispatcher; }

ILVComApplicationEventDispatcher* CLVAtlMfcModule::GetEventDispatcher() { return m_dispatcher; }

void CLVAtlMfcModule::SetFlagsLocked(bool locked) { m_flagsLocked = locked; }

ILVSystemInfo_01* CLVAtlMfcModule::SystemInfo() {
    return m_system ? m_system : CHostSystemInfo::Instance()->GetInfo();
}

bool CLVAtlMfcModule::IsSilentRegister() {
    CGKey key;
    bool silent = false;
    return key.OpenApp(CString(), false, false) && key.GetTagBool(&silent, L"SilentRegister") && silent;
}

void CLVAtlMfcModule::ShowResult(bool silent, bool ok, unsigned int okText, unsigned int failText) {
    if (silent || IsSilentRegister()) return;
    NUIWndUtils::MessageBoxW(ok ? okText : failText, IDS_COM_REGISTRATION, ok ? kBoxInformation : kBoxError);
}

bool CLVAtlMfcModule::RegisterComServer(bool silent) {
    const CString module = ModulePath();
    bool ok = NLVComRegistrar::Run(NLVComRegistrar::AppIdScript(), true, module) == ERROR_SUCCESS;
    if (ok) {
        for (const SLVObjectMapEntry& entry : LVObjectMap()) {
            ok = NLVComRegistrar::Run(NLVComRegistrar::ClassScript(entry), true, module) == ERROR_SUCCESS;
            if (!ok) break;
        }
        CComPtr<ITypeLib> lib;
        const bool typeLib = SUCCEEDED(LoadLVTypeLib(&lib)) && SUCCEEDED(RegisterTypeLib(lib));
        // The bus starts the program for a client as the local server of the classes.
        const bool activation = SUCCEEDED(NPlat::RegisterBusActivation(kLVBusName, module, L"-Embedding"));
        ok = ok && typeLib && activation;
    }
    ShowResult(silent, ok, IDS_COM_REGISTERED, IDS_COM_REGISTRATION_FAILED);
    return ok;
}

bool CLVAtlMfcModule::UnregisterComServer(bool silent) {
    const CString module = ModulePath();
    bool ok = true;
    for (const SLVObjectMapEntry& entry : LVObjectMap()) {
        ok = NLVComRegistrar::Run(NLVComRegistrar::ClassScript(entry), false, module) == ERROR_SUCCESS;
        if (!ok) break;
    }
    const HRESULT typeLib = UnRegisterTypeLib(LIBID_LUMIVUELib, kLUMIVUELibMajor, kLUMIVUELibMinor, 0x409);
    const bool activation = SUCCEEDED(NPlat::UnregisterBusActivation(kLVBusName));
    ok = ok && (SUCCEEDED(typeLib) || typeLib == TYPE_E_LIBNOTREGISTERED) && activation;
    if (ok) ok = NLVComRegistrar::Run(NLVComRegistrar::AppIdScript(), false, module) == ERROR_SUCCESS;
    ShowResult(silent, ok, IDS_COM_UNREGISTERED, IDS_COM_UNREGISTRATION_FAILED);
    return ok;
}

HRESULT CLVAtlMfcModule::RegisterClassObjects() {
    m_revoked = false;
    if (!m_busStarted) {
        NPlat::SAutomationServer server;
        server.busName = kLVBusName;
        server.interfacePrefix = kLVBusInterfacePrefix;
        server.typeLib = &LUMIVUELibTable();
        server.wake = [] { (new CMsgAutomationCalls)->Post(); };
        m_busStarted = SUCCEEDED(NPlat::StartAutomationServer(server));
        if (!m_busStarted)
            NGEventLog::LogIf(NGEventLog::Error, kLogNoId, [] {
                return NGEventLog::CMessage(L"Automation clients cannot reach the program: %1")
                       << NPlat::AutomationServerError();
            });
    }
    const auto map = LVObjectMap();
    for (std::size_t i = 0; i < map.size(); ++i) {
        if (m_cookies[i]) continue;
        const HRESULT hr =
            CoRegisterClassObject(*map[i].clsid, m_factories[i], CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &m_cookies[i]);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

void CLVAtlMfcModule::RevokeClassObjects() {
    for (DWORD& cookie : m_cookies) {
        if (!cookie) continue;
        const HRESULT hr = CoRevokeClassObject(cookie);
        cookie = 0;
        if (FAILED(hr)) break;
    }
    if (m_busStarted) {
        m_revoked = true;
        m_busStarted = false;
        NPlat::StopAutomationServer();
    }
}

void CLVAtlMfcModule::SetClassCreator(const CLSID& clsid, PFN_LVCreateObject create) {
    if (const int i = IndexOf(clsid); i >= 0) m_creators[static_cast<std::size_t>(i)] = create;
}

PFN_LVCreateObject CLVAtlMfcModule::GetClassCreator(const CLSID& clsid) const {
    const int i = IndexOf(clsid);
    return i >= 0 ? m_creators[static_cast<std::size_t>(i)] : nullptr;
}
