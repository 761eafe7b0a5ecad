// CThrobCmd: the worker thread of a command queue. Its work is the queue's
// ExecuteAction; the queue's thread strategy, when there is one, runs at
// the thread's start and end.
#pragma once

#include "basecraft/throb.h"

class CCmdQueue;
class IGThreadStrategy;

class CThrobCmd : public CGThrob {
public:
    // The queue and the strategy are not owned; both outlive the thread.
    CThrobCmd(const CString& name, const CString& prefix, tagCOINIT apartment, CCmdQueue* queue,
              IGThreadStrategy* strategy);

protected:
    bool InitInstance() override;
    int ExitInstance() override;
    void ExecuteAction() override;

private:
    CCmdQueue* m_pQueue;
    IGThreadStrategy* m_pStrategy;
};
