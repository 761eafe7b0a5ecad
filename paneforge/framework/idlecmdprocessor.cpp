#include "paneforge/framework/idlecmdprocessor.h"

CIdleCmdProcessor::CIdleCmdProcessor(const CString& name, const CString& shortName) {
    (void)name;
    (void)shortName;
    Attach();
}

CIdleCmdProcessor::~CIdleCmdProcessor() { Detach(); }

void CIdleCmdProcessor::Attach() {
    if (m_attached) return;
    CGMsgIdle::AttachObserver(this);
    m_attached = true;
}

void CIdleCmdProcessor::Detach() {
    if (!m_attached) return;
    CGMsgIdle::DetachObserver(this);
    m_attached = false;
}

void CIdleCmdProcessor::AddCommand(ref_ptr<CGCmd> command) {
    if (!command) return;
    m_queue.push_back(std::move(command));
    Attach();
}

void CIdleCmdProcessor::Clear() {
    m_queue.clear();
    Detach();
}

// Detaching first and attaching again only while work is left makes one
// pass run at most one command (one added meanwhile waits for a later
// pass) and lets an empty queue cost the loop nothing.
void CIdleCmdProcessor::OnNotify(const CGMsgIdle& idle) {
    (void)idle;
    Detach();
    if (m_queue.empty()) return;
    ref_ptr<CGCmd> command = m_queue.front();
    m_queue.pop_front();
    command->Execute(nullptr);
    if (!m_queue.empty()) Attach();
}
