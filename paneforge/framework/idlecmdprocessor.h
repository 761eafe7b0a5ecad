// CIdleCmdProcessor: runs queued commands on the user-interface thread, one
// per idle pass of the message loop, so that work which must not block the
// screen needs no thread of its own.
#pragma once

#include "basecraft/appmessages.h"
#include "basecraft/cmdprocessor/cmd.h"
#include "basecraft/refobject.h"
#include "platform/cstring.h"

#include <deque>

class CIdleCmdProcessor : public TIObserver<CGMsgIdle> {
public:
    // Attached to the idle message with an empty queue; the first idle pass
    // finds nothing and detaches. The two names are for derived classes.
    CIdleCmdProcessor(const CString& name, const CString& shortName);
    virtual ~CIdleCmdProcessor();
    CIdleCmdProcessor(const CIdleCmdProcessor&) = delete;
    CIdleCmdProcessor& operator=(const CIdleCmdProcessor&) = delete;

    // Queues the command at the back; a null one is ignored.
    void AddCommand(ref_ptr<CGCmd> command);
    // Drops every queued command unrun.
    void Clear();
    int GetCount() const { return static_cast<int>(m_queue.size()); }
    bool IsAttached() const { return m_attached; }

    // Runs the oldest queued command.
    void OnNotify(const CGMsgIdle& idle) override;

private:
    void Attach();
    void Detach();

    std::deque<ref_ptr<CGCmd>> m_queue;
    bool m_attached = false;
};
