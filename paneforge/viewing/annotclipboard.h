// NUIAnnotClipboard: the process's one list of copied annotations. It holds
// the annotations themselves; pasting makes the copies. Viewports fill and
// read it; it is emptied whenever the studies it may come from go away.
#pragma once

#include "basecraft/rgr.h"

class CVAnnot;

namespace NUIAnnotClipboard {

void Set(CVAnnot* annot);
// An empty list leaves the clipboard as it is.
void Set(const RGR<CVAnnot>& annots);
void Clear();
bool IsEmpty();
// Whether the first annotation held is a shutter.
bool HoldsShutter();
// The annotations held, in order.
RGR<CVAnnot> Get();

} // namespace NUIAnnotClipboard
