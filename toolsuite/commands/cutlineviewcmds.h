// The two view commands of the cutline commands: the display mode of the
// cutlines (a value switch of the image context, never undone) and the
// visibility of the cutline set of one series on every image of a scope.
#pragma once

#include "paneforge/viewing/viewcmds.h"

#include "basecraft/guid.h"
#include "pixelvane/orient.h"

// The display mode's switch reads and writes the context's cutline mode.
template <>
bool CUIViewCmdT<EVCutlinesShow, 0>::Execute();
using CUIViewCmdCutlinesShow = CUIViewCmdT<EVCutlinesShow, 0>;

// Shows or hides the set of one series. The index is where the set sits on
// the image the command began on: a short cut only, since other images of
// the scope may list the series elsewhere.
class CCmdShowCutlineSet : public CUIViewContextCmdBase {
public:
    CCmdShowCutlineSet(const CGUID& seriesUID, bool show, int index, CVImageContext* context);
    bool Execute() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;

private:
    CGUID m_seriesUID;
    bool m_show;
    int m_index;
};
