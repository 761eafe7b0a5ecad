// CUIWLFacade: how other modules reach the worklist view manager.
#pragma once

class CUIWLViewMgr;

class CUIWLFacade {
public:
    static CUIWLViewMgr* ViewMgr();
    CUIWLFacade& operator=(const CUIWLFacade&) { return *this; }
};
