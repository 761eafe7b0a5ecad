// CGCmdProcessor: runs commands one at a time on a worker thread of its own,
// each at or after the tick at which it is due, and, while updates are on,
// hands every change of a command's state to its observers as a snapshot
// (CGMsgCmdUpdate) — on the user-interface thread, or at once on the
// command's thread with synchronous updates. Progress is thinned: while one
// progress update of a command is on its way, later ones are dropped, and
// the one delivered carries the latest progress.
#pragma once

#include "basecraft/cmdprocessor/cmd.h"
#include "basecraft/cmdprocessor/cmdstate.h"
#include "basecraft/messages.h"
#include "basecraft/throb.h"
#include "platform/cstring.h"

#include <atomic>
#include <memory>

class CCmdQueue;
class CGCmdProcessor;
class IGThreadStrategy;

// The posted form of an update: which processor and command, and the state then.
class CMsgCmdUpdateImpl : public TMsg<CMsgCmdUpdateImpl> {
public:
    CMsgCmdUpdateImpl(CGCmdProcessor* processor, long id, std::unique_ptr<CGCmdState> state)
        : m_pProcessor(processor), m_nId(id), m_pState(std::move(state)) {}
    CGCmdProcessor* GetProcessor() const { return m_pProcessor; }
    long GetId() const { return m_nId; }
    const CGCmdState* GetState() const { return m_pState.get(); }

private:
    CGCmdProcessor* m_pProcessor;
    long m_nId;
    std::unique_ptr<CGCmdState> m_pState;
};

// What the observers of a processor receive: the command's id and its state.
class CGMsgCmdUpdate {
public:
    CGMsgCmdUpdate(long id, std::unique_ptr<CGCmdState> state) : m_nId(id), m_pState(std::move(state)) {}
    long GetId() const { return m_nId; }
    // Never null.
    const CGCmdState* GetState() const { return m_pState.get(); }

private:
    long m_nId;
    std::unique_ptr<CGCmdState> m_pState;
};

class CGCmdProcessor : public ICmdUpdateTarget, public TIObserver<CMsgCmdUpdateImpl>, public TSubject<CGMsgCmdUpdate> {
public:
    // The thread gets the name, prefix and apartment; updates start off.
    CGCmdProcessor(const CString& name, const CString& prefix, tagCOINIT apartment,
                   std::unique_ptr<IGThreadStrategy> strategy, bool synchronousUpdates);
    // Stops the thread after cancelling the running command; see ~CCmdQueue.
    virtual ~CGCmdProcessor();
    CGCmdProcessor(const CGCmdProcessor&) = delete;
    CGCmdProcessor& operator=(const CGCmdProcessor&) = delete;

    // The command's id, or -1 when it could not be queued.
    long AddCommand(ref_ptr<CGCmd> command);
    // Takes a queued command out, or asks the running one to cancel; false
    // when no command has the id.
    bool CancelCommand(long id);
    bool CancelAll();
    // A copy of the state of the queued or running command; null when there
    // is none or it has no state.
    std::unique_ptr<CGCmdState> GetState(long id);
    // A command is queued or running.
    bool IsProcessing() const;
    // On the user-interface thread (it attaches to the posted updates there).
    void EnableUpdates(bool on);

protected:
    void TerminateThrob();
    // On the command's thread: a snapshot to the observers (see above).
    void SendUpdate(CGCmd* command) override;
    // On the delivering thread: refreshes a progress snapshot and notifies.
    void OnNotify(const CMsgCmdUpdateImpl& update) override;

private:
    std::unique_ptr<CCmdQueue> m_pQueue;
    std::atomic<bool> m_bUpdates{false};
    const bool m_bSynchronous;
};
