/*
 * Runs the two cutline commands against the image context each command is bound to; without a
 * context both return false and change nothing.
 */
#include "toolsuite/commands/cutlineviewcmds.h"

#include "pixelvane/annotcls.h"
#include "pixelvane/imagecontext.h"

template <>
bool CUIViewCmdT<EVCutlinesShow, 0>::Execute() {
    CVImageContext* context = GetContext();
    if (!context) return false;
    m_saved = context->GetCutlinesShow();
    context->SetCutlinesShow(m_value);
    return true;
}

CCmdShowCutlineSet::CCmdShowCutlineSet(const CGUID& seriesUID, bool show, int index, CVImageContext* context)
    : CUIViewContextCmdBase(2, false, context), m_seriesUID(seriesUID), m_show(show), m_index(index) {}

bool CCmdShowCutlineSet::Execute() {
    CVImageContext* context = GetContext();
    if (!context) return false;
    const RGR<CVAnnotCLS>& sets = context->GetCutlineSets();
    // The index is range-checked and then confirmed by series UID, so an image that lists its sets
    // in another order falls through to the search.
    if (m_index >= 0 && m_index < sets.GetSize() && sets[m_index]->GetSeriesUID() == m_seriesUID) {
        sets[m_index]->SetVisibleFlag(m_show);
        return true;
    }
    for (int i = 0; i < sets.GetSize(); ++i)
        if (sets[i]->GetSeriesUID() == m_seriesUID) {
            sets[i]->SetVisibleFlag(m_show);
            break;
        }
    // Finding no set of this series also counts as success: only a missing context makes the
    // command fail.
    return true;
}

std::unique_ptr<CUIViewContextCmdBase> CCmdShowCutlineSet::Clone(CVImageContext* context) const {
    return std::make_unique<CCmdShowCutlineSet>(m_seriesUID, m_show, m_index, context);
}
