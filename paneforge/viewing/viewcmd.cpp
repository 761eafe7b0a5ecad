#include "paneforge/viewing/viewcmd.h"

#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surface.h"

CUIViewContextCmdBase::CUIViewContextCmdBase(int undoMode, bool runAsync, CVImageContext* context)
    : CUIViewCmdBase(undoMode, runAsync), m_context(context) {}

CUIViewContextCmdBase::CUIViewContextCmdBase(const CUIViewContextCmdBase& other) = default;

CUIViewContextCmdBase::~CUIViewContextCmdBase() = default;

CUIViewCmdPanning::CUIViewCmdPanning(const NVTransform::CSizeImg& delta, bool undoable, bool keep,
                                     CVImageContext* context)
    : CUIViewContextCmdBase(undoable ? 1 : 0, false, context), m_delta(delta), m_keep(keep) {}

bool CUIViewCmdPanning::Execute() {
    CVImageContext* context = GetContext();
    if (!context) return false;
    const NVTransform::CSizeImg current = context->GetImageOffset();
    if (m_undoMode == 1) m_saved = current;
    Apply({current.cx + m_delta.cx, current.cy + m_delta.cy});
    return true;
}

bool CUIViewCmdPanning::Undo() {
    if (m_undoMode != 1 || !GetContext()) return false;
    Apply(m_saved);
    return true;
}

// Through the viewport that shows the context, so that a blended picture
// moves along; directly when nothing shows it.
void CUIViewCmdPanning::Apply(const NVTransform::CSizeImg& offset) {
    CVImageContext* context = GetContext();
    CVSurface* surface = context->GetSurface();
    if (!surface) {
        context->SetImageOffset(offset);
        return;
    }
    if (auto* viewport = dynamic_cast<CUIViewport*>(surface->GetWindow())) viewport->SetImageOffset(offset);
}

std::unique_ptr<CUIViewContextCmdBase> CUIViewCmdPanning::Clone(CVImageContext* context) const {
    auto copy = std::make_unique<CUIViewCmdPanning>(m_delta, m_undoMode == 1, m_keep, context);
    copy->m_saved = m_saved;
    return copy;
}

CUIViewCmdWindow::CUIViewCmdWindow(const CDWindowLevel& level, bool first, CVImageContext* context)
    : CUIViewContextCmdBase(2, false, context), m_level(level), m_first(first) {}

bool CUIViewCmdWindow::Execute() {
    CVImageContext* context = GetContext();
    if (!context) return false;
    context->SetWindowLevel(m_level);
    return true;
}

std::unique_ptr<CUIViewContextCmdBase> CUIViewCmdWindow::Clone(CVImageContext* context) const {
    return std::make_unique<CUIViewCmdWindow>(m_level, m_first, context);
}

bool CUIViewCmdProcessor::StoreCommand(std::unique_ptr<CUIViewCmdBase> command) {
    if (!command) return false;
    if (!command->Execute()) return false;
    switch (command->GetUndoMode()) {
    case 1: m_top = std::move(command); break;
    case 2: m_top.reset(); break;
    default: break;
    }
    return true;
}

bool CUIViewCmdProcessor::UndoLastCommand() {
    if (!CanUndoLastCommand()) return false;
    if (!m_top->Undo()) return false;
    m_top.reset();
    return true;
}
