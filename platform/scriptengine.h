// What our script engines share of the Active Scripting shape: the engine
// object with its two interfaces, its site and states, the named items the
// host adds (exposed to the language once the engine runs, event sources
// connected to a sink that calls the script's handler), the interrupt
// flag, the texts it was given and the error object the site is told
// about. An engine adds its language: opening and closing its runtime,
// parsing and running text, exposing an item, firing an event.
#pragma once

#include "platform/scripting.h"

#include <atomic>
#include <deque>
#include <string>
#include <vector>

namespace NScriptEngine {

constexpr HRESULT SCRIPT_E_REPORTED = static_cast<HRESULT>(0x80020101u);

// The error the site is told about.
class CError final : public TComRefCount<IActiveScriptError> {
public:
    // A negative line: the error has no place in a text of the script.
    CError(std::wstring source, std::wstring description, HRESULT scode, WORD code, LONG line, LONG column,
           std::wstring lineText);
    HRESULT QueryInterface(REFIID iid, void** object) override { return QueryAs(iid == IID_IUnknown, object); }
    HRESULT GetExceptionInfo(EXCEPINFO* info) override;
    HRESULT GetSourcePosition(DWORD* context, ULONG* line, LONG* column) override;
    HRESULT GetSourceLineText(BSTR* line) override;

private:
    ~CError() override = default;
    std::wstring m_source, m_description;
    HRESULT m_scode;
    WORD m_code;
    LONG m_line, m_column;
    std::wstring m_lineText;
};

class CEngineBase
    : public TComTwoInterfaces<IActiveScript, IID_IActiveScript, IActiveScriptParse, IID_IActiveScriptParse> {
public:
    HRESULT SetScriptSite(IActiveScriptSite* site) override;
    HRESULT SetScriptState(SCRIPTSTATE state) override;
    HRESULT GetScriptState(SCRIPTSTATE* state) override;
    HRESULT Close() override;
    HRESULT AddNamedItem(const wchar_t* name, DWORD flags) override;
    // May come from any thread while the script runs on its own.
    HRESULT InterruptScriptThread(DWORD threadId, const EXCEPINFO* exception, DWORD flags) override;
    HRESULT InitNew() override { return IsOpen() ? S_OK : E_UNEXPECTED; }

    // Called by the sinks of event sources: the script's handler of the
    // event id of item's events with the arguments.
    virtual HRESULT FireEvent(const std::wstring& item, ITypeInfo* events, DISPID id, DISPPARAMS* params,
                              VARIANT* result) = 0;

protected:
    CEngineBase() = default;
    ~CEngineBase() override = default;

    // The language's runtime, made when the site is set; false when it cannot be made.
    virtual bool Open() = 0;
    virtual bool IsOpen() const = 0;
    // Lets go of the runtime and of what it holds (the base has let go of the sinks).
    virtual void CloseEngine() = 0;
    // Gives the named item's object a global name in the language.
    virtual void ExposeItem(const std::wstring& name, IDispatch* object) = 0;
    // Runs the texts parsed before the engine was started, in their order,
    // until one fails; forgets them.
    virtual HRESULT RunPending() = 0;

    bool IsRunning() const { return m_state == SCRIPTSTATE_CONNECTED || m_state == SCRIPTSTATE_STARTED; }
    std::atomic<bool>* InterruptFlag() { return &m_interrupt; }
    // Keeps a text given to the engine, so that error lines show it as its author wrote it; its index.
    std::size_t AddSource(const wchar_t* code);
    const std::vector<std::wstring>& Sources() const { return m_sources; }
    // The line (0 first) of the text of that index, without its line end; empty where there is none.
    std::wstring SourceLine(std::size_t source, LONG line) const;
    // Tells the site, when there is one.
    void ReportToSite(CError* error);

    // The name the language gives the handler of an event of item, in
    // UTF-16 and UTF-8; null when the events have no such member. Kept
    // until the engine closes, since a rule's event fires often.
    struct HandlerName {
        ITypeInfo* events; // held by its sink while the engine is open
        DISPID id;
        std::wstring item;
        std::wstring name;
        std::string utf8;
    };
    const HandlerName* FindHandlerName(const std::wstring& item, ITypeInfo* events, DISPID id);
    // The language's handler name of member of item.
    virtual std::wstring MakeHandlerName(const std::wstring& item, const wchar_t* member) const = 0;

private:
    struct Item {
        std::wstring name;
        DWORD flags;
        bool bound;
    };
    class CEventSink;
    struct Connection {
        CComPtr<IConnectionPoint> point;
        DWORD cookie;
        CEventSink* sink;
    };

    void BindItems(bool connect);
    void Advise(const std::wstring& name, IUnknown* unknown, ITypeInfo* coclass);

    std::atomic<bool> m_interrupt{false};
    CComPtr<IActiveScriptSite> m_site;
    SCRIPTSTATE m_state = SCRIPTSTATE_UNINITIALIZED;
    std::vector<Item> m_items;
    std::vector<std::wstring> m_sources;
    std::vector<Connection> m_connections;
    std::deque<HandlerName> m_handlerNames;
};

} // namespace NScriptEngine
