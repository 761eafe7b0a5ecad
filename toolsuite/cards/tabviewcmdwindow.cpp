/*
 * Adds an undo to the window command: Execute saves the windows of the image and of its blend
 * partner before the base class replaces them, and Undo writes them back.
 */
#include "toolsuite/cards/tabviewcmdwindow.h"

#include "pixelvane/imagecontext.h"

CLVTabViewCmdWindow::CLVTabViewCmdWindow(const CDWindowLevel& level, bool first, CVImageContext* context)
    : CUIViewCmdWindow(level, first, context) {
    m_undoMode = 1;
}

bool CLVTabViewCmdWindow::Execute() {
    CVImageContext* context = GetContext();
    if (!context) return false;
    // As stored: an automatic window stays automatic when it comes back.
    m_saved = context->GetWindowLevel(false);
    CVImageContext* blend = GetBlendContext();
    m_hadBlend = blend != nullptr;
    if (blend) m_savedBlend = blend->GetWindowLevel(false);
    return CUIViewCmdWindow::Execute();
}

bool CLVTabViewCmdWindow::Undo() {
    CVImageContext* context = GetContext();
    if (!context) return false;
    context->SetWindowLevel(m_saved);
    // The blend window is restored only if a blend context existed at Execute and exists now;
    // otherwise m_savedBlend was never filled or has no target.
    if (CVImageContext* blend = GetBlendContext(); blend && m_hadBlend) blend->SetWindowLevel(m_savedBlend);
    return true;
}

std::unique_ptr<CUIViewContextCmdBase> CLVTabViewCmdWindow::Clone(CVImageContext* context) const {
    auto copy = std::make_unique<CLVTabViewCmdWindow>(*this);
    copy->Bind(context);
    return copy;
}
