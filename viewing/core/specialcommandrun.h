// NViewSpecial: carries out one of the user's special commands on the viewed
// studies: refuses it when a study's status does not allow it, else leaves
// the studies with the command and closes the viewer, or moves to the next or
// previous worklist item with it. The steps come from the caller (the command
// handler gives the viewer's own), so the order and the stops are one thing.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <functional>

class CLVOskeMgr;
class CSpecialCommand;

namespace NViewSpecial {

// The message shown when the command does not apply, and its caption.
inline constexpr UINT kNotApplicable = 15113;
inline constexpr UINT kCaption = 15074;

struct SSteps {
    // A compose job is shown on the active viewer desktop.
    std::function<bool()> composeJobShown;
    // Whether the command applies to the status of every viewed study; may
    // replace the text to show when it does not.
    std::function<bool(const CSpecialCommand& command, CString* text)> appliesToStudies;
    // Shows the text with the caption and the warning icon.
    std::function<void(const CString& text)> warn;
    // Leaves the viewed studies with the command: whether the viewer may go on.
    std::function<bool(CSpecialCommand* command)> leave;
    // Closes the viewer at once, without leaving a second time.
    std::function<void()> closeViewerNow;
    // Moves to the next (true) or the previous worklist item with the command.
    std::function<void(bool next, CSpecialCommand* command)> moveToItem;
};

// Nothing when no entry has the id or a compose job is shown. The command
// is carried out as the entry stands; nothing is started outside the viewer.
void Run(UINT id, const CLVOskeMgr& commands, const SSteps& steps);

} // namespace NViewSpecial
