// The view commands a viewport hands on: CUIViewCmdBase executes a change
// and says whether it may be undone; CUIViewContextCmdBase acts on one
// image context and clones itself for another; CUIViewCmdPanning and
// CUIViewCmdWindow move and level a picture; CUIViewCmdProcessor runs
// commands and keeps the last undoable one.
#pragma once

#include "basecraft/refobject.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/transform.h"
#include "platform/cstring.h"

#include <memory>

class CVImageContext;

class CUIViewCmdBase {
public:
    // 0: never kept for undo; 1: undoable; 2: not undoable, and it drops the kept command.
    explicit CUIViewCmdBase(int undoMode, bool runAsync = false) : m_undoMode(undoMode), m_runAsync(runAsync) {}
    virtual ~CUIViewCmdBase() = default;
    virtual bool Execute() = 0;
    virtual bool Undo() { return m_undoMode == 1; }
    virtual bool IsValidAfterDelete(const CVImageContext* deleted) {
        (void)deleted;
        return true;
    }
    int GetUndoMode() const { return m_undoMode; }
    bool IsRunAsync() const { return m_runAsync; }

protected:
    int m_undoMode;
    bool m_runAsync;
};

class CUIViewContextCmdBase : public CUIViewCmdBase {
public:
    CUIViewContextCmdBase(int undoMode, bool runAsync, CVImageContext* context);
    ~CUIViewContextCmdBase() override;
    bool Execute() override { return GetContext() != nullptr; }
    bool Undo() override { return m_undoMode == 1 && GetContext() != nullptr; }
    bool IsValidAfterDelete(const CVImageContext* deleted) override { return deleted != GetContext(); }
    virtual std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const = 0;
    CVImageContext* GetContext() const { return m_context.get(); }

protected:
    CUIViewContextCmdBase(const CUIViewContextCmdBase& other);

private:
    ref_ptr<CVImageContext> m_context;
};

// Moves the picture by an offset in image pixels.
class CUIViewCmdPanning : public CUIViewContextCmdBase {
public:
    CUIViewCmdPanning(const NVTransform::CSizeImg& delta, bool undoable, bool keep,
                      CVImageContext* context = nullptr);
    bool Execute() override;
    bool Undo() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;
    const NVTransform::CSizeImg& GetPanSize() const { return m_delta; }

private:
    void Apply(const NVTransform::CSizeImg& offset);

    NVTransform::CSizeImg m_delta;
    NVTransform::CSizeImg m_saved;
    bool m_keep;
};

// Sets a window/level; it cannot be undone.
class CUIViewCmdWindow : public CUIViewContextCmdBase {
public:
    CUIViewCmdWindow(const CDWindowLevel& level, bool first, CVImageContext* context = nullptr);
    bool Execute() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;
    const CDWindowLevel& GetWindowLevel() const { return m_level; }

private:
    CDWindowLevel m_level;
    bool m_first;
};

// Names a window/level preset that is going away; changes nothing itself.
class CUIViewCmdDeleteWindowLevel : public CUIViewContextCmdBase {
public:
    explicit CUIViewCmdDeleteWindowLevel(const CString& name, CVImageContext* context = nullptr)
        : CUIViewContextCmdBase(0, false, context), m_name(name) {}
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override {
        return std::make_unique<CUIViewCmdDeleteWindowLevel>(m_name, context);
    }
    const CString& GetName() const { return m_name; }

private:
    CString m_name;
};

class CUIViewCmdProcessor {
public:
    CUIViewCmdProcessor() = default;
    virtual ~CUIViewCmdProcessor() = default;
    // Executes the command; a successful undoable one is kept, one of mode
    // 2 empties the slot. False for none or when it fails.
    bool StoreCommand(std::unique_ptr<CUIViewCmdBase> command);
    bool CanUndoLastCommand() const { return m_top && m_top->GetUndoMode() == 1; }
    bool UndoLastCommand();
    virtual const CUIViewCmdBase* GetTopCommand() const { return m_top.get(); }
    virtual std::unique_ptr<CUIViewCmdBase> ReleaseTopCommand() { return std::move(m_top); }

private:
    std::unique_ptr<CUIViewCmdBase> m_top;
};
