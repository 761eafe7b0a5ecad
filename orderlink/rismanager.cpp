#include "orderlink/rismanager.h"

#include "basecraft/eventlog.h"
#include "orderlink/risdll.h"
#include "orderlink/risfunction.h"

#include <algorithm>
#include <utility>

using NGEventLog::CMessage;
using NGEventLog::LogIf;

namespace {

struct SFunctionEntry {
    ERisFunction function;
    const wchar_t* shortName;
    const wchar_t* description;
};

constexpr SFunctionEntry kFunctionTable[] = {
    {RIS_FUNC_METALIST, L"MetaList", L"Query Meta List"},
    {RIS_FUNC_LIST, L"List", L"Query List"},
    {RIS_FUNC_PATIENT, L"Patient", L"Query Patient"},
    {RIS_FUNC_STUDY, L"Study", L"Query Study"},
    {RIS_FUNC_SERIES, L"Series", L"Query Series"},
    {RIS_FUNC_IMAGE, L"Image", L"Query Image"},
    {RIS_FUNC_RESULT, L"Result", L"Query Result"},
    {RIS_FUNC_INTERPRETATION, L"Interpretation", L"Query Interpretation"},
    {RIS_FUNC_NOTIFICATION, L"Notification", L"Notification"},
    {RIS_FUNC_TRANSACTION, L"Transaction", L"Transaction"},
    {RIS_FUNC_RESULT_RETRIEVE, L"ResultRetrieve", L"Retrieve result"},
    {RIS_FUNC_RESULT_STORE, L"ResultStore", L"Store result"},
    {RIS_FUNC_RESULT_REMOVE, L"ResultRemove", L"Remove result"},
    {RIS_FUNC_IMAGEEX, L"ImageEx", L"Query Image Ex"},
};

constexpr const wchar_t* kImplementationValue = L"Implementation";
constexpr const wchar_t* kDefaultImplementation = L"Lumivue Default";
// Names the default implementation had in older installations.
constexpr const wchar_t* kOlderNames[] = {L"Internal", L"Local Worklist", L"LocalWorklist"};

} // namespace

CRRisManager::CRRisManager() : m_state(std::make_shared<CState>()) { CGTerminateMgr::Register(this); }

CRRisManager::~CRRisManager() {
    m_functions.clear();
    {
        const std::lock_guard<std::mutex> lock(m_stateMutex);
        m_state.reset();
    }
    m_functionalityKey.Close();
    m_implementationKey.Close();
    CGTerminateMgr::Unregister(this);
}

CRRisManager::StatePtr CRRisManager::Snapshot() const {
    const std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_state;
}

void CRRisManager::Publish(std::shared_ptr<CState> state) {
    StatePtr old;
    {
        const std::lock_guard<std::mutex> lock(m_stateMutex);
        old = std::exchange(m_state, std::move(state));
    }
    // The old snapshot, and with it a removed implementation, goes when the
    // last call that reads it is done, outside the lock.
}

bool CRRisManager::LacksImplementation(ERisFunction function) const {
    const StatePtr state = Snapshot();
    return state->lacking.count(function) != 0;
}

CRRisFunction* CRRisManager::FindFunction(ERisFunction function) const {
    for (const auto& f : m_functions)
        if (f->GetFunction() == function) return f.get();
    return nullptr;
}

bool CRRisManager::Init(const CGKey& key) {
    const std::lock_guard<std::recursive_mutex> config(m_configMutex);
    if (!m_functions.empty()) return true;
    auto state = std::make_shared<CState>(*Snapshot());
    for (const SFunctionEntry& entry : kFunctionTable)
        m_functions.push_back(std::make_unique<CRRisFunction>(entry.function, entry.shortName, entry.description));
    state->built = true;
    for (const SFunctionEntry& entry : kFunctionTable) state->functions[entry.function];

    if (!m_implementationKey.Open(key, kImplementationValue, true)) {
        LogIf(NGEventLog::Error, 10791, [] { return CMessage(L"Could not create default HIS/RIS Implementation key"); });
        Publish(state);
        return false;
    }
    RG<CString> names;
    m_implementationKey.EnumSubKeys(&names);
    for (const CString& name : names) {
        CGKey sub;
        if (!sub.OpenIfExists(m_implementationKey, name)) {
            LogIf(NGEventLog::Warning, 10794,
                  [&] { return CMessage(L"%1: could not open registry key for implementation") << name; });
            continue;
        }
        auto dll = std::make_shared<CRRisDll>();
        if (dll->Init(sub, this) && dll->Open()) {
            state->dlls.push_back(std::move(dll));
            LogIf(NGEventLog::Information, 10793, [&] { return CMessage(L"%1: implementation DLL loaded") << name; });
        } else {
            LogIf(NGEventLog::Error, 10792,
                  [&] { return CMessage(L"%1: could not open HIS/RIS implementation DLL") << name; });
        }
    }
    if (state->dlls.empty())
        LogIf(NGEventLog::Warning, 10795,
              [] { return CMessage(L"no RIS implementation loaded or none defined in registry"); });

    if (!m_functionalityKey.Open(key, L"Functionality", true)) {
        LogIf(NGEventLog::Error, 10796, [] { return CMessage(L"Could not create Internal HIS/RIS functions key"); });
        Publish(state);
        return false;
    }
    for (const auto& function : m_functions) {
        const CString shortName = function->GetShortName();
        CGKey sub;
        if (!sub.Open(m_functionalityKey, shortName, true)) {
            LogIf(NGEventLog::Error, 10797, [&] { return CMessage(L"Could not open/create registry key: %1") << shortName; });
            continue;
        }
        RG<CString> wanted;
        sub.GetTagRGCString(&wanted, kImplementationValue, true);
        bool upgraded = false;
        for (const wchar_t* older : kOlderNames) {
            for (int i = 0; i < wanted.GetSize(); ++i) {
                if (wanted[i] == CString(older)) {
                    wanted.RemoveAt(i);
                    upgraded = true;
                    break;
                }
            }
        }
        if (upgraded) {
            wanted.Add(kDefaultImplementation);
            sub.SetTagRGCString(kImplementationValue, wanted);
            LogIf(NGEventLog::Information, 10798,
                  [&] { return CMessage(L"Upgrade implementations for feature: %1") << shortName; });
        }
        std::vector<DllPtr> collected;
        RG<CRRisDll*> raw;
        for (const DllPtr& dll : state->dlls) {
            const CString name = dll->GetShortName();
            if (std::any_of(wanted.begin(), wanted.end(), [&](const CString& w) { return w == name; })) {
                collected.push_back(dll);
                raw.Add(dll.get());
            }
        }
        // A listed name that no loaded implementation answers to leaves the
        // function short of what the configuration asked for, even when two
        // implementations of another name make the counts agree.
        const bool missing = std::any_of(wanted.begin(), wanted.end(), [&](const CString& w) {
            return std::none_of(state->dlls.begin(), state->dlls.end(),
                                [&](const DllPtr& d) { return d->GetShortName() == w; });
        });
        if (missing) state->lacking.insert(function->GetFunction());
        if (missing || static_cast<int>(collected.size()) != wanted.GetSize())
            LogIf(NGEventLog::Warning, 10799,
                  [&] { return CMessage(L"Not all Implementations could be found for function %1") << shortName; });
        function->SetRisDlls(raw);
        state->functions[function->GetFunction()] = std::move(collected);
    }
    Publish(state);
    return true;
}

bool CRRisManager::InstallDll(CString fileName, CString keyName) {
    const std::lock_guard<std::recursive_mutex> config(m_configMutex);
    CGKey sub;
    if (!sub.Open(m_implementationKey, keyName, true) || !sub.SetTagCString(L"FileName", fileName)) return false;
    auto dll = std::make_shared<CRRisDll>();
    if (!dll->Install(sub, this) || !dll->Open()) return false;
    auto state = std::make_shared<CState>(*Snapshot());
    state->dlls.push_back(std::move(dll));
    Publish(state);
    return true;
}

bool CRRisManager::RemoveDll(CRRisDll* dll) {
    const std::lock_guard<std::recursive_mutex> config(m_configMutex);
    auto state = std::make_shared<CState>(*Snapshot());
    const auto found =
        std::find_if(state->dlls.begin(), state->dlls.end(), [&](const DllPtr& d) { return d.get() == dll; });
    if (found == state->dlls.end()) return false;
    const DllPtr removed = *found;
    state->dlls.erase(found);
    for (const auto& function : m_functions) {
        auto& serving = state->functions[function->GetFunction()];
        const auto at = std::find(serving.begin(), serving.end(), removed);
        if (at == serving.end()) continue;
        serving.erase(at);
        // The function's registry list still names it.
        state->lacking.insert(function->GetFunction());
        RG<CRRisDll*> raw;
        for (const DllPtr& d : serving) raw.Add(d.get());
        function->SetRisDlls(raw);
    }
    Publish(state);
    // Calls that still run in it hold their own snapshot; the loader, and
    // the implementation with it, goes with the last of them. Its key goes now.
    removed->RemoveKey(m_implementationKey);
    return true;
}

int CRRisManager::GetDllCount() { return static_cast<int>(Snapshot()->dlls.size()); }

CRRisDll* CRRisManager::GetDll(int index) { return Snapshot()->dlls.at(static_cast<std::size_t>(index)).get(); }

bool CRRisManager::ConfigureDll(CRRisDll* dll, CWnd* parent) {
    if (!dll || !dll->Implementation()) return false;
    return dll->Implementation()->ConfigureDll(parent);
}

int CRRisManager::GetFunctionCount() {
    const std::lock_guard<std::recursive_mutex> config(m_configMutex);
    return static_cast<int>(m_functions.size());
}

CRRisFunction* CRRisManager::GetFunction(int index) {
    const std::lock_guard<std::recursive_mutex> config(m_configMutex);
    return m_functions.at(static_cast<std::size_t>(index)).get();
}

bool CRRisManager::SetFunctionDlls(ERisFunction function, const RG<CRRisDll*>& dlls) {
    const std::lock_guard<std::recursive_mutex> config(m_configMutex);
    CRRisFunction* entry = FindFunction(function);
    if (!entry) return false;
    auto state = std::make_shared<CState>(*Snapshot());
    std::vector<DllPtr> serving;
    RG<CString> names;
    for (CRRisDll* dll : dlls) {
        const auto found =
            std::find_if(state->dlls.begin(), state->dlls.end(), [&](const DllPtr& d) { return d.get() == dll; });
        // Only loaded implementations can serve; others are not kept.
        if (found == state->dlls.end()) continue;
        serving.push_back(*found);
        names.Add(dll->GetShortName());
    }
    RG<CRRisDll*> raw;
    for (const DllPtr& d : serving) raw.Add(d.get());
    entry->SetRisDlls(raw);
    state->functions[function] = std::move(serving);
    state->lacking.erase(function);
    Publish(state);
    CGKey sub;
    if (sub.OpenIfExists(m_functionalityKey, entry->GetShortName()) && sub.SetTagRGCString(kImplementationValue, names))
        return true;
    LogIf(NGEventLog::Error, 10800,
          [] { return CMessage(L"Could not write HIS/RIS function Implementation DLL to registry"); });
    return false;
}

bool CRRisManager::GetFunctionDlls(ERisFunction function, RG<CRRisDll*>* dlls) {
    const StatePtr state = Snapshot();
    const auto found = state->functions.find(function);
    if (found == state->functions.end() || !dlls) return false;
    for (const DllPtr& d : found->second) dlls->Add(d.get());
    return true;
}

void CRRisManager::AttachObserver(TIObserver<CRRisEvent>* observer) {
    const std::lock_guard<std::mutex> lock(m_observerMutex);
    m_observers.push_back(observer);
}

namespace {
// Deliveries of RIS events the calling thread is inside of.
thread_local int t_delivering = 0;
} // namespace

void CRRisManager::DetachObserver(TIObserver<CRRisEvent>* observer) {
    std::unique_lock<std::mutex> lock(m_observerMutex);
    const auto at = std::find(m_observers.begin(), m_observers.end(), observer);
    if (at != m_observers.end()) m_observers.erase(at);
    // An observer detaching from inside a delivery cannot wait for it.
    if (t_delivering == 0) m_delivered.wait(lock, [this] { return m_delivering == 0; });
}

bool CRRisManager::HasObservers() {
    const std::lock_guard<std::mutex> lock(m_observerMutex);
    return !m_observers.empty();
}

RISRESULT CRRisManager::RaiseEvent(CString shortName, ERisEvent event, const NDcm::CSet& set,
                                   ref_ptr<IRisList> list) {
    const CRRisEvent message(std::move(shortName), event, set, std::move(list));
    std::vector<TIObserver<CRRisEvent>*> observers;
    {
        const std::lock_guard<std::mutex> lock(m_observerMutex);
        observers = m_observers;
        ++m_delivering;
    }
    struct CDone {
        CRRisManager* self;
        ~CDone() {
            --t_delivering;
            const std::lock_guard<std::mutex> lock(self->m_observerMutex);
            if (--self->m_delivering == 0) self->m_delivered.notify_all();
        }
    } done{this};
    ++t_delivering;
    for (TIObserver<CRRisEvent>* observer : observers) observer->OnNotify(message);
    return RIS_S_OK;
}
