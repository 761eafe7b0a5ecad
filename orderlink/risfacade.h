// NRRisFacade: the process-wide entry to the RIS layer. Every module
// reaches the RIS manager through these functions and never names it; each
// returns a part of the one manager, made on first use (null only when it
// could not be made).
#pragma once

#include "orderlink/orderlinkapi.h"

class CRRisEvent;
class IRisAccess;
class IRisConfig;
class IRisEventSink;
template <class T>
class TISubject;

namespace NRRisFacade {

LV_ORDERLINK_API IRisAccess* Access();
LV_ORDERLINK_API IRisConfig* Config();
// Observers of the events that RIS implementations raise attach here.
LV_ORDERLINK_API TISubject<CRRisEvent>* Event();
// Where RIS implementations hand their events.
LV_ORDERLINK_API IRisEventSink* EventSink();

} // namespace NRRisFacade
