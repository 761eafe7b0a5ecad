/*
 * Runs a special command through the caller's steps, stopping at the first one that refuses, and
 * ends by closing the viewer or moving to another item.
 */
#include "viewing/core/specialcommandrun.h"

#include "viewing/ui/lvoskemgr.h"
#include "viewing/ui/oskeentry.h"
#include "widgetry/msgstr.h"

namespace NViewSpecial {

void Run(UINT id, const CLVOskeMgr& commands, const SSteps& steps) {
    // This step may be left unset, which skips the stop; the others are called without a test and
    // must be set.
    if (steps.composeJobShown && steps.composeJobShown()) return;
    COskeEntry* entry = commands.FindCommand(id);
    if (!entry) return;
    CString text = CUIMsgStr(kNotApplicable, 0).ToString();
    if (!steps.appliesToStudies(entry->GetCommand(), &text)) {
        steps.warn(text);
        return;
    }
    if (entry->GetNextItem() == COskeEntry::NEXT_CLOSE_VIEWER) {
        if (steps.leave(&entry->GetCommand())) steps.closeViewerNow();
        return;
    }
    steps.moveToItem(entry->GetNextItem() == COskeEntry::NEXT_NEXT_ITEM, &entry->GetCommand());
}

} // namespace NViewSpecial
