// Conversions between UID lists of the rest of the system (RG<CGUID>) and
// the multi-valued UID fields of service messages. UID texts pass
// unchanged: no trimming, no syntax test, no de-duplication, same order.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "fieldkit/vmfield.h"

// Replaces the field's elements with one per UID.
void ConvertFromRgUid(CD_OSTREL_VM<CD_OSTREL_UI>* field, const RG<CGUID>& uids);
// Replaces the list's entries with one UID per element.
void ConvertToRgUid(RG<CGUID>* uids, const CD_OSTREL_VM<CD_OSTREL_UI>& field);
CGUID ToUID(const CD_OSTREL_UI& field);
// A NUL-terminated text in the ANSI code page (NFieldKit::GetAnsiCodePage); null gives an empty UID.
CGUID ToUID(const char* text);
