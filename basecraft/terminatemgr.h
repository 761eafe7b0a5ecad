// CGTerminateable and CGTerminateMgr: objects that hold threads, sessions or
// other resources that must be closed before the process ends register with
// the terminate manager, which the application terminates at exit, the last
// registered first.
#pragma once

class CGTerminateable {
public:
    // Unregisters the object.
    virtual ~CGTerminateable();
    virtual void Terminate() = 0;
};

class CGTerminateMgr {
public:
    // Ignored while Terminate() runs.
    static void Register(CGTerminateable* object);
    // The first occurrence goes from the registered list, or else from the terminated one.
    static void Unregister(CGTerminateable* object);
    // Terminates every registered object, the last registered first. An
    // exception from one goes to the crash handler and the others still run.
    // Terminated objects stay listed as such until they unregister.
    static void Terminate();

private:
    // The critical section s_critsec, the registered and terminated lists and
    // the terminating flag; built on first use and never destroyed, so that
    // objects may register during static construction and unregister during
    // static destruction.
    struct CState;
    static CState& State();
};
