#include "viewing/ui/burnprogress.h"

#include "basecraft/cmdprocessor/cmdstate.h"
#include "viewing/core/cdburner.h"
#include "widgetry/msgstr.h"
#include "widgetry/waitdlg.h"

#include <atomic>
#include <thread>

namespace {

constexpr unsigned int kCaptionBurning = 15614, kTextBurning = 15615;
// The dialog looks at the burn this often.
constexpr UINT_PTR kLookTimer = 1;
constexpr UINT kLookEveryMs = 100;
// The progress bar's steps: a hundredth of a percent each.
constexpr int kSteps = 10000;

// What the burning thread and the dialog tell each other.
struct SBurn {
    std::atomic<int> written{0}; // of kSteps
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<bool> burned{false};
};

// The wait dialog over a burn: it follows the share written, and ends when
// the burn ended. Cancel asks xorriso to end; the dialog stays until it has.
class CBurnDlg : public CUIWaitDlgEx {
public:
    CBurnDlg(CWnd* parent, SBurn* burn, const CGCmdState& look)
        : CUIWaitDlgEx(parent, WAITDLG_TEXT | WAITDLG_PROGRESS | WAITDLG_CANCEL, &look), m_burn(burn) {}

    BOOL OnInitDialog() override {
        CUIWaitDlgEx::OnInitDialog();
        SetRange(kSteps);
        SetTimer(kLookTimer, kLookEveryMs, nullptr);
        return TRUE;
    }
    void OnCancel() override {
        CUIWaitDlgEx::OnCancel();
        m_burn->stop = true;
    }

protected:
    void OnTimer(UINT_PTR id) {
        if (id != kLookTimer) return;
        SetPos(m_burn->written.load());
        if (!m_burn->done.load()) return;
        KillTimer(kLookTimer);
        EndDialog(IDOK);
    }

    DECLARE_MESSAGE_MAP()

private:
    SBurn* m_burn;
};

BEGIN_MESSAGE_MAP(CBurnDlg, CUIWaitDlgEx)
ON_WM_TIMER()
END_MESSAGE_MAP()

} // namespace

namespace NViewExport {

bool BurnWithProgress(CCDBurner* burner, CWnd* parent) {
    SBurn burn;
    std::thread worker([burner, &burn] {
        burn.burned = burner->Burn([&burn](double share) { burn.written = static_cast<int>(share * kSteps); },
                                   [&burn] { return burn.stop.load(); });
        burn.done = true;
    });
    CGCmdState look(1, INFINITE_TICK, CUIMsgStr(kCaptionBurning, 0).ToString(), 0);
    look.SetItem(CUIMsgStr(kTextBurning, 0).ToString());
    {
        CBurnDlg dialog(parent, &burn, look);
        dialog.DoModal();
    }
    // A dialog that could not be shown leaves the burn to end unwatched.
    worker.join();
    return burn.burned.load();
}

} // namespace NViewExport
