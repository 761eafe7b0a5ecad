#include "basecraft/terminatemgr.h"

#include "basecraft/crashhandler_guard.h"
#include "basecraft/rg.h"
#include "platform/syncobjects.h"

struct CGTerminateMgr::CState {
    // Never held while an object's Terminate() runs, so that it may unregister.
    CCriticalSection s_critsec;
    RG<CGTerminateable*> s_rgptermRegistered;
    RG<CGTerminateable*> s_rgptermTerminated;
    bool s_bTerminating = false;
};

CGTerminateMgr::CState& CGTerminateMgr::State() {
    static auto* state = new CState;
    return *state;
}

namespace {

bool RemoveFirstTerminateable(RG<CGTerminateable*>& list, CGTerminateable* object) {
    for (int i = 0; i < list.GetSize(); ++i) {
        if (list[i] == object) {
            list.RemoveAt(i);
            return true;
        }
    }
    return false;
}

} // namespace

CGTerminateable::~CGTerminateable() { CGTerminateMgr::Unregister(this); }

void CGTerminateMgr::Register(CGTerminateable* object) {
    CState& s = State();
    CCritSecLock lock(s.s_critsec);
    if (!s.s_bTerminating) s.s_rgptermRegistered.Add(object);
}

void CGTerminateMgr::Unregister(CGTerminateable* object) {
    CState& s = State();
    CCritSecLock lock(s.s_critsec);
    if (!RemoveFirstTerminateable(s.s_rgptermRegistered, object))
        RemoveFirstTerminateable(s.s_rgptermTerminated, object);
}

void CGTerminateMgr::Terminate() {
    CState& s = State();
    {
        CCritSecLock lock(s.s_critsec);
        s.s_bTerminating = true;
    }
    for (;;) {
        CGTerminateable* object = nullptr;
        {
            CCritSecLock lock(s.s_critsec);
            if (s.s_rgptermRegistered.IsEmpty()) break;
            const int last = s.s_rgptermRegistered.GetUpperBound();
            object = s.s_rgptermRegistered[last];
            s.s_rgptermRegistered.RemoveAt(last);
            s.s_rgptermTerminated.Add(object);
        }
        NGCrashHandler::RunGuarded([object] { object->Terminate(); });
    }
    CCritSecLock lock(s.s_critsec);
    s.s_bTerminating = false;
}
