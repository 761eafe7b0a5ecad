// The facade of the view manager, and the subject and observer instances
// of the worklist control's and views' events that the modules observe.
#include "queuegrid/control/wlfacade.h"

#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlviewmgr.h"

CUIWLViewMgr* CUIWLFacade::ViewMgr() { return CUIWLViewMgr::Instance(); }

template class TSubject<CUIWLEvent>;
template class TSubject<CUIWLViewEvent>;
template class TISubject<CUIWLEvent>;
template class TISubject<CUIWLViewEvent>;
template class TIObserver<CUIWLViewEvent>;
template class TIObserver<CUIMsgWLSetView>;
