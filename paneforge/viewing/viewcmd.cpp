/*
 * Runs view commands and keeps at most one of them for undo, in a single slot. The context command
 * base holds the image context its command works on and finds the blend context by way of the
 * viewport showing it.
 */
#include "paneforge/viewing/viewcmd.h"

#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surface.h"

CUIViewContextCmdBase::CUIViewContextCmdBase(int undoMode, bool runAsync, CVImageContext* context)
    : CUIViewCmdBase(undoMode, runAsync), m_context(context) {}

CUIViewContextCmdBase::CUIViewContextCmdBase(const CUIViewContextCmdBase& other) = default;

CUIViewContextCmdBase& CUIViewContextCmdBase::operator=(const CUIViewContextCmdBase& other) = default;

CUIViewContextCmdBase::~CUIViewContextCmdBase() = default;

void CUIViewContextCmdBase::Bind(CVImageContext* context) { m_context = context; }

// Any missing link, or a window that is not a viewport, gives null.
CVImageContext* CUIViewContextCmdBase::GetBlendContext() const {
    CVImageContext* context = GetContext();
    CVSurface* surface = context ? context->GetSurface() : nullptr;
    auto* viewport = surface ? dynamic_cast<CUIViewport*>(surface->GetWindow()) : nullptr;
    return viewport ? viewport->GetBlendContext() : nullptr;
}

bool CUIViewCmdProcessor::StoreCommand(std::unique_ptr<CUIViewCmdBase> command) {
    if (!command) return false;
    if (!command->Execute()) return false;
    // A command that failed never gets here, so the slot keeps its content. Mode 0 also leaves an
    // older command undoable, mode 1 replaces it and mode 2 empties the slot.
    switch (command->GetUndoMode()) {
    case 0: return true;
    case 1: m_top = std::move(command); return true;
    case 2: m_top.reset(); return true;
    default: return false;
    }
}

// A failed undo keeps the command in the slot; a successful one drops it, so there is no redo.
bool CUIViewCmdProcessor::UndoLastCommand() {
    if (!CanUndoLastCommand()) return false;
    if (!m_top->Undo()) return false;
    m_top.reset();
    return true;
}
