// CUIWLMsgActivate: tells every worklist tree of the process that one of them
// became the active tree; trees observe its class-wide subject.
#pragma once

#include "basecraft/messages.h"

class CUIWLMsgActivate : public TMsg<CUIWLMsgActivate> {};
