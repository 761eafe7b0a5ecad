#include "basecraft/cmdprocessor/cmdprocessor.h"

#include "basecraft/cmdprocessor/cmdqueue.h"

CGCmdProcessor::CGCmdProcessor(const CString& name, const CString& prefix, tagCOINIT apartment,
                               std::unique_ptr<IGThreadStrategy> strategy, bool synchronousUpdates)
    : m_pQueue(std::make_unique<CCmdQueue>(name, prefix, apartment, std::move(strategy))),
      m_bSynchronous(synchronousUpdates) {}

CGCmdProcessor::~CGCmdProcessor() {
    // Commands still running report to nobody from here on.
    if (m_bUpdates.exchange(false)) {
        m_pQueue->EnableUpdates(nullptr);
        TMsg<CMsgCmdUpdateImpl>::DetachObserver(this);
    }
    m_pQueue.reset();
}

long CGCmdProcessor::AddCommand(ref_ptr<CGCmd> command) {
    if (!command) return -1;
    const long id = command->GetId();
    return m_pQueue->AddCommand(std::move(command)) ? id : -1;
}

bool CGCmdProcessor::CancelCommand(long id) { return m_pQueue->RemoveCommand(id); }

bool CGCmdProcessor::CancelAll() { return m_pQueue->EmptyQueue(); }

std::unique_ptr<CGCmdState> CGCmdProcessor::GetState(long id) {
    const ref_ptr<CGCmd> command = m_pQueue->FindCommand(id);
    return command ? command->CloneState() : nullptr;
}

bool CGCmdProcessor::IsProcessing() const { return !m_pQueue->IsEmpty(); }

void CGCmdProcessor::EnableUpdates(bool on) {
    if (m_bUpdates.load() == on) return;
    if (on) {
        TMsg<CMsgCmdUpdateImpl>::AttachObserver(this);
        m_bUpdates = true;
        m_pQueue->EnableUpdates(this);
    } else {
        m_bUpdates = false;
        m_pQueue->EnableUpdates(nullptr);
        TMsg<CMsgCmdUpdateImpl>::DetachObserver(this);
    }
}

void CGCmdProcessor::TerminateThrob() { m_pQueue->TerminateThrob(); }

void CGCmdProcessor::SendUpdate(CGCmd* command) {
    if (!m_bUpdates.load() || !command) return;
    std::unique_ptr<CGCmdState> snapshot = command->CloneState();
    if (!snapshot) return;
    if (snapshot->GetState() == CMD_PROGRESSING && command->IsUpdatePending()) return;
    command->SetUpdatePending(true);
    auto* update = new CMsgCmdUpdateImpl(this, command->GetId(), std::move(snapshot));
    if (m_bSynchronous) {
        update->Send();
    } else if (!update->Post()) {
        // Nothing is on its way: the next progress must not wait for it.
        command->SetUpdatePending(false);
    }
}

void CGCmdProcessor::OnNotify(const CMsgCmdUpdateImpl& update) {
    if (update.GetProcessor() != this || !update.GetState()) return;
    std::unique_ptr<CGCmdState> snapshot = update.GetState()->Clone();
    if (const ref_ptr<CGCmd> command = m_pQueue->FindCommand(update.GetId())) {
        command->SetUpdatePending(false);
        if (snapshot->GetState() == CMD_PROGRESSING) {
            std::unique_ptr<CGCmdState> fresh = command->CloneState();
            // A state that has moved on sends an update of its own.
            if (!fresh || fresh->GetState() != CMD_PROGRESSING) return;
            snapshot = std::move(fresh);
        }
    } else if (snapshot->GetState() == CMD_PROGRESSING) {
        // The command has left the queue: its end has been told or is on its
        // way, and this older progress would take the observers backwards.
        return;
    }
    NotifyObservers(CGMsgCmdUpdate(update.GetId(), std::move(snapshot)));
}
