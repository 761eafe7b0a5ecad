#include "macrohost/script.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/sysutil.h"
#include "macrohost/classlog.h"
#include "macrohost/module.h"
#include "macrohost/scriptsite.h"
#include "macrohost/timeoutguard.h"
#include "macrohost/typelib.h"
#include "platform/scripting.h"

namespace {
constexpr DWORD kDefaultHeapLimitMB = 256;

// The bound of each script's heap: the library key's "Scripting\HeapLimitMB".
std::size_t HeapLimit() {
    DWORD mb = kDefaultHeapLimitMB;
    CGKey key;
    if (key.OpenVestral(L"Scripting", false, false)) mb = key.GetTagDWORD(L"HeapLimitMB", kDefaultHeapLimitMB, 16, 65536);
    return static_cast<std::size_t>(mb) << 20;
}

void LogError(int id, const wchar_t* format, HRESULT hr) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(format) << NGUtil::FormatHresult(hr));
}
} // namespace

COstrelScript::COstrelScript() : m_timeout(0), m_watch(new CScrTimeoutWatch(this)) {}

COstrelScript::~COstrelScript() {
    m_watch->Detach();
    StopEngine(true);
    if (m_site) m_site->Release();
}

bool COstrelScript::Init(EScriptLang lang, unsigned long timeout) {
    m_lang = lang;
    if (timeout == 0)
        m_timeout = COstrelTick(10000);
    else if (timeout == 0xFFFFFFFFul)
        m_timeout = COstrelTick(2147483647);
    else
        m_timeout = COstrelTick(static_cast<std::int32_t>(timeout > 2147483647ul ? 2147483647ul : timeout));
    m_site = new COstrelScriptSite;
    m_site->AddRef();
    return StartEngine();
}

bool COstrelScript::StartEngine() {
    const CLSID* clsid = nullptr;
    if (m_lang == VBSCRIPT)
        clsid = &CLSID_VBScript;
    else if (m_lang == JSCRIPT)
        clsid = &CLSID_JScript;
    else
        return false;
    IActiveScript* engine = nullptr;
    ScriptEngineLimits limits;
    limits.heapBytes = HeapLimit();
    HRESULT hr = CreateScriptEngine(*clsid, limits, &engine);
    if (FAILED(hr)) {
        LogError(10808, L"Couldn't create script engine (%1)", hr);
        return false;
    }
    {
        std::lock_guard<std::mutex> g(m_engineLock);
        m_engine = engine;
    }
    hr = m_engine->SetScriptSite(m_site);
    if (FAILED(hr)) {
        LogError(10809, L"Couldn't set script site (%1)", hr);
        StopEngine(false);
        return false;
    }
    return Add(new COstrelScriptObject(static_cast<IScrClassLog*>(new CScrClassLog), NScrTypeLib::CLSID_ScrClassLog,
                                       L"log", NMacroHost::ModulePath()));
}

bool COstrelScript::Parse() {
    for (const auto& item : m_site->GetItems()) {
        const HRESULT hr = m_engine->AddNamedItem(item->GetName(), SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE);
        if (FAILED(hr)) {
            LogError(10822, L"Couldn't add named items (%1)", hr);
            return false;
        }
    }
    CComPtr<IActiveScriptParse> parse;
    HRESULT hr = m_engine->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&parse));
    if (FAILED(hr)) {
        LogError(10813, L"Script engine doesn't support IActiveScriptParse (%1)", hr);
        return false;
    }
    hr = parse->InitNew();
    if (hr != S_OK) {
        LogError(10814, L"IActiveScriptParse::InitNew fails (%1)", hr);
        return false;
    }
    {
        CScrTimeoutGuard guard(this);
        BSTR text = SysAllocString(m_script.GetString());
        EXCEPINFO exception{};
        hr = parse->ParseScriptText(text, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &exception);
        SysFreeString(text);
    }
    if (hr != S_OK) {
        LogError(10815, L"COM error during parsing (%1)", hr);
        return false;
    }
    return true;
}

bool COstrelScript::Run() {
    HRESULT hr;
    {
        CScrTimeoutGuard guard(this);
        hr = m_engine->SetScriptState(SCRIPTSTATE_CONNECTED);
    }
    if (hr != S_OK) {
        LogError(10816, L"Couldn't set script connected (%1)", hr);
        return false;
    }
    return true;
}

bool COstrelScript::ParseAndRun(const CString& script, ref_ptr<COstrelScriptError>* error) {
    m_script = script;
    if (!m_site) return false;
    if (!m_engine && !StartEngine()) return false;
    if (Parse() && Run()) return true;
    ReleaseError(error);
    DropEngine();
    return false;
}

void COstrelScript::DropEngine() {
    IActiveScript* engine;
    {
        std::lock_guard<std::mutex> g(m_engineLock);
        engine = m_engine;
        m_engine = nullptr;
    }
    if (engine) engine->Release();
}

void COstrelScript::StopEngine(bool withoutTimeout) {
    if (m_site && m_engine) {
        HRESULT hr;
        if (withoutTimeout) {
            hr = m_engine->SetScriptState(SCRIPTSTATE_CLOSED);
        } else {
            CScrTimeoutGuard guard(this);
            hr = m_engine->SetScriptState(SCRIPTSTATE_CLOSED);
        }
        if (hr != S_OK) LogError(10810, L"Couldn't set script engine's state (%1)", hr);
    }
    DropEngine();
}

void COstrelScript::Reconnect() {
    StopEngine(false);
    if (StartEngine() && Parse()) Run();
}

bool COstrelScript::Add(COstrelScriptObject* item) {
    m_site->AddItem(std::unique_ptr<COstrelScriptObject>(item));
    return true;
}

bool COstrelScript::ReleaseError(ref_ptr<COstrelScriptError>* error) { return m_site && m_site->ReleaseError(error); }

bool COstrelScript::HasPendingError() const { return m_site && m_site->HasError(); }

bool COstrelScript::Interrupt() {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10811, NGEventLog::CMessage(L"script time-out occurred"));
    if (m_site) m_site->SetTimedOut();
    std::lock_guard<std::mutex> g(m_engineLock);
    // Released meanwhile: nothing runs that could be stopped.
    if (!m_engine) return false;
    const HRESULT hr = m_engine->InterruptScriptThread(SCRIPTTHREADID_ALL, nullptr, 0);
    if (hr != S_OK) {
        LogError(10812, L"Couldn't interrupt script engine (%1)", hr);
        return false;
    }
    return true;
}
