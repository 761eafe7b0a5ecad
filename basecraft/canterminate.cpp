#include "basecraft/canterminate.h"

#include "platform/winthread.h"

#include <new>

CCanTerminate::CCanTerminate() : m_hTerminate(NPlat::CreateEvent(true, false)) {
    if (!m_hTerminate) throw std::bad_alloc();
}

CCanTerminate::~CCanTerminate() { NPlat::CloseHandle(m_hTerminate); }

void CCanTerminate::SetTerminateEvent() { NPlat::SetEvent(m_hTerminate); }

bool CCanTerminate::IsTerminateEventSignaled() const {
    return NPlat::WaitForSingleObject(m_hTerminate, 0) == WAIT_OBJECT_0;
}

HANDLE GetCurrentTerminateEvent() {
    auto* owner = dynamic_cast<CCanTerminate*>(AfxGetThread());
    return owner ? owner->GetTerminateEvent() : nullptr;
}
