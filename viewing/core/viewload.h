// NViewLoad: a worklist selection turned into one load item per study, each
// to be locked and loaded for viewing.
#pragma once

#include "basecraft/rgq.h"
#include "basecraft/rgr.h"

class CDStudy;
class CDlgViewLoadResult;
class CLoadItem;
class CSelectionCreator;
class IRisBase;
class IRisWorkListItem;

namespace NViewLoad {

// Appends a load item per study of the selection, or adds the selected item
// to the study's existing one; what cannot be loaded is reported to result.
// A study that is neither the store's nor the archive's needs a local copy
// unless loadWithoutLocalCopy (Direct View) is set.
void BuildLoadItems(const RGR<IRisBase>& selection, RGQ<CLoadItem>* items, CDlgViewLoadResult* result,
                    bool loadWithoutLocalCopy, bool priorView);
// One item, by the study it belongs to; false when it was refused.
bool AddLoadItem(IRisBase* item, RGQ<CLoadItem>* items, CDlgViewLoadResult* result, bool loadWithoutLocalCopy,
                 bool archivePriors);

// Whether the worklist that lists the entry takes its priors from the
// enterprise archive first: the studies are then loaded from there.
bool IsFirstPriorSourceArchive(IRisWorkListItem* entry);

// What a study loaded without images refers to, entered into the creator
// for a second pass: a study of key-image notes whole; otherwise the studies
// and series its non-image objects name (identical documents, then the
// evidence of the requested procedure, else its own referenced series).
void CollectReferences(CSelectionCreator* creator, CDStudy* study);

} // namespace NViewLoad
