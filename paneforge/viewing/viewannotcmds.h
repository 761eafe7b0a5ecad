// The annotation commands: creating, deleting, pasting, editing and
// restyling an annotation are undoable view commands. Each holds its
// annotation by a counted reference, so a detached annotation lives on in
// the undo slot and can be put back into its own image context.
#pragma once

#include "paneforge/viewing/viewcmd.h"

#include "basecraft/refobject.h"
#include "widgetry/fontinfo.h"

class CVAnnot;

class CUIViewAnnotCmdBase : public CUIViewCmdBase {
public:
    // The target is where Attach puts the annotation back.
    CUIViewAnnotCmdBase(CVAnnot* annot, CVImageContext* target, int undoMode);
    ~CUIViewAnnotCmdBase() override;
    CUIViewAnnotCmdBase(const CUIViewAnnotCmdBase&);
    CUIViewAnnotCmdBase& operator=(const CUIViewAnnotCmdBase&);

    bool Undo() override { return m_undoMode == 1 && m_annot.get() != nullptr; }
    // False for the image context the annotation belongs to now, and for
    // the one it would be put back into.
    bool IsValidAfterDelete(const CVImageContext* deleted) override;
    CVAnnot* GetAnnot() const { return m_annot.get(); }

protected:
    // Into the target: as its shutter for a shutter, else among its annotations.
    bool Attach();
    // Out of the image context it belongs to now.
    bool Detach();

    ref_ptr<CVAnnot> m_annot;
    // Counted, so that an undo never writes into a context that has gone.
    ref_ptr<CVImageContext> m_target;
};

class CUIViewAnnotCmdCreate : public CUIViewAnnotCmdBase {
public:
    explicit CUIViewAnnotCmdCreate(CVAnnot* annot);
    bool Execute() override { return Attach(); }
    bool Undo() override { return Detach(); }
};

class CUIViewAnnotCmdDelete : public CUIViewAnnotCmdBase {
public:
    explicit CUIViewAnnotCmdDelete(CVAnnot* annot);
    bool Execute() override { return Detach(); }
    bool Undo() override { return Attach(); }
};

class CUIViewAnnotCmdPaste : public CUIViewAnnotCmdBase {
public:
    CUIViewAnnotCmdPaste(CVAnnot* copy, CVImageContext* target);
    bool Execute() override { return Attach(); }
    bool Undo() override { return Detach(); }
};

// Made and executed before the user changes the annotation: it keeps a copy
// of the state before, which Undo puts in place of the changed annotation.
class CUIViewAnnotCmdEdit : public CUIViewAnnotCmdBase {
public:
    explicit CUIViewAnnotCmdEdit(CVAnnot* annot);
    bool Execute() override;
    bool Undo() override;

private:
    ref_ptr<CVAnnot> m_copy;
};

class CUIViewAnnotCmdFont : public CUIViewAnnotCmdBase {
public:
    CUIViewAnnotCmdFont(CVAnnot* annot, const CCtlFontInfo& font);
    bool Execute() override;
    bool Undo() override;

private:
    CCtlFontInfo m_font;
    CCtlFontInfo m_saved{L"Arial", 140, 0, true};
};

class CUIViewAnnotCmdStyle : public CUIViewAnnotCmdBase {
public:
    CUIViewAnnotCmdStyle(CVAnnot* annot, int lineStyle);
    bool Execute() override;
    bool Undo() override;

private:
    int m_style;
    int m_saved = 0;
};
