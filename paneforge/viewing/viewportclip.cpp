// Cut, copy and paste of annotations between images through the process's
// annotation clipboard: one annotation from its popup menu, all of an
// image, and pastes onto the shown image, every image of its series or of
// its study. A paste is one macro command, so a failed one stores nothing
// and a successful one is undone in one step.
#include "paneforge/viewing/viewport.h"

#include "modelcore/study.h"
#include "paneforge/viewing/annotclipboard.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewannotcmds.h"
#include "paneforge/viewing/viewcmd.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewmacro.h"
#include "paneforge/viewing/viewportids.h"
#include "pixelvane/annot.h"
#include "pixelvane/imagecontext.h"
#include "widgetry/messageboxes.h"

namespace Ids = NViewportIds;

// ---- cut and copy ---------------------------------------------------------------------

void CUIViewport::OnAnnotCopy() {
    if (m_stateAnnot) {
        // New clipboard content restarts the stepping, so the next single paste onto the
        // annotation's own image is offset by 10 again.
        m_pasteCounter = 0;
        NUIAnnotClipboard::Set(m_stateAnnot.get());
    } else {
        NUIWndUtils::MessageBoxW(Ids::TEXT_NO_ANNOT, Ids::TEXT_COPY_CAPTION, Ids::BOX_ICONEXCLAMATION, this);
    }
    ResetState();
}

void CUIViewport::OnAnnotCut() {
    // Takes one annotation (or the mask) out of its image; undo puts it back.
    class CCmd : public CUIViewContextCmdBase {
    public:
        explicit CCmd(CVAnnot* annot) : CUIViewContextCmdBase(1, false, nullptr), m_annot(annot) {}
        bool Execute() override {
            CVImageContext* context = GetContext();
            if (!context) return false;
            // The mask sits in a slot of its own, apart from the annotation list. Undo makes the
            // same test, so the annotation returns by the way it left.
            if (m_annot->IsShutter())
                context->SetShutter(nullptr);
            else
                context->RemoveImageAnnot(m_annot);
            return true;
        }
        bool Undo() override {
            CVImageContext* context = GetContext();
            if (!context) return false;
            if (m_annot->IsShutter())
                context->SetShutter(m_annot.get());
            else
                context->AddImageAnnot(m_annot.get());
            return true;
        }
        std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext*) const override { return nullptr; }

    private:
        // Keeps the annotation alive while it is out of the image, so undo can put the same object
        // back.
        ref_ptr<CVAnnot> m_annot;
    };

    // The reference is taken before ResetState, so the annotation stays alive and known whatever
    // the reset does to m_stateAnnot.
    ref_ptr<CVAnnot> annot = m_stateAnnot;
    if (!annot) {
        NUIWndUtils::MessageBoxW(Ids::TEXT_NO_ANNOT, Ids::TEXT_CUT_CAPTION, Ids::BOX_ICONEXCLAMATION, this);
        ResetState();
        return;
    }
    ResetState();
    m_pasteCounter = 0;
    NUIAnnotClipboard::Set(annot.get());
    Execute(std::make_unique<CCmd>(annot.get()));
}

void CUIViewport::OnAnnotCopyAll() {
    ResetState();
    CVImageContext* context = GetStaticContext();
    if (!context) return;
    if (context->GetImageAnnots().IsEmpty()) {
        NUIWndUtils::MessageBoxW(Ids::TEXT_NO_ANNOTS, Ids::TEXT_CUT_CAPTION, Ids::BOX_ICONEXCLAMATION, this);
        return;
    }
    m_pasteCounter = 0;
    NUIAnnotClipboard::Set(context->GetImageAnnots());
}

void CUIViewport::OnAnnotCutAll() {
    // Exchanges its list with the image's: the first run empties the image,
    // the undo gives all back in their order.
    class CCmd : public CUIViewContextCmdBase {
    public:
        CCmd() : CUIViewContextCmdBase(1, false, nullptr) {}
        bool Execute() override { return Swap(); }
        bool Undo() override { return Swap(); }
        std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext*) const override { return nullptr; }

    private:
        // The exchange undoes itself, so Execute and Undo share it, and they must alternate. With
        // annotations A and B, Execute leaves the image empty and m_annots holding A and B, Undo
        // reverses that, and a redo repeats the first step.
        bool Swap() {
            CVImageContext* context = GetContext();
            if (!context) return false;
            context->SetImageAnnots(&m_annots);
            return true;
        }
        RGR<CVAnnot> m_annots;
    };

    CVImageContext* context = GetImageContext();
    if (!context) return;
    ResetState();
    // Checked here so that no undo step is stored for an image with nothing to cut.
    if (context->GetImageAnnots().IsEmpty()) {
        NUIWndUtils::MessageBoxW(Ids::TEXT_NO_ANNOTS, Ids::TEXT_CUT_CAPTION, Ids::BOX_ICONEXCLAMATION, this);
        return;
    }
    m_pasteCounter = 0;
    // The clipboard is filled before Execute, since the swap leaves the image's list empty.
    NUIAnnotClipboard::Set(context->GetImageAnnots());
    Execute(std::make_unique<CCmd>());
}

void CUIViewport::OnUpdateAnnotCutAll(CCmdUI* cmdUI) {
    CVImageContext* context = GetImageContext();
    // Hidden annotations are not offered for cutting: the entry is off while the image does not
    // show them.
    cmdUI->Enable(context && context->GetShowImageAnnots() && !context->GetImageAnnots().IsEmpty());
}

// ---- paste ------------------------------------------------------------------------------

void CUIViewport::OnUpdatePaste(CCmdUI* cmdUI) {
    cmdUI->Enable(GetImageContext() != nullptr && !NUIAnnotClipboard::IsEmpty());
}

void CUIViewport::StorePaste(std::unique_ptr<CUIViewMacroCmd> macro, bool done) {
    // A macro not stored is destroyed on return. It can be empty although the paste succeeded:
    // when the clipboard holds just a mask and every image of a series already has one, each image
    // is skipped.
    if (done && !macro->IsEmpty()) StoreCommand(std::move(macro));
}

void CUIViewport::OnPaste() {
    auto macro = std::make_unique<CUIViewMacroCmd>(false, Ids::TEXT_PASTE_CAPTION);
    const bool done = DoPaste(macro.get(), GetStaticContext());
    StorePaste(std::move(macro), done);
}

// Asks before a paste to many images, the answer remembered under the name
// in the viewing area's user key; false when the clipboard is empty or the
// user says No.
bool CUIViewport::AskPasteToAll(unsigned captionId, unsigned annotsQuestion, unsigned shutterQuestion,
                                const CString& name) {
    // Tested before the question, so the user is not asked about a paste with nothing in it.
    if (NUIAnnotClipboard::IsEmpty()) {
        NUIWndUtils::MessageBoxW(Ids::TEXT_CLIPBOARD_EMPTY, captionId, Ids::BOX_ICONEXCLAMATION, this);
        return false;
    }
    const unsigned question = NUIAnnotClipboard::HoldsShutter() ? shutterQuestion : annotsQuestion;
    CUIViewingArea* area = GetViewingArea();
    // Any answer but No goes ahead. Without an area there is no key to remember the answer in.
    // Series and study pass different names, so their answers are kept apart.
    return NUIWndUtils::MessageBoxShift(area ? &area->GetKeyUser() : nullptr, name, question, captionId,
                                        Ids::BOX_YESNO | Ids::BOX_ICONQUESTION, this) != IDNO;
}

void CUIViewport::OnPasteToAllImagesInSeries() {
    if (!AskPasteToAll(Ids::TEXT_PASTE_SERIES_CAPTION, Ids::TEXT_PASTE_SERIES_ANNOTS, Ids::TEXT_PASTE_SERIES_SHUTTER,
                       L"PasteInSeries"))
        return;
    auto macro = std::make_unique<CUIViewMacroCmd>(true, Ids::TEXT_PASTE_SERIES_CAPTION);
    const ref_ptr<CUIContextStack> stack = GetContextStack();
    const bool done = DoPasteToAllImagesInStack(macro.get(), stack.get());
    StorePaste(std::move(macro), done);
}

void CUIViewport::OnPasteToAllImagesInStudy() {
    if (!AskPasteToAll(Ids::TEXT_PASTE_STUDY_CAPTION, Ids::TEXT_PASTE_STUDY_ANNOTS, Ids::TEXT_PASTE_STUDY_SHUTTER,
                       L"PasteInStudy"))
        return;
    CVImageContext* context = GetImageContext();
    const CDStudy* study = context ? context->GetStudy() : nullptr;
    if (!study) return;
    auto macro = std::make_unique<CUIViewMacroCmd>(true, Ids::TEXT_PASTE_STUDY_CAPTION);
    const bool done = DoPasteToAllImagesInStudy(macro.get(), study);
    StorePaste(std::move(macro), done);
}

// Adds one command for each clipboard annotation that is not skipped. False drops the whole paste,
// not just this image, because the callers pass it up to StorePaste.
bool CUIViewport::DoPaste(CUIViewMacroCmd* macro, CVImageContext* context) {
    if (!context || !context->GetImage()) return false;
    if (NUIAnnotClipboard::IsEmpty()) {
        NUIWndUtils::MessageBoxW(Ids::TEXT_NOTHING_TO_PASTE, macro->GetCaptionIDS(), Ids::BOX_ICONEXCLAMATION, this);
        return false;
    }
    // Counted once for each single paste, not for each annotation, so annotations pasted together
    // keep their distances. Pastes to many images leave the count alone.
    if (!macro->IsMultiDestination()) ++m_pasteCounter;
    for (const ref_ptr<CVAnnot>& annot : NUIAnnotClipboard::Get())
        if (!DoPasteAnnot(macro, annot.get(), context)) return false;
    return true;
}

bool CUIViewport::DoPasteAnnot(CUIViewMacroCmd* macro, CVAnnot* annot, CVImageContext* context) {
    if (annot->IsShutter() && context->GetShutter()) {
        // An image keeps the mask it has: a paste to many images skips it
        // (after asking once whether that is meant), a single paste stops.
        const unsigned type = Ids::BOX_ICONEXCLAMATION;
        // The image the clipboard's mask belongs to already has a mask, so a paste to many images
        // passes it over without a question.
        if (annot->GetImageContext() == context || !macro->IsMultiDestination()) {
            if (macro->IsMultiDestination()) return true;
            NUIWndUtils::MessageBoxW(Ids::TEXT_SHUTTER_NOT_PASTED, macro->GetCaptionIDS(), type, this);
            return false;
        }
        if (macro->GetShowMessageBox()) {
            if (NUIWndUtils::MessageBoxW(Ids::TEXT_OVERWRITE_SHUTTERS, macro->GetCaptionIDS(), Ids::BOX_YESNO | type,
                                         this) == IDNO)
                return false;
            // Cleared after Yes and carried in the macro: with three masked images the first asks
            // and the next two are skipped silently, across stacks too. No ends the whole paste.
            macro->SetShowMessageBox(false);
        }
        return true;
    }
    // Each target image gets its own copy, and the clipboard's annotation stays as it is for later
    // pastes.
    ref_ptr<CVAnnot> copy = annot->CreateCopy();
    if (!copy) return false;
    if (annot->GetImageContext() == context) {
        // Copies onto their own image step aside, so that none hides another.
        const int offset = 10 * m_pasteCounter;
        // The copy has an image context just for the move; it is cleared again before the paste
        // command receives copy and destination.
        copy->SetImageContext(GetImageContext());
        copy->Move(CSize(offset, offset), POINT_NIL);
        copy->SetImageContext(nullptr);
    }
    macro->AddCommand(std::make_unique<CUIViewAnnotCmdPaste>(copy.get(), context));
    return true;
}

bool CUIViewport::DoPasteToAllImagesInStack(CUIViewMacroCmd* macro, const CUIContextStack* stack) {
    if (!stack) return false;
    // One context that refuses, for example one without an image, ends the loop, and StorePaste
    // then drops the commands gathered so far.
    for (const ref_ptr<CVImageContext>& context : stack->GetImageContexts())
        if (!DoPaste(macro, context.get())) return false;
    return true;
}

bool CUIViewport::DoPasteToAllImagesInStudy(CUIViewMacroCmd* macro, const CDStudy* study) {
    CUIViewingMgr* manager = GetViewingMgr();
    if (!manager || !study) return false;
    // The list holds references, so the stacks stay alive while message boxes run during the loop.
    RGR<CUIContextStack> stacks;
    manager->GetStudyInfo(*study).GetStacks(&stacks);
    for (const ref_ptr<CUIContextStack>& stack : stacks)
        if (!DoPasteToAllImagesInStack(macro, stack.get())) return false;
    return true;
}
