// The default and automated protocol sets of one module and monitor
// configuration: each a key with one numbered sub-key per protocol, held in
// memory in priority order (the smallest number first).
#pragma once

#include "basecraft/keyenum.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "layoutrules/hangingprotocol.h"
#include "widgetry/monitorconfig.h"

namespace NHPSets {

// " <rows>x<columns>", the tail of the set keys' names ("Buttons 1x2").
CString ConfigText(const CCtlMonitorConfig& config);

// Reads every protocol below parent into set; a protocol that cannot be
// opened or fails its check is left out (10712, 10711). True when all were read.
bool RestoreHPs(CGKeyEnumParent& parent, RGQ<CVHangingProtocol>& set, bool isDefault, const CCtlMonitorConfig& config,
                bool mergeMachineLayer);

// Writes the removals, additions and changes to parent and applies them to
// set, which is left in priority order. added and changed are emptied
// (their protocols join set or are deleted); removed is cleared but its
// protocols belong to the caller. Every step is tried; true when all succeeded.
bool SaveHPChanges(RGQ<CVHangingProtocol>& added, RGQ<CVHangingProtocol>& changed, RG<CVHangingProtocol*>& removed,
                   CGKeyEnumParent& parent, RGQ<CVHangingProtocol>& set);

// The first protocol of set with hp's name, or -1.
int FindHP(const RGQ<CVHangingProtocol>& set, const CVHangingProtocol& hp);

// Sorts by priority; equal priorities are logged (10705).
void SortByPriority(RGQ<CVHangingProtocol>& set);

} // namespace NHPSets
