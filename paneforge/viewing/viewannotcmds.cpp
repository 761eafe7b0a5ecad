/*
 * Implements the annotation commands on two opposite steps, Attach and Detach. Creating, deleting
 * and pasting are these steps in one order or the other, an edit swaps the annotation for its
 * earlier copy, and font and line style change the annotation in place. Attach writes to the
 * target fixed at construction, while Detach asks the annotation where it is now.
 */
#include "paneforge/viewing/viewannotcmds.h"

#include "pixelvane/annot.h"
#include "pixelvane/imagecontext.h"

CUIViewAnnotCmdBase::CUIViewAnnotCmdBase(CVAnnot* annot, CVImageContext* target, int undoMode)
    : CUIViewCmdBase(undoMode, false), m_annot(annot), m_target(target) {}

// Defined here because the header only declares CVAnnot, whose full type the counted references
// need. A copied command shares the annotation and target with its source.
CUIViewAnnotCmdBase::~CUIViewAnnotCmdBase() = default;
CUIViewAnnotCmdBase::CUIViewAnnotCmdBase(const CUIViewAnnotCmdBase&) = default;
CUIViewAnnotCmdBase& CUIViewAnnotCmdBase::operator=(const CUIViewAnnotCmdBase&) = default;

// Both contexts are checked because the annotation may currently belong to another context than
// the target, or to none.
bool CUIViewAnnotCmdBase::IsValidAfterDelete(const CVImageContext* deleted) {
    if (deleted && deleted == m_target.get()) return false;
    return !m_annot || m_annot->GetImageContext() != deleted;
}

bool CUIViewAnnotCmdBase::Attach() {
    if (!m_annot || !m_target) return false;
    if (m_annot->IsShutter()) {
        m_target->SetShutter(m_annot.get());
        return true;
    }
    // An annotation already listed (a fresh drawing) is not listed twice.
    for (const auto& listed : m_target->GetImageAnnots())
        if (listed.get() == m_annot.get()) return true;
    m_target->AddImageAnnot(m_annot.get());
    return true;
}

// Returns false when the annotation is in no context, so detaching it a second time fails instead
// of touching the target.
bool CUIViewAnnotCmdBase::Detach() {
    if (!m_annot) return false;
    CVImageContext* context = m_annot->GetImageContext();
    if (!context) return false;
    if (m_annot->IsShutter())
        context->SetShutter(nullptr);
    else
        context->RemoveImageAnnot(m_annot);
    return true;
}

namespace {
// A null annotation gives a null target, with which Attach and Detach both fail.
CVImageContext* AnnotCmdContextOf(CVAnnot* annot) { return annot ? annot->GetImageContext() : nullptr; }
} // namespace

CUIViewAnnotCmdCreate::CUIViewAnnotCmdCreate(CVAnnot* annot)
    : CUIViewAnnotCmdBase(annot, AnnotCmdContextOf(annot), 1) {}

// The context is taken now, while the annotation still belongs to it; after Execute has detached
// it, the target is what Undo relies on.
CUIViewAnnotCmdDelete::CUIViewAnnotCmdDelete(CVAnnot* annot)
    : CUIViewAnnotCmdBase(annot, AnnotCmdContextOf(annot), 1) {}

CUIViewAnnotCmdPaste::CUIViewAnnotCmdPaste(CVAnnot* copy, CVImageContext* target)
    : CUIViewAnnotCmdBase(copy, target, 1) {}

CUIViewAnnotCmdEdit::CUIViewAnnotCmdEdit(CVAnnot* annot) : CUIViewAnnotCmdBase(annot, AnnotCmdContextOf(annot), 1) {}

bool CUIViewAnnotCmdEdit::Execute() {
    if (!m_annot) return false;
    m_copy = m_annot->CreateCopy();
    return true;
}

// The state before the edit takes the edited annotation's place; the
// command then holds the edited one as its copy.
bool CUIViewAnnotCmdEdit::Undo() {
    // Detaching comes before the swap because Detach works on m_annot, which must still be the
    // edited annotation. Attach then puts the copy into the target.
    if (!Detach()) return false;
    if (m_copy) std::swap(m_annot, m_copy);
    return Attach();
}

CUIViewAnnotCmdFont::CUIViewAnnotCmdFont(CVAnnot* annot, const CCtlFontInfo& font)
    : CUIViewAnnotCmdBase(annot, AnnotCmdContextOf(annot), 1), m_font(font) {}

// The old font is saved before the new one is set, as Undo has nothing else to restore from.
bool CUIViewAnnotCmdFont::Execute() {
    if (!m_annot) return false;
    m_saved = m_annot->GetFontInfo();
    m_annot->SetFontInfo(m_font);
    return true;
}

bool CUIViewAnnotCmdFont::Undo() {
    if (m_undoMode != 1 || !m_annot) return false;
    m_annot->SetFontInfo(m_saved);
    return true;
}

CUIViewAnnotCmdStyle::CUIViewAnnotCmdStyle(CVAnnot* annot, int lineStyle)
    : CUIViewAnnotCmdBase(annot, AnnotCmdContextOf(annot), 1), m_style(lineStyle) {}

// With style 0 in place and 2 wanted, this saves 0 and sets 2, and Undo sets 0 again.
bool CUIViewAnnotCmdStyle::Execute() {
    if (!m_annot) return false;
    m_saved = m_annot->GetLineStyle();
    m_annot->SetLineStyle(m_style);
    return true;
}

bool CUIViewAnnotCmdStyle::Undo() {
    if (m_undoMode != 1 || !m_annot) return false;
    m_annot->SetLineStyle(m_saved);
    return true;
}
