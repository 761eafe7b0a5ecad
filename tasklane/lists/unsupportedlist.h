// The answer of a definition whose live list this library cannot make:
// error 12751 and "not supported", so that the RIS layer asks the next
// implementation.
#pragma once

#include "orderlink/risresult.h"

class CMetaListItem;

RISRESULT RefuseList(const CMetaListItem& definition);
