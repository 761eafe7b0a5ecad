// The Active Scripting shape of our script engines: an engine runs script
// text, sees the host's named items through its site, binds handlers to
// the events of items that are event sources, and reports errors to the
// site. Engines are made by their class ids (CreateScriptEngine).
#pragma once

#include "platform/comauto.h"
#include "platform/typelib.h"

#include <cstddef>

enum SCRIPTSTATE {
    SCRIPTSTATE_UNINITIALIZED = 0,
    SCRIPTSTATE_INITIALIZED = 5,
    SCRIPTSTATE_STARTED = 1,
    SCRIPTSTATE_CONNECTED = 2,
    SCRIPTSTATE_DISCONNECTED = 3,
    SCRIPTSTATE_CLOSED = 4,
};
constexpr DWORD SCRIPTITEM_ISVISIBLE = 0x2;
constexpr DWORD SCRIPTITEM_ISSOURCE = 0x4;
constexpr DWORD SCRIPTINFO_IUNKNOWN = 0x1;
constexpr DWORD SCRIPTINFO_ITYPEINFO = 0x2;
constexpr DWORD SCRIPTTHREADID_ALL = 0xFFFFFFFE;

extern const IID IID_IActiveScript;
extern const IID IID_IActiveScriptParse;
extern const IID IID_IActiveScriptSite;
extern const IID IID_IActiveScriptSiteDebug;
extern const CLSID CLSID_VBScript;
extern const CLSID CLSID_JScript;

class IActiveScriptError : public IUnknown {
public:
    virtual HRESULT GetExceptionInfo(EXCEPINFO* info) = 0;
    virtual HRESULT GetSourcePosition(DWORD* context, ULONG* line, LONG* column) = 0;
    virtual HRESULT GetSourceLineText(BSTR* line) = 0;
};

class IActiveScriptSite : public IUnknown {
public:
    virtual HRESULT GetLCID(LCID* lcid) = 0;
    virtual HRESULT GetItemInfo(const wchar_t* name, DWORD mask, IUnknown** item, ITypeInfo** info) = 0;
    virtual HRESULT GetDocVersionString(BSTR* version) = 0;
    virtual HRESULT OnScriptTerminate(const VARIANT* result, const EXCEPINFO* exception) = 0;
    virtual HRESULT OnStateChange(SCRIPTSTATE state) = 0;
    virtual HRESULT OnScriptError(IActiveScriptError* error) = 0;
    virtual HRESULT OnEnterScript() = 0;
    virtual HRESULT OnLeaveScript() = 0;
};

// The debugger's site; our engines never ask for it.
class IActiveScriptSiteDebug : public IUnknown {
public:
    virtual HRESULT GetDocumentContextFromPosition(DWORD cookie, ULONG offset, ULONG chars, void** context) = 0;
    virtual HRESULT GetApplication(void** application) = 0;
    virtual HRESULT GetRootApplicationNode(void** node) = 0;
    virtual HRESULT OnScriptErrorDebug(void* error, BOOL* enterDebugger, BOOL* callOnScriptErrorWhenContinuing) = 0;
};

class IActiveScript : public IUnknown {
public:
    virtual HRESULT SetScriptSite(IActiveScriptSite* site) = 0;
    virtual HRESULT SetScriptState(SCRIPTSTATE state) = 0;
    virtual HRESULT GetScriptState(SCRIPTSTATE* state) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT AddNamedItem(const wchar_t* name, DWORD flags) = 0;
    // May come from any thread while the script runs on its own.
    virtual HRESULT InterruptScriptThread(DWORD threadId, const EXCEPINFO* exception, DWORD flags) = 0;
};

class IActiveScriptParse : public IUnknown {
public:
    virtual HRESULT InitNew() = 0;
    virtual HRESULT ParseScriptText(const wchar_t* code, const wchar_t* itemName, IUnknown* context,
                                    const wchar_t* delimiter, DWORD sourceContext, ULONG startingLine, DWORD flags,
                                    VARIANT* result, EXCEPINFO* exception) = 0;
};

// What one engine may take of the process.
struct ScriptEngineLimits {
    // The bytes its heap may hold while script code runs (JScript's heap,
    // VBScript's texts and arrays); 0 is no bound.
    std::size_t heapBytes = 0;
};

// The engine of that class id; REGDB_E_CLASSNOTREG for a language we have
// no engine for.
HRESULT CreateScriptEngine(const CLSID& clsid, IActiveScript** engine);
HRESULT CreateScriptEngine(const CLSID& clsid, const ScriptEngineLimits& limits, IActiveScript** engine);
