// The view commands: CUIViewCmdBase executes a change and says by its undo
// mode whether it may be undone; CUIViewContextCmdBase acts on one image
// context and clones itself for another, so that one user action can be
// spread over a scope; CUIViewCmdProcessor runs commands and keeps the last
// undoable one (one step of undo). The concrete display commands are in
// viewcmds.h.
#pragma once

#include "basecraft/refobject.h"

#include <memory>

class CVImageContext;

class CUIViewCmdBase {
public:
    // 0: never kept for undo; 1: undoable; 2: not undoable, and it drops the kept command.
    explicit CUIViewCmdBase(int undoMode, bool runAsync = false) : m_undoMode(undoMode), m_runAsync(runAsync) {}
    CUIViewCmdBase(const CUIViewCmdBase&) = default;
    CUIViewCmdBase& operator=(const CUIViewCmdBase&) = default;
    virtual ~CUIViewCmdBase() = default;
    virtual bool Execute() = 0;
    virtual bool Undo() { return m_undoMode == 1; }
    virtual bool IsValidAfterDelete(const CVImageContext* deleted) {
        (void)deleted;
        return true;
    }
    int GetUndoMode() const { return m_undoMode; }
    // The viewing manager runs the clones of such a command asynchronously.
    bool IsRunAsync() const { return m_runAsync; }

protected:
    int m_undoMode;
    bool m_runAsync;
};

class CUIViewContextCmdBase : public CUIViewCmdBase {
public:
    CUIViewContextCmdBase(int undoMode, bool runAsync, CVImageContext* context);
    CUIViewContextCmdBase(const CUIViewContextCmdBase& other);
    CUIViewContextCmdBase& operator=(const CUIViewContextCmdBase& other);
    ~CUIViewContextCmdBase() override;
    bool Execute() override { return GetContext() != nullptr; }
    bool Undo() override { return m_undoMode == 1 && GetContext() != nullptr; }
    bool IsValidAfterDelete(const CVImageContext* deleted) override { return deleted != GetContext(); }
    // The same command with its parameters and saved values, bound to the context.
    virtual std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const = 0;
    CVImageContext* GetContext() const { return m_context.get(); }
    void Bind(CVImageContext* context);

protected:
    // The picture that the viewport showing the context blends over it, or null.
    CVImageContext* GetBlendContext() const;

private:
    ref_ptr<CVImageContext> m_context;
};

// Runs commands and keeps the last undoable one.
class CUIViewCmdProcessor {
public:
    CUIViewCmdProcessor() = default;
    CUIViewCmdProcessor(const CUIViewCmdProcessor&) = delete;
    CUIViewCmdProcessor& operator=(const CUIViewCmdProcessor&) = delete;
    virtual ~CUIViewCmdProcessor() = default;
    // Executes the command and always takes it: a successful undoable one is
    // kept in place of the one before, one of mode 2 empties the slot, one
    // of mode 0 leaves it. False for none, when it fails (the slot stays)
    // and for an unknown mode.
    bool StoreCommand(std::unique_ptr<CUIViewCmdBase> command);
    bool CanUndoLastCommand() const { return m_top && m_top->GetUndoMode() == 1; }
    // Undoes and drops the kept command; a failed undo keeps it for another try.
    bool UndoLastCommand();
    virtual const CUIViewCmdBase* GetTopCommand() const { return m_top.get(); }
    virtual std::unique_ptr<CUIViewCmdBase> ReleaseTopCommand() { return std::move(m_top); }

private:
    std::unique_ptr<CUIViewCmdBase> m_top;
};
