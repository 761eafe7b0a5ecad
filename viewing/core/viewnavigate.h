// NViewNavigate: the previous/next move through the worklist the user works
// from (leave the studies on show, take the next item, load it into the
// same viewer desktop), the replace step other view commands share, the
// check that a special command suits the viewed studies' statuses, and
// closing the viewer. User-interface thread only.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "platform/cstring.h"
#include "viewing/core/viewload.h"

class CDStudy;
class IRisBase;
class IRisList;
class CSpecialCommand;

namespace NViewNavigate {

// endOfList is cleared and stays clear: the end of the list is a failed move.
bool MoveToItem(bool next, bool* endOfList, const CSpecialCommand* command, bool automation);
// The items loaded into the active desktop's record, replacing its studies;
// on failure a viewer over another desktop is closed by posting, and the
// program's main viewer stays, showing nothing. selections (may be null) gets
// the key notes the load asks to select.
bool ReplaceViewedStudies(const RGR<IRisBase>& items, IRisList* list,
                          NViewLoad::KeyNoteSelections* selections = nullptr);
// Whether the command may be given for every study not marked by the
// worklist; text (may be null) gets the refusal with a line per refused study.
bool CheckSpecialCommand(const RG<CDStudy*>& studies, const CSpecialCommand& command, CString* text);
bool CloseViewer(bool leave, bool post);
// Automation clients steer previous and next: a server with one viewer
// desktop and someone listening; the user's click is then only told.
bool IsAutomationNavigating();
void FireUserClicked(bool next);
void FireUserNavigated();

} // namespace NViewNavigate
