// The automation server on the session bus (see automationbus.h). sd-bus
// only reads and queues here: its callbacks put each call aside, and the
// calls run afterwards, outside sd-bus, on the thread that started the
// server. So a call may fire an event that waits for a client's reply and
// serve the calls that arrive meanwhile (the client's own among them), as
// a single-threaded COM object serves calls while it waits on one of its own.
// A thread of the server watches the connection and wakes the owner.
#include "platform/automationbus.h"
#include "platform/sdbusautomation.h"

#include "platform/classreg.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <set>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace NPlat {
namespace {

using namespace NBusAuto;

// Failures of the bus side answer with these standard error names, which generic D-Bus clients
// know; failures of a served object go through ErrorName instead, so that their HRESULT travels
// along.
constexpr char kAccessDenied[] = "org.freedesktop.DBus.Error.AccessDenied";
constexpr char kUnknownObject[] = "org.freedesktop.DBus.Error.UnknownObject";
constexpr char kUnknownInterface[] = "org.freedesktop.DBus.Error.UnknownInterface";
constexpr char kUnknownMethod[] = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr char kUnknownProperty[] = "org.freedesktop.DBus.Error.UnknownProperty";
constexpr char kInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr char kPropertyReadOnly[] = "org.freedesktop.DBus.Error.PropertyReadOnly";

// Eight upper-case digits with leading zeros: E_FAIL gives "80004005". HResultOfError counts on
// that fixed length, so the format here and the check there change together.
std::string HResultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(hr));
    return text;
}

// The prefix plus the eight digits is the form HResultOfError reads back, so an HRESULT survives
// the way over the bus in either direction.
std::string ErrorName(HRESULT hr) { return kErrorPrefix + HResultText(hr); }

// What a sink's error reply means to the event's caller.
HRESULT HResultOfError(const sd_bus_error* error) {
    // A null or unnamed error counts as an empty name, matches none of the cases below and ends as
    // E_FAIL.
    const char* name = error && error->name ? error->name : "";
    const std::size_t prefix = std::strlen(kErrorPrefix);
    // Only a name with exactly eight characters after the prefix is decoded. The digits are read
    // as an unsigned number and then cast, so "80004005" becomes the negative value E_FAIL and
    // tests as a failure.
    if (std::strncmp(name, kErrorPrefix, prefix) == 0 && std::strlen(name) == prefix + 8)
        return static_cast<HRESULT>(std::strtoul(name + prefix, nullptr, 16));
    if (sd_bus_error_has_name(error, SD_BUS_ERROR_NO_REPLY) || sd_bus_error_has_name(error, SD_BUS_ERROR_TIMEOUT))
        return RPC_E_TIMEOUT;
    // Each of these names means that the client's connection or its name is no longer there, which
    // COM callers know as a disconnected object.
    if (sd_bus_error_has_name(error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
        sd_bus_error_has_name(error, SD_BUS_ERROR_NAME_HAS_NO_OWNER) ||
        sd_bus_error_has_name(error, SD_BUS_ERROR_DISCONNECTED))
        return RPC_E_DISCONNECTED;
    if (sd_bus_error_has_name(error, SD_BUS_ERROR_UNKNOWN_METHOD)) return DISP_E_MEMBERNOTFOUND;
    return E_FAIL;
}

// Owns one reference of a message.
class CMessage {
public:
    CMessage() = default;
    // By default the constructor adds a reference, because sd-bus lends a message to a callback
    // only for the length of that callback. With take set, it adopts a reference the caller
    // already owns.
    explicit CMessage(sd_bus_message* m, bool take = false) : m_m(take ? m : sd_bus_message_ref(m)) {}
    CMessage(CMessage&& o) noexcept : m_m(o.m_m) { o.m_m = nullptr; }
    // The swap hands the message held so far to the source, whose destructor then drops it; moving
    // an object onto itself changes nothing.
    CMessage& operator=(CMessage&& o) noexcept {
        std::swap(m_m, o.m_m);
        return *this;
    }
    CMessage(const CMessage&) = delete;
    CMessage& operator=(const CMessage&) = delete;
    ~CMessage() {
        if (m_m) sd_bus_message_unref(m_m);
    }
    sd_bus_message* get() const { return m_m; }
    // For the sd-bus calls that store a new message, with its reference, through a pointer. The
    // object must be empty at that time, since the old pointer would be overwritten without an
    // unref.
    sd_bus_message** out() { return &m_m; }

private:
    sd_bus_message* m_m = nullptr;
};

class CAutomationBus;

// A client's sink as the connection point sees it: a dispatch object whose
// calls become method calls of the event interface on the client's object.
class CBusSink final : public TComRefCount<IDispatch> {
public:
    // The interface is borrowed from the type library the bus holds, and the bus pointer is not
    // counted; Detach cuts the latter before the bus goes away.
    CBusSink(CAutomationBus* bus, std::string client, std::string path, const SBusInterface* iface)
        : m_bus(bus), m_client(std::move(client)), m_path(std::move(path)), m_iface(iface) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
        // The id of the event interface is answered too, as a connection point usually asks an
        // advised sink for the interface it fires.
        return QueryAs(iid == IID_IUnknown || iid == IID_IDispatch || iid == m_iface->type->guid, object);
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        // Zero type infos agrees with GetTypeInfo, which has none to give.
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;
    // The server went, or the sink is not there: later events fail at once.
    void Detach() { m_bus = nullptr; }
    // One client may have advised the same path for several interfaces; DropSink uses this to find
    // them together.
    bool IsAt(const std::string& path) const { return m_path == path; }

private:
    // Private, so that a sink cannot stand on the stack or be deleted directly: its reference
    // count decides when it ends.
    ~CBusSink() override = default;
    CAutomationBus* m_bus;
    std::string m_client;
    std::string m_path;
    const SBusInterface* m_iface;
};

// An object that at least one client holds. However many clients share it, it has one path and one
// entry here, and the entry goes when the set of holders becomes empty. A client that received it
// three times still counts once and lets it go with one Release.
struct SHeldObject {
    std::string path;
    // The IUnknown pointer is what COM defines as an object's identity; it serves as the key in
    // m_paths and is compared, not called.
    IUnknown* identity = nullptr; // not counted: dispatch holds the object
    CComPtr<IDispatch> dispatch;
    std::set<std::string> holders; // the clients, each with one reference
};

// The question whether an advised sink is there: its path's introspection,
// asked once Advise has answered, since a client waiting for that answer
// serves no calls. The call is cancelled when the probe goes.
struct SSinkProbe {
    CAutomationBus* bus = nullptr;
    DWORD advice = 0;
    // Dropping the slot of a pending call cancels it, so OnSinkProbed cannot run with the address
    // of a probe that is gone.
    sd_bus_slot* slot = nullptr;
    SSinkProbe() = default;
    // A copy would drop the same slot twice, and sd-bus knows the probe by the address of the
    // first one.
    SSinkProbe(const SSinkProbe&) = delete;
    SSinkProbe& operator=(const SSinkProbe&) = delete;
    ~SSinkProbe() { sd_bus_slot_unref(slot); }
};

// One successful Advise. The key in m_advices is the cookie the client knows, while pointCookie is
// the one the connection point gave; the two are unrelated numbers and must not be mixed up.
struct SAdvice {
    std::string client;
    CComPtr<IConnectionPoint> point;
    DWORD pointCookie = 0;
    CComPtr<CBusSink> sink;
    // Kept on the heap because its address is with sd-bus while the advice itself is moved out of
    // the map. Null when no question could be sent.
    std::unique_ptr<SSinkProbe> probe;
};

// The watcher thread sees readable data and calls the wake function; the owner's thread then runs
// Process, whose callbacks fill m_queue and whose RunQueued hands each message to Run. The tables
// of objects and advices have no lock, since they belong to the owner's thread alone. Calls can
// nest: an event sent by CallSink runs further queued calls before it returns, so a reference into
// the tables may be stale after any call into an object or connection point.
class CAutomationBus final : public IAutomationBusBackend {
public:
    HRESULT Start(const SAutomationServer& server, CString* error) override;
    void Stop() override;
    void Process() override;

    // An event to a client's sink: sent, and waited for unless it reports nothing back.
    HRESULT CallSink(const std::string& client, const std::string& path, const SBusInterface& iface,
                     const SBusMethod& method, DISPPARAMS* params);

private:
    // The objects of one call's caller.
    class CCallerPaths : public IObjectPaths {
    public:
        // Ties the translation of paths to one client: an object that travels out makes this
        // client a holder, and a path that comes in counts only when this client holds the object.
        CCallerPaths(CAutomationBus& bus, std::string caller) : m_bus(bus), m_caller(std::move(caller)) {}
        HRESULT PathOf(IUnknown* object, std::string* path) override { return m_bus.HandOut(m_caller, object, path); }
        HRESULT ObjectOf(const std::string& path, IDispatch** object) override {
            return m_bus.HeldObject(m_caller, path, object);
        }

    private:
        CAutomationBus& m_bus;
        std::string m_caller;
    };

    static int OnMessage(sd_bus_message* m, void* self, sd_bus_error*);
    static int OnSinkProbed(sd_bus_message* reply, void* probe, sd_bus_error*);
    // Asks whether the advice's sink is there; one that is not is dropped.
    void ProbeSink(DWORD advice, const std::string& client, const std::string& path);
    // The advices to the sink stop at once and go at the next round.
    void DropSink(const std::string& client, const std::string& path);
    // Ends an advice: its point forgets the sink.
    void EndAdvice(SAdvice& advice);
    static int OnNameOwnerChanged(sd_bus_message* m, void* self, sd_bus_error*);
    void Watch();
    // Runs the calls put aside; true when there were any.
    bool RunQueued();
    void Run(sd_bus_message* m);
    void RunObjectCall(sd_bus_message* m, const std::string& caller, SHeldObject& object);
    void RunProperties(sd_bus_message* m, const std::string& caller, const std::string& member);
    void RunCreateObject(sd_bus_message* m, const std::string& caller);
    void RunAdvise(sd_bus_message* m, const std::string& caller, SHeldObject& object);
    void RunUnadvise(sd_bus_message* m, const std::string& caller);
    void Introspect(sd_bus_message* m, const std::string& caller, const std::string& path);
    void ClientLeft(const std::string& client);
    bool SameUser(const std::string& sender);

    HRESULT HandOut(const std::string& client, IUnknown* object, std::string* path);
    HRESULT HeldObject(const std::string& client, const std::string& path, IDispatch** object);
    SHeldObject* ObjectAt(const std::string& path);
    void Release(const std::string& client, const std::string& path);
    // An interface of the library that the object answers, or null.
    const SBusInterface* ServedInterface(SHeldObject& object, const std::string& name);
    // Calls the member; the reply carries the outputs as outSignatures has them.
    void Invoke(sd_bus_message* m, const std::string& caller, SHeldObject& object, const TYPELIB_MEMBER& member,
                WORD flags, std::vector<VARIANT>& ins, bool propertyValue);
    void ReplyFailure(sd_bus_message* m, IDispatch* object, HRESULT hr, const EXCEPINFO& exception);
    void ReplyError(sd_bus_message* m, const char* name, const std::string& text);
    // GetAll's answer where there are no properties.
    void ReplyNoProperties(sd_bus_message* m);
    // The reply, unless the caller asked for none.
    void Send(sd_bus_message* call, sd_bus_message* reply);

    // Null while the server is stopped; Start, Stop, Process and CallSink test it for that.
    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_objectSlot = nullptr;
    sd_bus_slot* m_matchSlot = nullptr;
    std::unique_ptr<CBusTypeLib> m_lib;
    std::string m_name;
    std::string m_root;
    std::string m_typeLibPath;
    std::string m_objectsPath;
    std::function<void()> m_wake;
    std::uint64_t m_replyTimeoutUs = 0;
    // Messages in the order they were read, each with a reference of its own. Signals share the
    // queue with the calls, so the end of a client is handled after the calls it sent before.
    std::deque<CMessage> m_queue;
    std::map<std::string, SHeldObject> m_objects; // by path
    // The reverse of m_objects: both get their entry in HandOut and lose it in Release or Stop. An
    // entry in just one of them would give an object a second path or leave a key to a dead
    // object.
    std::map<IUnknown*, std::string> m_paths; // by identity
    // Counts on over a Stop and a new Start, so a path a client remembers from earlier does not
    // come to mean another object.
    unsigned long long m_nextObject = 0;
    std::map<DWORD, SAdvice> m_advices;
    DWORD m_nextAdvice = 0;
    // An id may stand here twice, or belong to an advice that has ended meanwhile; RunQueued skips
    // an id it no longer finds.
    std::vector<DWORD> m_missing; // advices whose sink is not there, to be ended
    // Saves a round trip to the bus for each call. An entry goes when its client leaves, and Stop
    // clears the rest.
    std::map<std::string, bool> m_sameUser; // by unique name

    std::thread m_watcher;
    int m_stopFd = -1;
    // Guards m_rounds and m_stopping, the state the watcher waits on. The flag m_dead is atomic
    // instead, as the owner's thread sets it without the lock.
    std::mutex m_lock;
    std::condition_variable m_processed;
    // Finished runs of Process. The watcher compares it with the number it saw before the wake-up
    // to learn that the owner has read.
    unsigned long long m_rounds = 0;
    bool m_stopping = false;
    std::atomic<bool> m_dead{false};
};

// The event's result and exception slots stay untouched: what a client's reply says comes back
// only as the HRESULT.
HRESULT CBusSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    if (!m_bus) return RPC_E_DISCONNECTED;
    const SBusMethod* method = nullptr;
    for (const SBusMethod& m : m_iface->methods)
        if (m.member->id == id) method = &m;
    if (!method) return DISP_E_MEMBERNOTFOUND;
    return m_bus->CallSink(m_client, m_path, *m_iface, *method, params);
}

// Runs inside sd_bus_process and therefore only queues. Returning 1 marks the call as handled,
// which keeps sd-bus from answering it with an error of its own; the answer comes later from Run.
// Messages that are no method calls are left to sd-bus with 0.
int CAutomationBus::OnMessage(sd_bus_message* m, void* self, sd_bus_error*) {
    if (sd_bus_message_is_method_call(m, nullptr, nullptr) <= 0) return 0;
    static_cast<CAutomationBus*>(self)->m_queue.emplace_back(m);
    return 1;
}

int CAutomationBus::OnNameOwnerChanged(sd_bus_message* m, void* self, sd_bus_error*) {
    static_cast<CAutomationBus*>(self)->m_queue.emplace_back(m);
    // Zero lets other handlers see the signal as well.
    return 0;
}

// A second Start while the server runs succeeds and ignores its arguments. The steps share r:
// after the first failure the later ones are skipped, step still names the one that failed, and
// one block at the end undoes what was done.
HRESULT CAutomationBus::Start(const SAutomationServer& server, CString* error) {
    if (m_bus) return S_OK;
    if (!server.typeLib || server.busName.IsEmpty()) return E_INVALIDARG;
    m_name = server.busName.ToUtf8();
    // The name turns into a path: "org.example.App" gives "/org/example/App", with the library at
    // "/org/example/App/TypeLib" and the first object at "/org/example/App/objects/1".
    m_root = "/" + m_name;
    for (char& c : m_root)
        if (c == '.') c = '/';
    m_typeLibPath = m_root + "/TypeLib";
    m_objectsPath = m_root + "/objects";
    m_lib = std::make_unique<CBusTypeLib>(*server.typeLib, server.interfacePrefix.ToUtf8());
    m_wake = server.wake;
    // sd-bus takes microseconds. The value is widened before the multiplication, since in 32 bits
    // more than 4294967 ms, about 71 minutes, would overflow.
    m_replyTimeoutUs = static_cast<std::uint64_t>(server.eventReplyTimeoutMs) * 1000u;

    int r = sd_bus_open_user(&m_bus);
    const char* step = "connect to the session bus";
    if (r >= 0) {
        step = "serve the objects";
        // A fallback takes the calls for the root and for every path below it, so objects can come
        // and go without being registered with sd-bus one by one.
        r = sd_bus_add_fallback(m_bus, &m_objectSlot, m_root.c_str(), &CAutomationBus::OnMessage, this);
    }
    if (r >= 0) {
        step = "follow the clients";
        r = sd_bus_match_signal(m_bus, &m_matchSlot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "NameOwnerChanged", &CAutomationBus::OnNameOwnerChanged, this);
    }
    if (r >= 0) {
        step = "take the name";
        // The name is asked for last, so that a client who sees it appear finds the objects
        // already served. Without flags the request neither queues nor replaces an owner: if
        // another process has the name, the start fails.
        r = sd_bus_request_name(m_bus, m_name.c_str(), 0);
    }
    if (r >= 0) {
        // The watcher sleeps in poll, which a condition variable cannot end; a write to this
        // descriptor can.
        m_stopFd = ::eventfd(0, EFD_CLOEXEC);
        if (m_stopFd < 0) r = -errno;
    }
    if (r < 0) {
        *error = CString::FromUtf8("Cannot " + std::string(step) + " \"" + m_name + "\": " + std::strerror(-r));
        // Both slots may still be null here, which the unref accepts. The null it returns leaves
        // the members as before the start, so Start can be tried again.
        m_objectSlot = sd_bus_slot_unref(m_objectSlot);
        m_matchSlot = sd_bus_slot_unref(m_matchSlot);
        m_bus = sd_bus_flush_close_unref(m_bus);
        return E_FAIL;
    }
    // Both flags may be left over from an earlier run and must be cleared before the thread
    // starts, or Watch would return after its first wake-up.
    m_stopping = false;
    m_dead = false;
    m_watcher = std::thread([this] { Watch(); });
    return S_OK;
}

// First the watcher ends, then the clients' objects and advices go, and the connection is closed
// last. Calls still queued are dropped without an answer.
void CAutomationBus::Stop() {
    if (!m_bus) return;
    {
        std::lock_guard hold(m_lock);
        // Set under the lock, so that the change cannot fall between the watcher's test of the
        // condition and its going to sleep, where the notification would be lost.
        m_stopping = true;
    }
    const std::uint64_t one = 1;
    // The watcher is either in poll or in the wait for a round; the write ends the one and the
    // notification below the other.
    [[maybe_unused]] const ssize_t written = ::write(m_stopFd, &one, sizeof one);
    m_processed.notify_all();
    // Watch uses the bus's descriptor, the stop descriptor and the wake function, so it must have
    // ended before any of them goes. It follows that the wake function must not call Stop itself:
    // the thread would wait for its own end.
    if (m_watcher.joinable()) m_watcher.join();
    ::close(m_stopFd);
    m_stopFd = -1;
    // What the clients still hold goes, as when they leave; nothing of it
    // may reach the bus any more.
    std::map<DWORD, SAdvice> advices;
    // The tables are emptied into locals first. Ending an advice or an object can run code that
    // comes back into this class, and that code then finds empty tables instead of ones being
    // taken apart.
    advices.swap(m_advices);
    std::map<std::string, SHeldObject> objects;
    objects.swap(m_objects);
    m_paths.clear();
    m_queue.clear();
    m_missing.clear();
    for (auto& [cookie, advice] : advices) EndAdvice(advice);
    advices.clear();
    // The objects go after their advices, so each connection point forgets its sink while the
    // table still holds the object.
    objects.clear();
    sd_bus_release_name(m_bus, m_name.c_str());
    m_objectSlot = sd_bus_slot_unref(m_objectSlot);
    m_matchSlot = sd_bus_slot_unref(m_matchSlot);
    m_bus = sd_bus_flush_close_unref(m_bus);
    m_sameUser.clear();
}

void CAutomationBus::Watch() {
    // This thread only polls the descriptor; reading from the connection is left to the owner's
    // thread, as an sd-bus connection is not made for use by two threads at once.
    const int fd = sd_bus_get_fd(m_bus);
    // What the start read while it waited for the bus's answers (a call
    // that started the program among it) waits already.
    bool waiting = true;
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        if (!waiting) {
            // An interrupted poll leaves both revents at the zero they were set to above, so the
            // loop comes back to poll again.
            if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
            if (p[1].revents) return;
            if (!p[0].revents) continue;
        }
        waiting = false;
        std::unique_lock hold(m_lock);
        // Noted before the wake-up, because the owner may finish first. If the count is 7 here and
        // Process makes it 8 before the wait below begins, the condition already holds and the
        // wait returns at once.
        const unsigned long long round = m_rounds;
        // The lock is free during the wake-up: the function is foreign code, and the Process it
        // sets off needs the lock to count its round.
        hold.unlock();
        if (m_wake) m_wake();
        hold.lock();
        // The owner's thread reads what waits; until then there is nothing to watch.
        m_processed.wait(hold, [&] { return m_rounds != round || m_stopping; });
        // After the connection broke, its descriptor would keep reporting an event and the loop
        // would wake the owner without end.
        if (m_stopping || m_dead) return;
    }
}

// Reads and runs in turn until a pass does neither. Running calls is a reason for another pass,
// because a synchronous question to the bus, such as the one in SameUser, can read other messages
// into sd-bus's own queue, where poll no longer sees them.
void CAutomationBus::Process() {
    if (!m_bus) return;
    for (;;) {
        const int r = m_dead ? 0 : sd_bus_process(m_bus, nullptr);
        if (r < 0) m_dead = true; // the bus went away: the program goes on without it
        // Also after the connection broke: calls that had arrived still run, and Send drops their
        // replies.
        const bool ran = RunQueued();
        if (r <= 0 && !ran) break;
    }
    // Sending may only have put replies into the connection's buffer; this writes them out before
    // the thread turns to other work.
    if (!m_dead) sd_bus_flush(m_bus);
    {
        std::lock_guard hold(m_lock);
        // Counted on a dead connection too, since the watcher waits for the count to move before
        // it looks at m_dead and ends.
        ++m_rounds;
    }
    m_processed.notify_all();
}

// May be entered again from a call it runs, when that call fires an event and CallSink waits.
// Hence each entry leaves its container before it is worked on: the inner run then cannot take it
// a second time, and the outer one holds no iterator the inner one could break.
bool CAutomationBus::RunQueued() {
    bool ran = false;
    // Advices found without their sink go before the calls read after that answer.
    while (!m_missing.empty()) {
        const auto it = m_advices.find(m_missing.back());
        m_missing.pop_back();
        ran = true;
        if (it == m_advices.end()) continue;
        SAdvice advice = std::move(it->second);
        m_advices.erase(it);
        EndAdvice(advice);
    }
    while (!m_queue.empty()) {
        // The local keeps the message alive until Run returns, including the strings that Run and
        // its helpers read straight out of it.
        CMessage m = std::move(m_queue.front());
        m_queue.pop_front();
        ran = true;
        Run(m.get());
    }
    return ran;
}

// The first call of a client costs a round trip to the bus; later ones use the stored answer. If
// the question fails, the client counts as another user, and that answer is stored as well.
bool CAutomationBus::SameUser(const std::string& sender) {
    if (const auto it = m_sameUser.find(sender); it != m_sameUser.end()) return it->second;
    sd_bus_creds* creds = nullptr;
    uid_t uid = 0;
    // The bus tells the user its peer connected as (its effective one).
    bool same = sd_bus_get_name_creds(m_bus, sender.c_str(), SD_BUS_CREDS_EUID, &creds) >= 0 &&
                sd_bus_creds_get_euid(creds, &uid) >= 0 && uid == ::geteuid();
    sd_bus_creds_unref(creds);
    m_sameUser[sender] = same;
    return same;
}

void CAutomationBus::Run(sd_bus_message* m) {
    if (sd_bus_message_is_signal(m, nullptr, nullptr) > 0) {
        const char *name = nullptr, *before = nullptr, *after = nullptr;
        // The signal carries a name, its old owner and its new one. A unique name with an empty
        // new owner, such as ":1.42", ":1.42", "", means that the connection ended. Other names
        // are passed over, because holders and advices are kept by unique name.
        if (sd_bus_message_read(m, "sss", &name, &before, &after) >= 0 && name[0] == ':' && !*after)
            ClientLeft(name);
        return;
    }
    const char* sender = sd_bus_message_get_sender(m);
    const std::string caller = sender ? sender : "";
    // This comes before any look at path or member, so introspection and property reads are
    // refused to other users as well.
    if (caller.empty() || !SameUser(caller)) {
        ReplyError(m, kAccessDenied, "Only programs of the user who runs the workstation may drive it");
        return;
    }
    const std::string path = sd_bus_message_get_path(m);
    const std::string iface = sd_bus_message_get_interface(m) ? sd_bus_message_get_interface(m) : "";
    const std::string member = sd_bus_message_get_member(m);
    if (iface == "org.freedesktop.DBus.Introspectable" && member == "Introspect") return Introspect(m, caller, path);
    if (iface == "org.freedesktop.DBus.Properties") return RunProperties(m, caller, member);
    if (path == m_root) {
        if (iface == kClassObjectsInterface && member == "CreateObject") return RunCreateObject(m, caller);
        return ReplyError(m, kUnknownMethod, "The class objects answer " + std::string(kClassObjectsInterface));
    }
    if (path == m_typeLibPath)
        return ReplyError(m, kUnknownMethod, "The type library describes interfaces; it has no members to call");
    SHeldObject* object = ObjectAt(path);
    // An object that only other clients hold gets the same answer as one that does not exist.
    if (!object || !object->holders.count(caller))
        return ReplyError(m, kUnknownObject, "No object of this client at " + path);
    if (iface == kObjectInterface) {
        if (member == "Release") {
            if (!sd_bus_message_has_signature(m, "")) return ReplyError(m, kInvalidArgs, "Release takes no arguments");
            // This may erase the entry that object points to, so the rest of the branch works with
            // the message alone.
            Release(caller, path);
            CMessage reply;
            if (sd_bus_message_new_method_return(m, reply.out()) >= 0) Send(m, reply.get());
            return;
        }
        if (member == "Advise") return RunAdvise(m, caller, *object);
        if (member == "Unadvise") return RunUnadvise(m, caller);
        return ReplyError(m, kUnknownMethod, "No member " + member + " in " + iface);
    }
    RunObjectCall(m, caller, *object);
}

// The library describes interfaces of several objects, so the object itself is asked whether it
// answers this one. Event interfaces are turned away first, as the clients implement those. The
// pointer received is dropped again: calls go through the object's IDispatch.
const SBusInterface* CAutomationBus::ServedInterface(SHeldObject& object, const std::string& name) {
    const SBusInterface* iface = m_lib->Find(name);
    if (!iface || iface->events) return nullptr;
    CComPtr<IUnknown> answered;
    if (FAILED(object.dispatch->QueryInterface(iface->type->guid, reinterpret_cast<void**>(&answered))))
        return nullptr;
    return iface;
}

// Interface, member and signature are settled before an argument is read, so a mismatch is
// answered without touching the object.
void CAutomationBus::RunObjectCall(sd_bus_message* m, const std::string& caller, SHeldObject& object) {
    const std::string name = sd_bus_message_get_interface(m) ? sd_bus_message_get_interface(m) : "";
    const SBusInterface* iface = ServedInterface(object, name);
    if (!iface) return ReplyError(m, kUnknownInterface, "The object does not answer " + name);
    const SBusMethod* method = CBusTypeLib::FindMethod(*iface, sd_bus_message_get_member(m));
    if (!method) return ReplyError(m, kUnknownMethod, std::string("No member ") + sd_bus_message_get_member(m));
    // The expected signature is the joined signatures of the inputs: "s" and "i" make "si". The
    // temporary string lives to the end of the whole condition, so the pointer from c_str holds
    // during the call.
    if (!sd_bus_message_has_signature(m, [&] {
            std::string s;
            for (const SBusArg& a : method->ins) s += a.signature;
            return s;
        }().c_str()))
        return ReplyError(m, kInvalidArgs, "The arguments do not match " + method->name);
    CCallerPaths paths(*this, caller);
    std::vector<VARIANT> ins;
    HRESULT hr = S_OK;
    for (const SBusArg& arg : method->ins) {
        VARIANT v;
        hr = ReadValue(m, arg.signature, &v, paths);
        if (FAILED(hr)) break;
        // The raw copy passes ownership to the vector, and only values that were read get there;
        // on a failure the loop below clears exactly those.
        ins.push_back(v);
    }
    if (FAILED(hr)) {
        for (VARIANT& v : ins) VariantClear(&v);
        return ReplyError(m, kInvalidArgs, "The arguments of " + method->name + " cannot be read");
    }
    // A getter offered as a method is still called as a property read, the way the object's Invoke
    // expects it.
    const WORD flags = method->member->kind == INVOKE_PROPERTYGET ? DISPATCH_PROPERTYGET : DISPATCH_METHOD;
    Invoke(m, caller, object, *method->member, flags, ins, false);
}

// Takes over the values in ins and clears them whatever the outcome. The entry behind object may
// vanish during the call, so after it only the counted pointer target is used. With propertyValue,
// each output is wrapped in a variant, as the reply to a property Get requires.
void CAutomationBus::Invoke(sd_bus_message* m, const std::string& caller, SHeldObject& object,
                            const TYPELIB_MEMBER& member, WORD flags, std::vector<VARIANT>& ins, bool propertyValue) {
    // The arguments in the member's order: inputs as read, outputs as slots
    // the member writes through; the retval comes back as the result.
    const UINT count = member.paramCount;
    // Both vectors get their full size now, because args and params hold addresses of their
    // elements that growth would make stale.
    std::vector<VARIANT> slots(count);
    std::vector<VARIANT> args(count);
    std::size_t in = 0;
    UINT argCount = 0;
    int retval = -1;
    for (UINT i = 0; i < count; ++i) {
        const TYPELIB_PARAM& p = member.params[i];
        slots[i] = VARIANT{};
        if (p.flags & PARAMFLAG_FRETVAL) {
            // A retval is not passed as an argument; the member delivers it through the result of
            // Invoke.
            retval = static_cast<int>(i);
            continue;
        }
        // IDispatch wants the last argument first, so the array fills from its end. With an input
        // a, an output b and a retval, count is 3: a goes to args[2], b to args[1], and rgvarg
        // points to args[1], which makes b rgvarg[0] and a rgvarg[1].
        VARIANT& arg = args[count - 1 - argCount++];
        VariantInit(&arg);
        if (!(p.flags & PARAMFLAG_FOUT)) {
            if (in < ins.size()) arg = ins[in++];
            continue;
        }
        // A slot of the declared type, written through a reference.
        slots[i].vt = static_cast<VARTYPE>(p.vt & ~VT_BYREF);
        arg.vt = static_cast<VARTYPE>(VT_BYREF | slots[i].vt);
        // For a VARIANT the reference leads to the whole slot, for other types to its value part,
        // whose union members share one address.
        arg.byref = slots[i].vt == VT_VARIANT ? static_cast<void*>(&slots[i]) : static_cast<void*>(&slots[i].llVal);
        // A VARIANT that holds nothing is marked empty, so that the member finds a valid one to
        // write to. The other slots keep their declared type, by which VariantClear later frees
        // what was written, a string for instance.
        if (slots[i].vt == VT_VARIANT) slots[i].vt = VT_EMPTY;
    }
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{argCount ? &args[count - argCount] : nullptr, nullptr, argCount, 0};
    if (flags == DISPATCH_PROPERTYPUT) {
        // The IDispatch convention for a property write: the new value is passed as an argument
        // named DISPID_PROPERTYPUT.
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    UINT argError = 0;
    CComPtr<IDispatch> target(object.dispatch); // the call may let the object go
    const HRESULT hr = target->Invoke(member.id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &exception,
                                      &argError);
    // The inputs in args are plain copies of these values, so clearing ins frees each of them
    // once; args itself must not be cleared.
    for (VARIANT& v : ins) VariantClear(&v);
    ins.clear();
    if (FAILED(hr)) {
        for (VARIANT& s : slots)
            if (s.vt != VT_EMPTY) VariantClear(&s);
        VariantClear(&result);
        return ReplyFailure(m, target, hr, exception);
    }
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    CMessage reply;
    HRESULT out = sd_bus_message_new_method_return(m, reply.out()) < 0 ? E_OUTOFMEMORY : S_OK;
    CCallerPaths paths(*this, caller);
    for (UINT i = 0; i < count && SUCCEEDED(out); ++i) {
        const TYPELIB_PARAM& p = member.params[i];
        // Only parameters flagged as outputs enter the reply, in the order the member declares
        // them. A retval needs that flag too and takes its value from result instead of a slot.
        if (!(p.flags & PARAMFLAG_FOUT)) continue;
        const VARIANT& value = static_cast<int>(i) == retval ? result : slots[i];
        if (propertyValue) {
            if (sd_bus_message_open_container(reply.get(), 'v', SignatureOf(p.vt).c_str()) < 0) out = E_FAIL;
            if (SUCCEEDED(out)) out = AppendValue(reply.get(), SignatureOf(p.vt), value, paths);
            if (SUCCEEDED(out) && sd_bus_message_close_container(reply.get()) < 0) out = E_FAIL;
        } else {
            out = AppendValue(reply.get(), SignatureOf(p.vt), value, paths);
        }
    }
    for (VARIANT& s : slots)
        if (s.vt != VT_EMPTY) VariantClear(&s);
    VariantClear(&result);
    // A value that cannot be written makes the half-built reply useless; it is dropped, and the
    // client gets an error in its place.
    if (FAILED(out)) return ReplyError(m, ErrorName(out).c_str(), "The result of the call cannot travel");
    Send(m, reply.get());
}

// Takes over the three strings of the exception and frees them. The text comes from the first
// source that has one: the exception's description, the object's LastError property, or the bare
// number, as in "HRESULT 0x80004005".
void CAutomationBus::ReplyFailure(sd_bus_message* m, IDispatch* object, HRESULT hr, const EXCEPINFO& exception) {
    // The object's last-error text tells the client why.
    std::string text;
    if (exception.bstrDescription) text = CString(exception.bstrDescription).ToUtf8();
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    wchar_t name[] = L"LastError";
    wchar_t* names[] = {name};
    DISPID id = 0;
    // LastError is looked up by name, as its id may differ from one class to the next. An object
    // without it leaves the text empty for the fallback below.
    if (text.empty() && object && SUCCEEDED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT value;
        VariantInit(&value);
        if (SUCCEEDED(object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                                     nullptr)) &&
            value.vt == VT_BSTR && value.bstrVal)
            text = CString(value.bstrVal).ToUtf8();
        VariantClear(&value);
    }
    if (text.empty()) text = "HRESULT 0x" + HResultText(hr);
    ReplyError(m, ErrorName(hr).c_str(), text);
}

void CAutomationBus::ReplyError(sd_bus_message* m, const char* name, const std::string& text) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // Where it needs to, sd-bus copies the name and text, which is why callers may pass the c_str
    // of a temporary and why the error is freed at the end.
    sd_bus_error_set(&error, name, text.c_str());
    CMessage reply;
    if (sd_bus_message_new_method_error(m, reply.out(), &error) >= 0) Send(m, reply.get());
    sd_bus_error_free(&error);
}

// The one way out for replies and errors, so the two tests hold for both: nothing is sent on a
// broken connection, or to a caller that asked for no reply. The message is borrowed and stays
// with the caller.
void CAutomationBus::Send(sd_bus_message* call, sd_bus_message* reply) {
    if (!m_dead && sd_bus_message_get_expect_reply(call) > 0) sd_bus_send(m_bus, reply, nullptr);
}

// The array is opened and closed although it stays empty, because the reply must still have the
// type of a property dictionary.
void CAutomationBus::ReplyNoProperties(sd_bus_message* m) {
    CMessage reply;
    if (sd_bus_message_new_method_return(m, reply.out()) >= 0 &&
        sd_bus_message_open_container(reply.get(), 'a', "{sv}") >= 0 &&
        sd_bus_message_close_container(reply.get()) >= 0)
        Send(m, reply.get());
}

// Get, Set and GetAll all start with the interface's name, so it is read before the member is
// looked at. Get and Set end in Invoke, which sends the reply; GetAll builds its own.
void CAutomationBus::RunProperties(sd_bus_message* m, const std::string& caller, const std::string& member) {
    const char* ifaceName = nullptr;
    if (sd_bus_message_read_basic(m, 's', &ifaceName) < 0) return ReplyError(m, kInvalidArgs, "No interface named");
    const std::string name = ifaceName;
    const std::string path = sd_bus_message_get_path(m);
    if (path == m_root || path == m_typeLibPath || path == m_objectsPath) {
        if (member != "GetAll") return ReplyError(m, kUnknownProperty, "No properties here");
        return ReplyNoProperties(m);
    }
    SHeldObject* object = ObjectAt(path);
    if (!object || !object->holders.count(caller))
        return ReplyError(m, kUnknownObject, "No object of this client at " + path);
    const SBusInterface* iface = ServedInterface(*object, name);
    if (!iface) {
        // The built-in object interface is not in the library and so is not found above, yet
        // introspection lists it. Tools that ask GetAll for each listed interface get an empty
        // answer instead of an error.
        if (member == "GetAll" && name == kObjectInterface) return ReplyNoProperties(m);
        return ReplyError(m, kUnknownInterface, "The object does not answer " + name);
    }
    if (member == "Get" || member == "Set") {
        const char* propertyName = nullptr;
        if (sd_bus_message_read_basic(m, 's', &propertyName) < 0)
            return ReplyError(m, kInvalidArgs, "No property named");
        const SBusProperty* property = CBusTypeLib::FindProperty(*iface, propertyName);
        if (!property) return ReplyError(m, kUnknownProperty, std::string("No property ") + propertyName);
        std::vector<VARIANT> ins;
        if (member == "Get") {
            if (!property->getter) return ReplyError(m, kPropertyReadOnly, "The property can only be written");
            return Invoke(m, caller, *object, *property->getter, DISPATCH_PROPERTYGET, ins, true);
        }
        if (!property->setter) return ReplyError(m, kPropertyReadOnly, "The property can only be read");
        CCallerPaths paths(*this, caller);
        VARIANT value;
        if (FAILED(ReadValue(m, "v", &value, paths))) return ReplyError(m, kInvalidArgs, "The value cannot be read");
        VARIANT converted;
        VariantInit(&converted);
        // The client may send another type than the setter declares; the value is converted where
        // VariantChangeType can do so, for example an integer for a floating-point property. A
        // setter that takes a VARIANT gets the value as it came, since VT_VARIANT is no type to
        // convert to.
        const VARTYPE vt = static_cast<VARTYPE>(property->setter->params[0].vt & ~VT_BYREF);
        const HRESULT hr = vt == VT_VARIANT ? VariantCopy(&converted, &value) : VariantChangeType(&converted, &value, 0, vt);
        VariantClear(&value);
        if (FAILED(hr)) return ReplyError(m, kInvalidArgs, "The value does not fit the property " + property->name);
        // The converted value now belongs to ins, and Invoke clears it.
        ins.push_back(converted);
        return Invoke(m, caller, *object, *property->setter, DISPATCH_PROPERTYPUT, ins, false);
    }
    if (member != "GetAll") return ReplyError(m, kUnknownMethod, "No member " + member);
    // Every property that can be read now; one whose getter fails is left out.
    CMessage reply;
    if (sd_bus_message_new_method_return(m, reply.out()) < 0 ||
        sd_bus_message_open_container(reply.get(), 'a', "{sv}") < 0)
        return ReplyError(m, kInvalidArgs, "No reply");
    CCallerPaths paths(*this, caller);
    // A reference of its own, since a getter may run code that lets the object go. The loop walks
    // the library's interface and not the table entry for the same reason.
    CComPtr<IDispatch> target(object->dispatch);
    for (const SBusProperty& property : iface->properties) {
        if (!property.getter) continue;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT value;
        VariantInit(&value);
        if (SUCCEEDED(target->Invoke(property.getter->id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                     &value, nullptr, nullptr))) {
            // The signature comes from the type the getter declares for its value, its first
            // parameter, and not from what the object returned.
            const std::string signature = SignatureOf(property.getter->params[0].vt);
            // One dictionary entry: the property's name, then a variant around the value. The
            // containers are closed in the reverse order of their opening.
            if (sd_bus_message_open_container(reply.get(), 'e', "sv") >= 0 &&
                sd_bus_message_append_basic(reply.get(), 's', property.name.c_str()) >= 0 &&
                sd_bus_message_open_container(reply.get(), 'v', signature.c_str()) >= 0 &&
                SUCCEEDED(AppendValue(reply.get(), signature, value, paths)) &&
                sd_bus_message_close_container(reply.get()) >= 0)
                sd_bus_message_close_container(reply.get());
        }
        VariantClear(&value);
    }
    if (sd_bus_message_close_container(reply.get()) < 0) return ReplyError(m, kInvalidArgs, "No reply");
    Send(m, reply.get());
}

// The class is looked up, its factory creates the object, and HandOut gives it a path with the
// caller as holder. Each step runs only if the one before succeeded, so hr names the first
// failure. If HandOut refuses, the local reference is the last one this function has, and it is
// released on return.
void CAutomationBus::RunCreateObject(sd_bus_message* m, const std::string& caller) {
    const char* name = nullptr;
    if (!sd_bus_message_has_signature(m, "s") || sd_bus_message_read_basic(m, 's', &name) <= 0)
        return ReplyError(m, kInvalidArgs, "CreateObject takes a ProgID or a CLSID, nothing else");
    const CString text = CString::FromUtf8(name);
    CLSID clsid{};
    // A leading brace marks a CLSID in its text form; other text is taken as a ProgID.
    HRESULT hr = text.Left(1) == L"{" ? CLSIDFromString(text.GetString(), &clsid)
                                      : CLSIDFromProgID(text.GetString(), &clsid);
    CComPtr<IClassFactory> factory;
    if (SUCCEEDED(hr)) hr = GetLocalServerClassObject(clsid, &factory);
    CComPtr<IUnknown> object;
    if (SUCCEEDED(hr)) hr = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object));
    std::string path;
    if (SUCCEEDED(hr)) hr = HandOut(caller, object, &path);
    if (FAILED(hr)) {
        const char* why = hr == CO_E_SERVER_STOPPING ? "the server is ending"
                          : hr == REGDB_E_CLASSNOTREG || hr == CO_E_CLASSSTRING
                              ? "no such class is served"
                              : "the class object could not create it";
        return ReplyError(m, ErrorName(hr).c_str(), std::string("Cannot create ") + name + ": " + why);
    }
    CMessage reply;
    if (sd_bus_message_new_method_return(m, reply.out()) >= 0 &&
        sd_bus_message_append_basic(reply.get(), 'o', path.c_str()) >= 0)
        Send(m, reply.get());
}

// The sink is registered with the object's connection point like any local COM sink, and from then
// on the point's calls reach the client through CBusSink::Invoke. The point accepts it before the
// advice enters m_advices, so a refusal leaves nothing to undo.
void CAutomationBus::RunAdvise(sd_bus_message* m, const std::string& caller, SHeldObject& object) {
    const char *ifaceName = nullptr, *sinkPath = nullptr;
    if (!sd_bus_message_has_signature(m, "so") || sd_bus_message_read(m, "so", &ifaceName, &sinkPath) < 0)
        return ReplyError(m, kInvalidArgs, "Advise takes an event interface and the sink's path");
    const SBusInterface* iface = m_lib->Find(ifaceName);
    if (!iface || !iface->events)
        return ReplyError(m, ErrorName(CONNECT_E_NOCONNECTION).c_str(),
                          std::string(ifaceName) + " is no event interface of the library");
    CComPtr<IConnectionPointContainer> container;
    HRESULT hr = object.dispatch->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    CComPtr<IConnectionPoint> point;
    if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(iface->type->guid, &point);
    CComPtr<CBusSink> sink(new CBusSink(this, caller, sinkPath, iface));
    DWORD cookie = 0;
    if (SUCCEEDED(hr)) hr = point->Advise(sink.get(), &cookie);
    if (FAILED(hr))
        return ReplyError(m, ErrorName(hr).c_str(), std::string("The object has no events of ") + ifaceName);
    // The client gets a number from this counter and not the point's cookie, because two
    // connection points may give out the same cookie.
    const DWORD advice = ++m_nextAdvice;
    m_advices[advice] = SAdvice{caller, point, cookie, sink, nullptr};
    CMessage reply;
    if (sd_bus_message_new_method_return(m, reply.out()) >= 0 &&
        sd_bus_message_append_basic(reply.get(), 'u', &advice) >= 0)
        Send(m, reply.get());
    // Sent after the reply to Advise, so the client has its answer first. The path still points
    // into the message, which the caller of Run keeps alive.
    ProbeSink(advice, caller, sinkPath);
}

// If the question cannot be sent, the advice simply stays without a probe; a missing sink then
// shows at the first event that waits for a reply.
void CAutomationBus::ProbeSink(DWORD advice, const std::string& client, const std::string& path) {
    const auto it = m_advices.find(advice);
    if (it == m_advices.end() || m_dead) return;
    auto probe = std::make_unique<SSinkProbe>();
    probe->bus = this;
    probe->advice = advice;
    CMessage call;
    if (sd_bus_message_new_method_call(m_bus, call.out(), client.c_str(), path.c_str(),
                                       "org.freedesktop.DBus.Introspectable", "Introspect") < 0 ||
        sd_bus_call_async(m_bus, &probe->slot, call.get(), &CAutomationBus::OnSinkProbed, probe.get(),
                          m_replyTimeoutUs) < 0)
        return;
    // The advice owns the probe, so ending the advice also cancels the question. The move leaves
    // the probe at the address sd-bus was given.
    it->second.probe = std::move(probe);
}

// Runs inside sd_bus_process and so does not call the connection point: it cuts the sink off at
// once and leaves the Unadvise to RunQueued.
int CAutomationBus::OnSinkProbed(sd_bus_message* reply, void* data, sd_bus_error*) {
    const auto* probe = static_cast<SSinkProbe*>(data);
    CAutomationBus* self = probe->bus;
    // No object at the path: an error that says so, or an introspection that
    // names no interface there (what a connection answers for a path it
    // serves nothing at). No answer in time tells nothing.
    bool missing = false;
    if (sd_bus_message_is_method_error(reply, nullptr) > 0) {
        // Only this error proves that the path is empty. Others, such as a time-out or an unknown
        // method, may come from a client that does serve the sink, and the advice stays.
        missing = sd_bus_error_has_name(sd_bus_message_get_error(reply), SD_BUS_ERROR_UNKNOWN_OBJECT);
    } else {
        const char* xml = nullptr;
        missing = sd_bus_message_read_basic(reply, 's', &xml) > 0 && xml && !std::strstr(xml, "<interface");
    }
    const auto it = self->m_advices.find(probe->advice);
    if (missing && it != self->m_advices.end()) {
        it->second.sink->Detach();
        self->m_missing.push_back(probe->advice);
    }
    return 1;
}

// Called when an event met no object, possibly while the connection point is still going through
// its sinks. Therefore the advices are only detached and noted here, and Unadvise follows in
// RunQueued.
void CAutomationBus::DropSink(const std::string& client, const std::string& path) {
    for (auto& [cookie, advice] : m_advices)
        if (advice.client == client && advice.sink->IsAt(path)) {
            advice.sink->Detach();
            m_missing.push_back(cookie);
        }
}

// Callers take the advice out of m_advices first, as Unadvise may run code that changes the table.
// The sink is detached before that, so an event fired during Unadvise fails instead of reaching
// the client.
void CAutomationBus::EndAdvice(SAdvice& advice) {
    advice.sink->Detach();
    advice.point->Unadvise(advice.pointCookie);
}

void CAutomationBus::RunUnadvise(sd_bus_message* m, const std::string& caller) {
    std::uint32_t cookie = 0;
    if (!sd_bus_message_has_signature(m, "u") || sd_bus_message_read_basic(m, 'u', &cookie) < 0)
        return ReplyError(m, kInvalidArgs, "Unadvise takes the cookie Advise gave, nothing else");
    const auto it = m_advices.find(cookie);
    // Another client's cookie is answered like an unknown one.
    if (it == m_advices.end() || it->second.client != caller)
        return ReplyError(m, ErrorName(CONNECT_E_NOCONNECTION).c_str(), "No such connection of this client");
    SAdvice advice = std::move(it->second);
    m_advices.erase(it);
    advice.probe.reset();
    advice.sink->Detach();
    // The same steps as EndAdvice, written out because the client is told the point's result.
    const HRESULT hr = advice.point->Unadvise(advice.pointCookie);
    if (FAILED(hr)) return ReplyError(m, ErrorName(hr).c_str(), "The connection could not be ended");
    CMessage reply;
    if (sd_bus_message_new_method_return(m, reply.out()) >= 0) Send(m, reply.get());
}

// Written by hand because OnMessage takes introspection calls away from sd-bus too. The answer
// depends on the caller: it lists only the objects this client holds.
void CAutomationBus::Introspect(sd_bus_message* m, const std::string& caller, const std::string& path) {
    std::string xml = "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n";
    if (path == m_root) {
        AppendStandardInterfacesXml(xml);
        xml += "  <interface name=\"" + std::string(kClassObjectsInterface) +
               "\">\n    <method name=\"CreateObject\">\n"
               "      <arg name=\"progId\" type=\"s\" direction=\"in\"/>\n"
               "      <arg name=\"object\" type=\"o\" direction=\"out\"/>\n    </method>\n  </interface>\n";
        xml += "  <node name=\"TypeLib\"/>\n  <node name=\"objects\"/>\n";
    } else if (path == m_typeLibPath) {
        AppendStandardInterfacesXml(xml);
        // Here the event interfaces are described as well, which is where a client learns what its
        // sink has to implement.
        for (const SBusInterface& iface : m_lib->All()) AppendInterfaceXml(xml, iface);
    } else if (path == m_objectsPath) {
        // Child names are relative: under ".../objects" the path ".../objects/7" gives "7". The
        // added one skips the slash.
        for (const auto& [objectPath, object] : m_objects)
            if (object.holders.count(caller)) xml += "  <node name=\"" + objectPath.substr(path.size() + 1) + "\"/>\n";
    } else if (SHeldObject* object = ObjectAt(path); object && object->holders.count(caller)) {
        AppendStandardInterfacesXml(xml);
        xml += "  <interface name=\"" + std::string(kObjectInterface) +
               "\">\n    <method name=\"Release\"/>\n    <method name=\"Advise\">\n"
               "      <arg name=\"eventInterface\" type=\"s\" direction=\"in\"/>\n"
               "      <arg name=\"sink\" type=\"o\" direction=\"in\"/>\n"
               "      <arg name=\"cookie\" type=\"u\" direction=\"out\"/>\n    </method>\n"
               "    <method name=\"Unadvise\">\n      <arg name=\"cookie\" type=\"u\" direction=\"in\"/>\n"
               "    </method>\n  </interface>\n";
        // ServedInterface filters out what the object does not answer, and the event interfaces
        // with it.
        for (const SBusInterface& iface : m_lib->All())
            if (ServedInterface(*object, iface.name)) AppendInterfaceXml(xml, iface);
    } else {
        return ReplyError(m, kUnknownObject, "No object at " + path);
    }
    xml += "</node>\n";
    CMessage reply;
    if (sd_bus_message_new_method_return(m, reply.out()) >= 0 &&
        sd_bus_message_append_basic(reply.get(), 's', xml.c_str()) >= 0)
        Send(m, reply.get());
}

// Gives an object its path for a client and records the client as a holder, so each object in a
// reply or an event has to be released by that client or goes when it leaves. An object without
// IDispatch is refused with E_NOINTERFACE, as it could not be called.
HRESULT CAutomationBus::HandOut(const std::string& client, IUnknown* object, std::string* path) {
    // D-Bus has no null path, so "/" stands for no object; HeldObject turns it back into null.
    if (!object) {
        *path = "/";
        return S_OK;
    }
    CComPtr<IUnknown> identity;
    CComPtr<IDispatch> dispatch;
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) ||
        FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return E_NOINTERFACE;
    // COM returns the same IUnknown pointer for the same object, so an object handed out again,
    // even through another interface, keeps its path.
    auto known = m_paths.find(identity.get());
    if (known == m_paths.end()) {
        const std::string newPath = m_objectsPath + "/" + std::to_string(++m_nextObject);
        SHeldObject& held = m_objects[newPath];
        held.path = newPath;
        held.identity = identity.get();
        // This reference keeps the object alive while the entry exists, and with it the uncounted
        // identity that m_paths uses as its key.
        held.dispatch = dispatch;
        known = m_paths.emplace(identity.get(), newPath).first;
    }
    m_objects[known->second].holders.insert(client);
    *path = known->second;
    return S_OK;
}

// The counterpart of HandOut for paths that clients send. The pointer returned carries a reference
// for the caller; on failure it is null.
HRESULT CAutomationBus::HeldObject(const std::string& client, const std::string& path, IDispatch** object) {
    *object = nullptr;
    if (path == "/") return S_OK;
    SHeldObject* held = ObjectAt(path);
    if (!held || !held->holders.count(client)) return E_INVALIDARG;
    *object = held->dispatch;
    (*object)->AddRef();
    return S_OK;
}

// The pointer stays valid while other entries come and go, but not past the release of this one;
// look it up again after a call that may run foreign code.
SHeldObject* CAutomationBus::ObjectAt(const std::string& path) {
    const auto it = m_objects.find(path);
    return it == m_objects.end() ? nullptr : &it->second;
}

void CAutomationBus::Release(const std::string& client, const std::string& path) {
    SHeldObject* object = ObjectAt(path);
    // Nothing more happens if the path is unknown, if the client was no holder, or if other
    // holders remain.
    if (!object || !object->holders.erase(client) || !object->holders.empty()) return;
    // The last holder went: the object goes once it is out of the tables,
    // since its end may run anything (the program's end among it).
    CComPtr<IDispatch> last = object->dispatch;
    // The key is read from the entry, so this line has to come before the entry itself is erased.
    m_paths.erase(object->identity);
    m_objects.erase(path);
}

// Does for a vanished client what it would have done itself with Unadvise and Release.
void CAutomationBus::ClientLeft(const std::string& client) {
    m_sameUser.erase(client);
    std::vector<SAdvice> advices;
    // The advices are collected before one is ended, because Unadvise can run code that changes
    // m_advices under the iterator.
    for (auto it = m_advices.begin(); it != m_advices.end();) {
        if (it->second.client == client) {
            advices.push_back(std::move(it->second));
            it = m_advices.erase(it);
        } else {
            ++it;
        }
    }
    for (SAdvice& advice : advices) EndAdvice(advice);
    // Copies of the paths, since Release erases from the map and still needs its path argument
    // afterwards.
    std::vector<std::string> held;
    for (const auto& [path, object] : m_objects)
        if (object.holders.count(client)) held.push_back(path);
    for (const std::string& path : held) Release(client, path);
}

// Runs on the owner's thread in the middle of the object's event. Unless the member is marked as
// needing no reply, it returns when the client has answered, the time-out has passed or the
// connection has broken, and other calls are served until then.
HRESULT CAutomationBus::CallSink(const std::string& client, const std::string& path, const SBusInterface& iface,
                                 const SBusMethod& method, DISPPARAMS* params) {
    if (!m_bus || m_dead) return RPC_E_DISCONNECTED;
    CMessage call;
    if (sd_bus_message_new_method_call(m_bus, call.out(), client.c_str(), path.c_str(), iface.name.c_str(),
                                       method.name.c_str()) < 0)
        return RPC_E_DISCONNECTED;
    // The arguments come last first; the member's parameters give their types.
    CCallerPaths paths(*this, client);
    const UINT given = params ? params->cArgs : 0;
    if (given != method.ins.size()) return DISP_E_BADPARAMCOUNT;
    for (UINT i = 0; i < given; ++i) {
        // The arguments lie in reverse: with three given, the first parameter is rgvarg[2].
        // Objects among them are handed out to the client, which becomes a holder.
        const HRESULT hr = AppendValue(call.get(), method.ins[i].signature, params->rgvarg[given - 1 - i], paths);
        if (FAILED(hr)) return hr;
    }
    if (method.member->flags & MEMBERFLAG_NOREPLY) {
        sd_bus_message_set_expect_reply(call.get(), 0);
        // Success means here that the event was sent; whether the client has such an object stays
        // unknown.
        return sd_bus_send(m_bus, call.get(), nullptr) < 0 ? RPC_E_DISCONNECTED : S_OK;
    }
    struct SWait {
        bool done = false;
        bool noObject = false;
        // The result if the connection breaks before a reply comes.
        HRESULT hr = RPC_E_DISCONNECTED;
    } wait;
    sd_bus_slot* slot = nullptr;
    const auto onReply = [](sd_bus_message* reply, void* state, sd_bus_error*) -> int {
        auto* w = static_cast<SWait*>(state);
        w->done = true;
        const sd_bus_error* error = sd_bus_message_is_method_error(reply, nullptr) ? sd_bus_message_get_error(reply) : nullptr;
        w->hr = error ? HResultOfError(error) : S_OK;
        // Only noted inside the callback; DropSink is called once the wait is over.
        w->noObject = error && sd_bus_error_has_name(error, SD_BUS_ERROR_UNKNOWN_OBJECT);
        return 1;
    };
    if (sd_bus_call_async(m_bus, &slot, call.get(), onReply, &wait, m_replyTimeoutUs) < 0) return RPC_E_DISCONNECTED;
    // Calls that arrive meanwhile are served, as the sink may call back.
    while (!wait.done && !m_dead) {
        const int r = sd_bus_process(m_bus, nullptr);
        if (r < 0) {
            m_dead = true;
            break;
        }
        // RunQueued stands first so that it runs in each pass. Only when no call ran and sd-bus
        // had nothing to process may the thread block.
        if (RunQueued() || r > 0) continue;
        // No limit is needed: sd-bus wakes for the time-out of its own pending calls and then
        // delivers an error reply, which ends the loop.
        if (sd_bus_wait(m_bus, UINT64_MAX) < 0) m_dead = true;
    }
    // After a broken connection the call may still be pending, and its callback holds the address
    // of a local variable; dropping the slot cancels it before this function returns.
    sd_bus_slot_unref(slot);
    // The client serves no object there: its sink's later events go nowhere.
    if (wait.noObject) DropSink(client, path);
    // Calls read meanwhile may wait unseen by the watcher: a round for them.
    if (m_wake) m_wake();
    return wait.hr;
}

} // namespace
} // namespace NPlat

// The entry point of the automation server in the services module, which
// the platform library loads when the server first starts (automationbus.cpp).
extern "C" __attribute__((visibility("default"))) NPlat::IAutomationBusBackend* LvAutomationBus() {
    // Created at the first call and shared by later ones; the caller gets a borrowed pointer and
    // must not delete it. The server has to be stopped before static objects are destroyed, since
    // a std::thread that is still joinable then ends the program through std::terminate.
    static NPlat::CAutomationBus s_bus;
    return &s_bus;
}
