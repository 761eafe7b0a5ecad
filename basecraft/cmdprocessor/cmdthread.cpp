/*
 * Binds a throb thread to a command queue and nests the optional strategy's calls inside the base
 * class's start and end.
 */
#include "basecraft/cmdprocessor/cmdthread.h"

#include "basecraft/cmdprocessor/cmdqueue.h"

CThrobCmd::CThrobCmd(const CString& name, const CString& prefix, tagCOINIT apartment, CCmdQueue* queue,
                     IGThreadStrategy* strategy)
    : CGThrob(name, prefix, apartment), m_pQueue(queue), m_pStrategy(strategy) {
    SetTerminateTimeout(1000);
}

bool CThrobCmd::InitInstance() {
    if (!CGThrob::InitInstance()) return false;
    return !m_pStrategy || m_pStrategy->OnThreadStart();
}

int CThrobCmd::ExitInstance() {
    const int strategyCode = m_pStrategy ? m_pStrategy->OnThreadEnd() : 0;
    const int ownCode = CGThrob::ExitInstance();
    // The base's nonzero code wins: base 3 with strategy 5 returns 3, base 0 returns 5.
    return ownCode != 0 ? ownCode : strategyCode;
}

void CThrobCmd::ExecuteAction() { m_pQueue->ExecuteAction(); }
