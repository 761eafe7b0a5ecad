// CUIViewMacroCmdAsync: a view macro whose commands run one after the other
// on the worker thread of its own command processor while a modal wait
// dialog shows the progress and takes a Cancel; a cancelled or failed run
// is rolled back on the user-interface thread, exactly as far as it went.
// CUICmdAsync is the processor command that walks the macro's commands.
#pragma once

#include "paneforge/viewing/viewmacro.h"

#include "basecraft/cmdprocessor/cmd.h"
#include "basecraft/cmdprocessor/cmdprocessor.h"

#include <atomic>
#include <memory>

class CWnd;
class CUIViewMacroWaitDlg;

class CUIViewMacroCmdAsync : public CUIViewMacroCmd, public TIObserver<CGMsgCmdUpdate> {
public:
    // The parent of the wait dialog: the viewport that started the action.
    explicit CUIViewMacroCmdAsync(CWnd* parent);
    ~CUIViewMacroCmdAsync() override;

    // On the user-interface thread: runs the commands on the worker while
    // the wait dialog is shown; true when all of them succeeded. A cancelled
    // or failed run leaves nothing applied.
    bool Execute() override;
    // On the worker thread: runs one command.
    bool ExecuteCommand(int index);
    // Cancel was pressed in the wait dialog of the current run (any thread).
    bool IsCancelRequested() const { return m_cancelRequested.load(); }

    // The processor's updates, on the user-interface thread.
    void OnNotify(const CGMsgCmdUpdate& update) override;

private:
    friend class CUIViewMacroWaitDlg;
    void OnCancelPressed();
    void EndRun(bool success);

    CWnd* m_parent;
    CGCmdProcessor m_processor;
    std::unique_ptr<CUIViewMacroWaitDlg> m_wait;
    long m_runId = -1;
    bool m_running = false;
    bool m_succeeded = false;
    // Commands of the current run that have been executed successfully, in
    // order: what a rollback must take back.
    std::atomic<int> m_executed{0};
    std::atomic<bool> m_cancelRequested{false};
};

class CUICmdAsync : public CGCmd {
public:
    // Remembers the macro without owning it.
    CUICmdAsync(CUIViewMacroCmdAsync* macro, std::unique_ptr<CGCmdState> state);

protected:
    ~CUICmdAsync() override;
    // Runs the macro's commands in order, pausing briefly after each so the
    // wait dialog can paint and take a Cancel; stops at a failure or a cancel.
    bool DoExecute() override;

private:
    CUIViewMacroCmdAsync* m_macro;
};
