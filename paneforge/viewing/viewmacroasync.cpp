#include "paneforge/viewing/viewmacroasync.h"

#include "basecraft/cmdprocessor/cmdqueue.h"
#include "basecraft/lockswait.h"
#include "widgetry/msgstr.h"
#include "widgetry/waitdlg.h"

namespace {

constexpr unsigned int kViewMacroWaitText = 10229;
// Every part of the wait panel but its animation.
constexpr unsigned long kViewMacroWaitStyle = 65533;
constexpr COstrelTick kViewMacroPause{100};

} // namespace

// The wait dialog tells the macro of a Cancel at once, so that the worker
// stops after the command it is running rather than one update later.
class CUIViewMacroWaitDlg : public CUIWaitDlgEx {
public:
    CUIViewMacroWaitDlg(CUIViewMacroCmdAsync* macro, CWnd* parent)
        : CUIWaitDlgEx(parent, kViewMacroWaitStyle, nullptr), m_macro(macro) {}
    void OnCancel() override {
        const bool first = !IsCanceled();
        CUIWaitDlgEx::OnCancel();
        if (first && IsCanceled()) m_macro->OnCancelPressed();
    }

private:
    CUIViewMacroCmdAsync* m_macro;
};

CUIViewMacroCmdAsync::CUIViewMacroCmdAsync(CWnd* parent)
    : CUIViewMacroCmd(false, 0), m_parent(parent),
      m_processor(L"View Command", L"ViewCmd", COINIT_MULTITHREADED, nullptr, false) {
    m_processor.EnableUpdates(true);
    m_processor.AttachObserver(this);
}

CUIViewMacroCmdAsync::~CUIViewMacroCmdAsync() {
    m_processor.DetachObserver(this);
    m_wait.reset();
    m_processor.EnableUpdates(false);
    // The processor goes with the members: it cancels a command still
    // running and waits for its thread.
}

bool CUIViewMacroCmdAsync::Execute() {
    const int count = GetCount();
    m_executed.store(0);
    m_cancelRequested.store(false);
    m_succeeded = false;
    auto state = std::make_unique<CGCmdState>(count, COstrelTick(count), CUIMsgStr(kViewMacroWaitText, 0).ToString(), 0);
    m_wait = std::make_unique<CUIViewMacroWaitDlg>(this, m_parent);
    m_running = true;
    m_runId = m_processor.AddCommand(ref_ptr<CGCmd>(new CUICmdAsync(this, std::move(state))));
    if (m_runId < 0) {
        m_running = false;
        return false;
    }
    m_wait->DoModal();
    if (m_running) {
        // The dialog ended without the run's end (its window could not be
        // made): stop the worker and take back what it did.
        m_processor.CancelAll();
        while (m_processor.IsProcessing()) VestralSleep(COstrelTick(10));
        EndRun(false);
    }
    return m_succeeded;
}

bool CUIViewMacroCmdAsync::ExecuteCommand(int index) {
    if (index < 0 || index >= GetCount()) return false;
    if (!GetCommand(index)->Execute()) return false;
    m_executed.store(index + 1);
    return true;
}

void CUIViewMacroCmdAsync::OnCancelPressed() {
    m_cancelRequested.store(true);
    m_processor.CancelAll();
    // A run taken out of the queue before it started reports nothing more.
    if (m_running && !m_processor.IsProcessing()) EndRun(false);
}

// Rolls back exactly the commands that ran when the run did not succeed.
void CUIViewMacroCmdAsync::EndRun(bool success) {
    m_running = false;
    m_succeeded = success;
    if (!success) RollBack(m_executed.load());
    if (m_wait) m_wait->EndDialog(success ? IDOK : IDCANCEL);
}

void CUIViewMacroCmdAsync::OnNotify(const CGMsgCmdUpdate& update) {
    if (!m_running || update.GetId() != m_runId) return;
    if (m_wait && m_wait->IsCanceled()) m_processor.CancelAll();
    const CGCmdState* state = update.GetState();
    switch (state->GetState()) {
    case CMD_FINISHED: EndRun(state->GetSuccess()); break;
    case CMD_CANCELED: EndRun(false); break;
    default:
        if (m_wait) m_wait->SetFromState(state, false);
        break;
    }
}

CUICmdAsync::CUICmdAsync(CUIViewMacroCmdAsync* macro, std::unique_ptr<CGCmdState> state)
    : CGCmd(std::move(state)), m_macro(macro) {}

CUICmdAsync::~CUICmdAsync() = default;

bool CUICmdAsync::DoExecute() {
    int total = 0;
    {
        auto lock = LockState();
        total = GetState() ? GetState()->GetTotal() : 0;
    }
    for (int i = 0; i < total; ++i) {
        SignalUpdate(i, INFINITE_TICK);
        if (!m_macro->ExecuteCommand(i)) return false;
        VestralSleep(kViewMacroPause);
        if (IsCanceled()) return false;
    }
    return true;
}
