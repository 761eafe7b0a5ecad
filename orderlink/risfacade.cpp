#include "orderlink/risfacade.h"

#include "orderlink/instanceholder.h"
#include "orderlink/rismanager.h"

namespace {

TRInstanceHolder<CRRisManager>& Holder() {
    static TRInstanceHolder<CRRisManager> holder;
    return holder;
}

} // namespace

CRRisManager* CRRisManager::Instance() {
    return Holder().Get([] { return new CRRisManager; });
}

void CRRisManager::Terminate() { Holder().Reset(); }

namespace NRRisFacade {

IRisAccess* Access() { return CRRisManager::Instance(); }
IRisConfig* Config() { return CRRisManager::Instance(); }
TISubject<CRRisEvent>* Event() { return CRRisManager::Instance(); }
IRisEventSink* EventSink() { return CRRisManager::Instance(); }

} // namespace NRRisFacade
