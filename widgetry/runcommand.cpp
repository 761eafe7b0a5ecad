#include "widgetry/runcommand.h"

#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/waitdlg.h"

#include "basecraft/cmdprocessor/cmdqueue.h"
#include "platform/ui/dialog.h"

#include <memory>

namespace {

constexpr unsigned int kCaption = 19020;
constexpr unsigned int kEmpty = 19021;
constexpr unsigned int kBlanks = 19022;

void Refuse(CDataExchange* dx, unsigned int textId) {
    NUIWndUtils::MessageBoxW(textId, kCaption, 0x10, dx->m_pDlgWnd, false);
    dx->Fail();
}

} // namespace

namespace NUIWndUtils {

bool RunCommand(bool* cancelled, CGCmd* command, CWnd* parent) {
    if (!command) return false;
    const std::unique_ptr<CGCmdState> state = command->CloneState();
    CLocalDlgWait dialog(parent, state.get());
    auto processor = std::make_unique<CGCmdProcessor>(L"Command", L"C", COINIT_MULTITHREADED, nullptr, false);
    processor->EnableUpdates(true);
    processor->AttachObserver(&dialog);
    processor->AddCommand(ref_ptr<CGCmd>(command));
    const INT_PTR result = dialog.DoModal();
    if (result == IDCANCEL && cancelled) *cancelled = true;
    processor->DetachObserver(&dialog);
    // Cancels a command still running and waits for its thread.
    processor.reset();
    return result == IDOK;
}

} // namespace NUIWndUtils

void DDV_NotEmpty(CDataExchange* dx, const CString& value) {
    if (!dx || !dx->m_bSaveAndValidate) return;
    if (value.IsEmpty()) Refuse(dx, kEmpty);
}

void DDV_NoSpacesOnly(CDataExchange* dx, const CString& value) {
    if (!dx || !dx->m_bSaveAndValidate || value.IsEmpty()) return;
    CString trimmed = value;
    trimmed.Trim();
    if (trimmed.IsEmpty()) Refuse(dx, kBlanks);
}

void DDV_NotEmptyEx(CDataExchange* dx, const CString& value) {
    if (!dx || !dx->m_bSaveAndValidate) return;
    // The second check runs only when the first passed.
    if (value.IsEmpty())
        DDV_NotEmpty(dx, value);
    else
        DDV_NoSpacesOnly(dx, value);
}
