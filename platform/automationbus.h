// The out-of-process automation server: class objects registered for
// local-server activation and the objects they create are served to other
// programs of the user's session over D-Bus (through sd-bus, in the
// services module libLvPlatformSdBus.so, loaded on first use).
//
// On the bus, under one well-known name (Start):
// - the class-object path (the name with "." as "/") answers
//   org.lumivue.Automation.ClassObjects.CreateObject(s progIdOrClsid) -> o;
// - each object handed to a client gets a path "<root>/objects/<n>" with a
//   bus interface "<prefix>.<interface>" for every dual interface of the type
//   library it answers (the interface's own members after those of its
//   bases), members and properties by their type-library names, and
//   org.lumivue.Automation.Object with Release(), Advise(s eventInterface,
//   o sink) -> u and Unadvise(u);
// - "<root>/TypeLib" describes every dual and dispatch interface of the
//   library, with the dispatch ids as introspection annotations.
// A client holds one reference to each object handed to it until it calls
// Release or leaves the bus. A VARIANT travels as "v", an object as its path
// ("/" for none), a failing HRESULT as the error
// "org.lumivue.Automation.Error.HRESULT_XXXXXXXX" whose text is the object's
// last-error text. Events go to the client's sink object as method calls
// of the event interface; a caller waits for the reply only where the
// member is not flagged MEMBERFLAG_NOREPLY. Calls of peers of another user
// are refused with org.freedesktop.DBus.Error.AccessDenied.
//
// Every call is run on the thread that started the server, from
// ProcessAutomationCalls, which the owner runs when the server's wake
// function asks for it.
#pragma once

#include "platform/classreg.h"
#include "platform/typelib.h"

#include <functional>

constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD REGCLS_MULTIPLEUSE = 0x1;
// The class objects are suspended: the server is ending.
constexpr HRESULT CO_E_SERVER_STOPPING = static_cast<HRESULT>(0x80004028u);
constexpr HRESULT CO_E_OBJNOTREG = static_cast<HRESULT>(0x800401FBu);
// The other side of a call left or never answered.
constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);
constexpr HRESULT RPC_E_TIMEOUT = static_cast<HRESULT>(0x8001011Fu);
// The server is busy with its user (a box is up): the call may be tried later.
constexpr HRESULT RPC_E_SERVERCALL_RETRYLATER = static_cast<HRESULT>(0x8001010Au);

// The class objects of this process that local-server clients may create
// objects from. Registration takes a reference to the factory until revoked.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags, DWORD* cookie);
// CO_E_OBJNOTREG for a cookie that names no registration.
HRESULT CoRevokeClassObject(DWORD cookie);
// While suspended, creation requests are refused with CO_E_SERVER_STOPPING.
HRESULT CoSuspendClassObjects();
HRESULT CoResumeClassObjects();

namespace NPlat {

// The class object registered for the class, counted for the caller;
// REGDB_E_CLASSNOTREG when none is, CO_E_SERVER_STOPPING while suspended.
HRESULT GetLocalServerClassObject(REFCLSID clsid, IClassFactory** factory);

struct SAutomationServer {
    // The well-known name: "org.lumivue.Workstation" serves at
    // "/org/lumivue/Workstation".
    CString busName;
    // The bus interfaces' prefix: "org.lumivue.LUMIVUELib".
    CString interfacePrefix;
    const TYPELIB_TABLE* typeLib = nullptr;
    // Called on the server's own thread whenever calls wait; the owner then
    // runs ProcessAutomationCalls on the starting thread. The server waits
    // for that before it looks at the bus again.
    std::function<void()> wake;
    // How long an event that reports back waits for its sink's reply.
    DWORD eventReplyTimeoutMs = 25000;
};

// Connects to the session bus and takes the name. A failure (no session
// bus, the name taken) leaves the last error text saying why.
HRESULT StartAutomationServer(const SAutomationServer& server);
// Releases what clients hold, lets the name go and disconnects.
void StopAutomationServer();
// Runs every call that waits, on the thread that started the server.
void ProcessAutomationCalls();
// The text of the last start failure.
CString AutomationServerError();

// D-Bus activation of the server under busName for the user: a service
// file that starts program with the arguments given. A path or argument with
// a line break is refused (E_INVALIDARG).
HRESULT RegisterBusActivation(const CString& busName, const CString& program, const CString& argument);
// No file is no error.
HRESULT UnregisterBusActivation(const CString& busName);
// The service file of the name: "$XDG_DATA_HOME/dbus-1/services/<name>.service"
// (XDG_DATA_HOME defaults to "~/.local/share").
CString BusActivationFile(const CString& busName);

// What the services module implements; the functions above forward to it.
class IAutomationBusBackend {
public:
    virtual HRESULT Start(const SAutomationServer& server, CString* error) = 0;
    virtual void Stop() = 0;
    virtual void Process() = 0;

protected:
    ~IAutomationBusBackend() = default;
};

} // namespace NPlat
