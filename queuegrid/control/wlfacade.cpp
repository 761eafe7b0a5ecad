// The facade of the view manager, and the subject and observer instances
// of the view events that this library provides to the modules.
#include "queuegrid/control/wlfacade.h"

#include "queuegrid/control/wlviewmgr.h"

CUIWLViewMgr* CUIWLFacade::ViewMgr() { return CUIWLViewMgr::Instance(); }

template class TSubject<CUIWLViewEvent>;
template class TISubject<CUIWLViewEvent>;
template class TIObserver<CUIWLViewEvent>;
