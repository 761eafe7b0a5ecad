// Messages and observers. A subject notifies its observers synchronously on
// the calling thread. A message class T bundles one subject shared by all
// messages of the class: TMsgSync<T> messages are delivered at once on the
// sender's thread; TMsg<T> messages (CGMsgBase) are posted and delivered on
// the user-interface thread, or on a given thread, in the order they were
// posted. Messages are created with new and deleted by their delivery.
#pragma once

#include "basecraft/rg.h"
#include "platform/msgqueue.h"
#include "platform/sync.h"

#include <functional>
#include <memory>
#include <type_traits>

class CWinThread;
class CGMsgIdle;

template <class T>
class TIObserver {
public:
    virtual void OnNotify(const T& message) = 0;

protected:
    ~TIObserver() = default;
};

template <class T>
class TISubject {
public:
    virtual void AttachObserver(TIObserver<T>* observer) = 0;
    virtual void DetachObserver(TIObserver<T>* observer) = 0;
    virtual bool HasObservers() = 0;

protected:
    ~TISubject() = default;
};

// Observers are not owned: each detaches itself before it is destroyed. A
// subject is used on one thread only.
template <class T>
class TSubject : public TISubject<T> {
public:
    // An observer attached twice is notified twice.
    void AttachObserver(TIObserver<T>* observer) override { m_observers.Add(observer); }
    // Removes the first registration; nothing when there is none.
    void DetachObserver(TIObserver<T>* observer) override {
        for (int i = 0; i < m_observers.GetSize(); ++i) {
            if (m_observers[i] == observer) {
                m_observers.RemoveAt(i);
                return;
            }
        }
    }
    bool HasObservers() override { return !m_observers.IsEmpty(); }

    // Notifies a copy of the list in order of attachment, so that observers
    // may attach and detach (themselves too) from inside OnNotify: changes
    // count from the next notification. An exception from an observer stops
    // the notification and passes to the caller.
    void NotifyObservers(const T& message) const {
        const RG<TIObserver<T>*> observers = m_observers;
        for (TIObserver<T>* observer : observers) observer->OnNotify(message);
    }

private:
    RG<TIObserver<T>*> m_observers;
};

class CGMsgBase {
public:
    virtual ~CGMsgBase() = default;
    // Hands the message over: to the given thread's queue, or without one to
    // the user-interface thread's message channel, or while that does not
    // exist to the application's main thread. The message is deleted when
    // no post succeeded. True when it was posted.
    bool Post(CWinThread* thread = nullptr);
    // Delivers the message on the receiving thread.
    virtual void Send() = 0;
};

// The base of every posted message class T : TMsg<T>.
template <class T>
class TMsg : public CGMsgBase {
public:
    // Notifies the observers of the class, then deletes the message (also
    // when an observer throws).
    void Send() override {
        std::unique_ptr<TMsg> self(this);
        s_dispatcher.NotifyObservers(static_cast<const T&>(*this));
    }

    static void AttachObserver(TIObserver<T>* observer) { s_dispatcher.AttachObserver(observer); }
    static void DetachObserver(TIObserver<T>* observer) { s_dispatcher.DetachObserver(observer); }
    static bool HasObservers() { return s_dispatcher.HasObservers(); }

    inline static TSubject<T> s_dispatcher;
};

namespace NMessageImpl {
// Posts WM_KICKIDLE to the application's main thread, when there is one.
void KickIdle();
} // namespace NMessageImpl

// The base of every message class T : TMsgSync<T> that is sent at once.
template <class T>
class TMsgSync {
public:
    // Notifies on the calling thread, then deletes the message (also when an observer throws).
    virtual void Send() {
        std::unique_ptr<T> self(static_cast<T*>(this));
        s_dispatcher.NotifyObservers(*self);
    }

    // The first observer of the idle message also starts idle processing,
    // even if no other message arrives.
    static void AttachObserver(TIObserver<T>* observer) {
        const bool first = !s_dispatcher.HasObservers();
        s_dispatcher.AttachObserver(observer);
        if constexpr (std::is_same_v<T, CGMsgIdle>) {
            if (first) NMessageImpl::KickIdle();
        }
    }
    static void DetachObserver(TIObserver<T>* observer) { s_dispatcher.DetachObserver(observer); }
    static bool HasObservers() { return s_dispatcher.HasObservers(); }

    inline static TSubject<T> s_dispatcher;

protected:
    ~TMsgSync() = default;
};

// The user-interface thread's message channel: a queue that stands in for
// the hidden "Message" window. The user-interface loop runs the queued
// messages with DispatchMessages; a wake handler lets a loop that does not
// wait on GetMessageEvent() (Qt's) learn that messages wait.
namespace NMessageImpl {

// Creates the channel once, owned by the calling thread: the
// user-interface thread. A second call does nothing.
void InitMsg();
// False, with the message deleted, when the channel does not exist.
bool PostMessageW(std::unique_ptr<CGMsgBase> message);
// Delivers on the user-interface thread and waits until Send() has run
// there; on that thread itself, at once. The waiting also ends, with
// false, when the calling thread's terminate event comes before the
// user-interface thread took the message.
bool SendMessageW(std::unique_ptr<CGMsgBase> message);
// The same for a message the caller keeps; its Send() decides whether it
// survives. False, with nothing done, without the channel.
bool SendMessageW(CGMsgBase& message);

// Runs, on the user-interface thread, the messages queued when it is
// called, one at a time in order; returns how many ran. Nothing on other
// threads. An exception from an observer passes to the caller; the
// messages after it stay queued.
int DispatchMessages();
// Signalled while messages wait in the channel; null without the channel.
HANDLE GetMessageEvent();
// Called on the posting thread after each message was queued.
void SetWakeHandler(std::function<void()> wake);

// The last step at exit: the messages still queued are deleted
// undelivered, waiting senders get false, and the channel goes. From then
// on everything behaves as before InitMsg.
void ExitMsg();

// A thread message: runs a posted message (WM_USER, the message in
// wParam; a null one is ignored). False for other messages.
bool DispatchThreadMessage(const MSG& msg);

} // namespace NMessageImpl
