/*
 * Runs dialogs built from templates and moves values between their controls and C++ variables.
 * CreateFromTemplate builds the window and its controls, then sends WM_INITDIALOG, whose default
 * handling loads the controls through UpdateData(FALSE). DoModal wraps that in a message loop with
 * the other top-level windows disabled, until EndDialog sets the end flag. The exchange functions
 * share one CDataExchange, which holds the direction, the failure flag and the last control looked
 * up; a range check therefore has to follow directly after the exchange of the value it checks.
 * Enter, Escape and WM_CLOSE are turned into WM_COMMAND, so they take the same way as button
 * clicks.
 */
#include "platform/ui/dialog.h"

#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/textlog.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wndstate.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr UINT kVkReturn = 0x0D;
constexpr UINT kVkEscape = 0x1B;
constexpr UINT kIconExclamation = 0x30;

// Looks the control up through PrepareCtrl, so it also becomes the one a later refusal points at;
// a missing control gives null with the exchange already failed.
CWnd* ItemOf(CDataExchange* dx, int id) {
    HWND hwnd = dx->PrepareCtrl(id);
    return hwnd ? CWnd::FromHandle(hwnd) : nullptr;
}

// Accepts null. The button type is a number within the mask, not a set of flags, so it is compared
// for equality after masking.
bool IsButtonOfKind(CWnd* wnd, DWORD kind) {
    return wnd && wnd->GetClassName() == WC_BUTTON && (wnd->GetStyle() & BS_TYPEMASK) == kind;
}

} // namespace

// A missing control fails the exchange in both directions, so UpdateData returns FALSE. The
// remembered handle is cleared as well, or a later refusal would move the focus to the control
// exchanged before this one.
HWND CDataExchange::PrepareCtrl(int id) {
    CWnd* item = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    if (!item) {
        m_bFailed = true;
        m_hWndLastControl = nullptr;
        return nullptr;
    }
    m_hWndLastControl = item->m_hWnd;
    return item->m_hWnd;
}

namespace {

// Tells the user why the value of the last control is refused, puts the focus there and fails the exchange.
void Refuse(CDataExchange* dx, const std::wstring& text) {
    AfxMessageBox(text.c_str(), kIconExclamation);
    // Checked after the message box has returned, because messages are handled while it is open
    // and the control may have gone by then.
    if (dx->m_hWndLastControl && IsWindow(dx->m_hWndLastControl)) {
        CWnd* control = CWnd::FromHandle(dx->m_hWndLastControl);
        control->SetFocus();
        // From 0 to -1 selects the whole text, so that typing replaces the refused value.
        if (control->GetClassName() == WC_EDIT) control->SendMessage(EM_SETSEL, 0, -1);
    }
    dx->Fail();
}

// Takes blanks and tabs off both ends and keeps those inside: for two blanks, "12" and a tab,
// first is 2 and the last kept index is 3, which gives 3 - 2 + 1 = 2 characters. Text of blanks
// alone gives an empty string.
std::wstring Trimmed(const CString& text) {
    const std::wstring& s = text.Str();
    const auto first = s.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return {};
    return s.substr(first, s.find_last_not_of(L" \t") - first + 1);
}

// Loading shows the text; saving gives the control's text without blanks around it (true).
bool TypedText(CDataExchange* dx, int id, const std::wstring& shown, std::wstring* typed) {
    // False means that the caller has nothing to parse: either the text was just shown or the
    // control is missing. Callers return at once in both cases.
    CWnd* item = ItemOf(dx, id);
    if (!item) return false;
    if (!dx->m_bSaveAndValidate) {
        item->SetWindowText(shown.c_str());
        return false;
    }
    CString text;
    item->GetWindowText(text);
    *typed = Trimmed(text);
    return true;
}

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 is shown as 0.3, where 17 digits
// would give 0.30000000000000004. The text can therefore stand for a slightly different double
// than the one passed in.
std::wstring NumberText(double value) {
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%.*g", 15, value);
    return buffer;
}

} // namespace

// Plain text is exchanged as it stands: blanks around it are kept, and no text is refused here.
void DDX_Text(CDataExchange* dx, int id, CString& value) {
    CWnd* item = ItemOf(dx, id);
    if (!item) return;
    if (dx->m_bSaveAndValidate)
        item->GetWindowText(value);
    else
        item->SetWindowText(value.Str().c_str());
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    CWnd* item = ItemOf(dx, id);
    if (!item) return;
    if (!dx->m_bSaveAndValidate) {
        item->SetWindowText(std::to_wstring(value).c_str());
        return;
    }
    CString text;
    item->GetWindowText(text);
    const std::wstring& s = text.Str();
    wchar_t* end = nullptr;
    const long parsed = std::wcstol(s.c_str(), &end, 10);
    while (end && *end == L' ') ++end;
    if (s.empty() || !end || *end != L'\0' || parsed < INT32_MIN || parsed > INT32_MAX) {
        // Fails without a message, unlike the DWORD and double versions, and leaves value as it
        // was.
        dx->Fail();
        return;
    }
    value = static_cast<int>(parsed);
}

void DDX_Text(CDataExchange* dx, int id, DWORD& value) {
    std::wstring s;
    if (!TypedText(dx, id, std::to_wstring(value), &s)) return;
    wchar_t* end = nullptr;
    // wcstoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    // A leading minus has to be caught before parsing: wcstoull accepts it and negates in unsigned
    // arithmetic, so "-18446744073709551615" would come out as 1. In 64 bits a number just too
    // large, such as 4294967296, is still parsed exactly and then fails the comparison with
    // UINT32_MAX.
    const unsigned long long parsed = s.empty() || s[0] == L'-' ? 0 : std::wcstoull(s.c_str(), &end, 10);
    if (s.empty() || s[0] == L'-' || !end || *end != L'\0' || errno == ERANGE || parsed > UINT32_MAX) {
        Refuse(dx, L"Enter a whole number from 0 to 4294967295.");
        return;
    }
    value = static_cast<DWORD>(parsed);
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
    std::wstring s;
    if (!TypedText(dx, id, NumberText(value), &s)) return;
    wchar_t* end = nullptr;
    errno = 0;
    const double parsed = std::wcstod(s.c_str(), &end);
    // wcstod also reads words such as "inf" and "nan", which end cleanly and set no error;
    // isfinite refuses those. Something like 1e999 is caught by ERANGE, and text left over after
    // the number by the test of end.
    if (s.empty() || !end || *end != L'\0' || errno == ERANGE || !std::isfinite(parsed)) {
        Refuse(dx, L"Enter a number.");
        return;
    }
    value = parsed;
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum) {
    // Both bounds are allowed values. Nothing is checked while loading, nor once the exchange has
    // failed: value may then be an old one, and the user would get a second message for the same
    // mistake.
    if (!dx->m_bSaveAndValidate || dx->m_bFailed || (value >= minimum && value <= maximum)) return;
    Refuse(dx, L"Enter a whole number from " + std::to_wstring(minimum) + L" to " + std::to_wstring(maximum) + L".");
}

void DDV_MinMaxDWord(CDataExchange* dx, DWORD const& value, DWORD minimum, DWORD maximum) {
    if (!dx->m_bSaveAndValidate || dx->m_bFailed || (value >= minimum && value <= maximum)) return;
    Refuse(dx, L"Enter a whole number from " + std::to_wstring(minimum) + L" to " + std::to_wstring(maximum) + L".");
}

void DDV_MinMaxDouble(CDataExchange* dx, double const& value, double minimum, double maximum) {
    if (!dx->m_bSaveAndValidate || dx->m_bFailed || (value >= minimum && value <= maximum)) return;
    Refuse(dx, L"Enter a number from " + NumberText(minimum) + L" to " + NumberText(maximum) + L".");
}

// Works in both directions: loading sets the limit in the edit control itself, so that typing
// stops there, and saving checks the length, since text can also come in by other ways than
// typing. It acts on the last control looked up, so it belongs right after that control's
// DDX_Text.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
    if (!dx->m_bSaveAndValidate) {
        if (dx->m_hWndLastControl && IsWindow(dx->m_hWndLastControl))
            CWnd::FromHandle(dx->m_hWndLastControl)->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(maxChars));
        return;
    }
    if (dx->m_bFailed || value.GetLength() <= maxChars) return;
    Refuse(dx, L"Enter no more than " + std::to_wstring(maxChars) + L" characters.");
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    CWnd* item = ItemOf(dx, id);
    if (!item) return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(item->SendMessage(BM_GETCHECK));
    else
        item->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
}

// The value is the position in the group, not a control id. With three buttons, value 1 checks the
// second and unchecks the first and third; -1 unchecks them all. Saving gives -1 when none is
// checked.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
    // The group: the radio buttons from id up to the next control with WS_GROUP.
    CWnd* item = ItemOf(dx, id);
    if (!item) return;
    if (dx->m_bSaveAndValidate) value = -1;
    int index = 0;
    for (CWnd* w = item; w; w = w->GetWindow(GW_HWNDNEXT), ++index) {
        // The first button normally has WS_GROUP itself, so it is exempt; without that the loop
        // would end before it began.
        if (w != item && (w->GetStyle() & WS_GROUP)) break;
        // A control of another kind ends the group too, even without WS_GROUP, so a label placed
        // between the buttons cuts off those after it.
        if (!IsButtonOfKind(w, BS_RADIOBUTTON) && !IsButtonOfKind(w, BS_AUTORADIOBUTTON)) break;
        if (dx->m_bSaveAndValidate) {
            if (w->SendMessage(BM_GETCHECK) == BST_CHECKED) value = index;
        } else {
            w->SendMessage(BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED);
        }
    }
}

// No selection is -1 in both directions: CB_GETCURSEL answers CB_ERR, which is -1, and
// CB_SETCURSEL with -1 clears the selection.
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    CWnd* item = ItemOf(dx, id);
    if (!item) return;
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(item->SendMessage(CB_GETCURSEL));
    else
        item->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index));
}

void DDX_CBStringExact(CDataExchange* dx, int id, CString& value) {
    CWnd* item = ItemOf(dx, id);
    if (!item) return;
    // The two low style bits hold the kind of combo box. Only the drop-down list has no edit
    // field, so its text can come from nowhere but the selected entry.
    const bool hasEdit = (item->GetStyle() & 0x3) != CBS_DROPDOWNLIST;
    auto* box = static_cast<CComboBox*>(item);
    if (dx->m_bSaveAndValidate) {
        if (hasEdit) {
            item->GetWindowText(value);
            return;
        }
        const int index = box->GetCurSel();
        // Emptied first, so that a list without a selection gives an empty string and not the old
        // value.
        value.Empty();
        if (index >= 0) box->GetLBText(index, value);
        return;
    }
    // Searching after index -1 starts at the first entry. An empty value is not looked up and ends
    // as no selection.
    const int index = value.IsEmpty() ? -1 : box->FindStringExact(-1, value.Str().c_str());
    if (index >= 0) {
        box->SetCurSel(index);
        return;
    }
    // The selection is cleared before the text is set, because clearing it also empties the edit
    // field. Without an edit field, a value that is not in the list is simply not shown.
    box->SetCurSel(-1);
    if (hasEdit) item->SetWindowText(value.Str().c_str());
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    CWnd* item = ItemOf(dx, id);
    if (!item) return;
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(item->SendMessage(LB_GETCURSEL));
    else
        item->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index));
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // A control already attached is left alone, so repeated UpdateData calls subclass it just
    // once, normally at the first load from OnInitDialog.
    if (control.m_hWnd) return;
    HWND hwnd = dx->PrepareCtrl(id);
    if (hwnd) control.SubclassWindow(hwnd);
}

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
    // At this point the derived part of the object is already destroyed, so messages sent while
    // the window goes no longer reach a derived class's overrides.
    if (m_hWnd) DestroyWindow();
}

// Makes a modeless dialog. A null parent falls back to the one given to the constructor.
BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDHelp = templateId;
    m_pTemplate = NUi::FindDialogTemplate(templateId);
    if (!m_pTemplate) return FALSE;
    m_bModal = false;
    return CreateFromTemplate(parent ? parent : m_pParentWnd);
}

BOOL CDialog::CreateIndirect(const CDialogTemplate& dialogTemplate, CWnd* parent) {
    // The template is copied, so the caller's may go as soon as this returns.
    m_pTemplate = std::make_shared<const CDialogTemplate>(dialogTemplate);
    m_bModal = false;
    return CreateFromTemplate(parent ? parent : m_pParentWnd);
}

// Only stores a copy of the template; DoModal creates the window. With the template set, DoModal
// does not look one up by id.
BOOL CDialog::InitModalIndirect(const CDialogTemplate& dialogTemplate, CWnd* parent) {
    m_pTemplate = std::make_shared<const CDialogTemplate>(dialogTemplate);
    if (parent) m_pParentWnd = parent;
    return TRUE;
}

BOOL CDialog::CreateFromTemplate(CWnd* parent) {
    const CDialogTemplate& t = *m_pTemplate;
    // The same object may be created again after its window has gone, so the font of the last run
    // is released first.
    m_font.DeleteObject();
    LOGFONTW lf = NUi::MakeLogFont(t.fontFace.IsEmpty() ? CString(L"MS Sans Serif") : t.fontFace, t.pointSize, t.weight,
                                   t.italic);
    m_font.CreateFontIndirect(&lf);
    m_baseUnits = NUi::GetDialogBaseUnits(t);

    CRect rect = NUi::MapDialogRect(t.rect, m_baseUnits);
    const bool child = (t.style & WS_CHILD) != 0;
    if (!child && parent && !(t.style & DS_CENTER)) {
        // A dialog's place is counted from its owner's client area.
        CPoint origin(0, 0);
        parent->ClientToScreen(&origin);
        rect.OffsetRect(origin);
    }
    // Created hidden whatever the template says, so that the dialog does not appear before its
    // controls exist and are filled.
    if (!CreateEx(t.exStyle, WC_DIALOG, t.caption.Str().c_str(), t.style & ~WS_VISIBLE, rect, parent, 0)) return FALSE;
    // Centring replaces the offset from the owner's client area, which was skipped above for this
    // style.
    if (!child && (t.style & DS_CENTER)) CenterWindow();
    SetFont(&m_font, FALSE);
    for (const CDialogItemTemplate& item : t.items) {
        const CRect r = NUi::MapDialogRect(item.rect, m_baseUnits);
        CWnd* control = NUi::CreateLayerWindow(item.className, item.text.Str().c_str(), item.style | WS_CHILD,
                                               item.exStyle, r, this, item.id);
        if (!control) {
            // One control that cannot be made fails the whole dialog; destroying the window takes
            // the controls already made with it.
            DestroyWindow();
            return FALSE;
        }
        control->SetFont(&m_font, FALSE);
        if (item.className == WC_BUTTON && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) m_nDefId = item.id;
    }
    CWnd* first = nullptr;
    for (CWnd* w = GetWindow(GW_CHILD); w && !first; w = w->GetWindow(GW_HWNDNEXT))
        if ((w->GetStyle() & WS_TABSTOP) && w->IsWindowEnabled()) first = w;
    // Known by its handle: the initialisation may subclass the control, deleting the object the layer made.
    const HWND firstHwnd = first ? first->m_hWnd : nullptr;
    // A nonzero answer leaves the focus to this code; zero means that the handler has placed it
    // itself. The handles are checked again because the handler may have destroyed the dialog or
    // the control.
    if (SendMessage(WM_INITDIALOG, reinterpret_cast<WPARAM>(firstHwnd)) && firstHwnd && m_hWnd && IsWindow(firstHwnd))
        CWnd::FromHandle(firstHwnd)->SetFocus();
    // A modal dialog is shown by DoModal instead, which can then leave it hidden if OnInitDialog
    // has already ended it.
    if (m_hWnd && (t.style & WS_VISIBLE) && !m_bModal) {
        ShowWindow(SW_SHOW);
        if (!(t.style & WS_CHILD)) NUi::TextLogWindow("dialog", this);
    }
    // The window may have been destroyed during WM_INITDIALOG, which counts as a failed creation.
    return m_hWnd != nullptr;
}

namespace {
// Modal loops running now, nested ones counted each; the dialogs live on the UI thread.
int g_modalLoops = 0;
// Counts one loop for as long as it runs.
struct ModalLoopCount {
    ModalLoopCount() { ++g_modalLoops; }
    ~ModalLoopCount() { --g_modalLoops; }
    ModalLoopCount(const ModalLoopCount&) = delete;
    ModalLoopCount& operator=(const ModalLoopCount&) = delete;
};
// What a modal run disables while it runs: its owner and every other
// top-level window of the thread that shows and takes input (the frames of
// the other monitors, floating bars), so that none of them starts a second
// run under it. Each is enabled again at the end, if it still exists; one
// that was disabled already stays so.
class ModalDisabled {
public:
    explicit ModalDisabled(CWnd* owner) {
        if (owner) Disable(*owner);
        for (CWnd* top : NUi::GetTopLevelWindows())
            if (top->IsWindowVisible()) Disable(*top);
    }
    ~ModalDisabled() {
        // Known by their handles: a window may go while the dialog runs.
        for (HWND hwnd : m_disabled)
            if (IsWindow(hwnd)) CWnd::FromHandle(hwnd)->EnableWindow(TRUE);
    }
    ModalDisabled(const ModalDisabled&) = delete;
    ModalDisabled& operator=(const ModalDisabled&) = delete;

private:
    void Disable(CWnd& wnd) {
        // Skipping disabled windows keeps nested runs apart. If a dialog opened over a frame opens
        // another, the frame is already disabled, so the inner run records the outer dialog but
        // not the frame, and its end leaves the frame disabled for the outer run. It also keeps
        // the owner from being listed twice.
        if (!wnd.IsWindowEnabled()) return;
        wnd.EnableWindow(FALSE);
        m_disabled.push_back(wnd.m_hWnd);
    }
    std::vector<HWND> m_disabled;
};
} // namespace

// True from the moment a dialog has been created until its loop ends; during the OnInitDialog of
// an outermost dialog it is still false.
bool CDialog::IsModalLoopRunning() { return g_modalLoops > 0; }

INT_PTR CDialog::DoModal() {
    CWinApp* app = AfxGetApp();
    if (!m_pTemplate && m_nIDHelp) m_pTemplate = NUi::FindDialogTemplate(m_nIDHelp);
    // A dialog that already has a window cannot be run; -1 also stands for a missing application
    // or template.
    if (!app || !m_pTemplate || m_hWnd) return -1;
    CWnd* owner = m_pParentWnd ? m_pParentWnd->GetTopLevelParent() : AfxGetMainWnd();
    if (owner && !IsWindow(owner->m_hWnd)) owner = nullptr;
    // Made before the dialog's window exists, so the dialog cannot end up among the windows it
    // disables.
    std::optional<ModalDisabled> disabled(std::in_place, owner);
    m_bModal = true;
    // Reset before creation, not after: OnInitDialog may call EndDialog, and its flag and result
    // have to survive until the loop tests them. The result -1 remains if the window goes without
    // EndDialog.
    m_bEndModal = false;
    m_nModalResult = -1;
    if (CreateFromTemplate(owner)) {
        const ModalLoopCount counted;
        if (!m_bEndModal) {
            ShowWindow(SW_SHOW);
            NUi::TextLogWindow("dialog", this);
        }
        long idleCount = 0;
        bool idle = true;
        while (!m_bEndModal && m_hWnd) {
            // While no message waits, the dialog gets WM_KICKIDLE with a count rising from 0 until
            // it answers 0. The default answer is 0, so a dialog without a handler gets one per
            // idle period; after that the loop goes on to PumpMessage.
            while (idle && !m_bEndModal && m_hWnd && !app->GetMessagePump().PeekMessage(*app)) {
                if (!SendMessage(WM_KICKIDLE, 0, idleCount++)) idle = false;
            }
            if (m_bEndModal || !m_hWnd) break;
            MSG msg;
            if (!app->PumpMessage(&msg)) {
                m_nModalResult = -1;
                break;
            }
            // Idle work starts over, from count 0, only after a message that the application
            // counts as ending the idle period.
            if (app->IsIdleMessage(&msg)) {
                idle = true;
                idleCount = 0;
            }
        }
    }
    // The windows take input again before the dialog goes, so that one of them gets the activation.
    disabled.reset();
    // EndDialog has only ended the loop; the window is destroyed here, while the object and its
    // exchanged members stay for the caller to read.
    if (m_hWnd) DestroyWindow();
    m_bModal = false;
    return m_nModalResult;
}

// Does not destroy the window. A modal one is destroyed by DoModal after its loop; a modeless one
// is just hidden, and its owner has to destroy it.
void CDialog::EndDialog(int result) {
    m_nModalResult = result;
    if (m_bModal) {
        m_bEndModal = true;
        // The loop may be waiting: a message makes it look again.
        if (CWinApp* app = AfxGetApp()) app->PostThreadMessage(WM_NULL, 0, 0);
    } else {
        ShowWindow(SW_HIDE);
    }
}

void CDialog::MapDialogRect(RECT* rect) const {
    // The base units are set when the window is created from its template, so call this after
    // that, for example from OnInitDialog.
    if (rect) *rect = NUi::MapDialogRect(CRect(*rect), m_baseUnits);
}

// The id is in the low word and the marker that there is one in the high word; PreTranslateMessage
// takes the low word back out.
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(MAKELONG(static_cast<WORD>(m_nDefId), DC_HASDEFID)); }

void CDialog::SetDefID(UINT id) {
    // Only real push buttons change their look, so an id naming another kind of control becomes
    // the default without a style change. Setting the same id again takes the style off and puts
    // it back.
    if (CWnd* old = GetDlgItem(static_cast<int>(m_nDefId)); old && IsButtonOfKind(old, BS_DEFPUSHBUTTON))
        old->SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    m_nDefId = id;
    if (CWnd* now = GetDlgItem(static_cast<int>(id)); now && IsButtonOfKind(now, BS_PUSHBUTTON))
        now->SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// TRUE copies from the controls to the variables, FALSE the other way. Variables written before a
// value was refused keep their new contents, so after FALSE the set may be partly updated.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::NextDlgCtrl() const {
    CWnd* focus = GetFocus();
    CWnd* start = focus && IsChild(focus) ? focus->GetWindow(GW_HWNDNEXT) : GetWindow(GW_CHILD);
    for (CWnd* w = start; w; w = w->GetWindow(GW_HWNDNEXT))
        if ((w->GetStyle() & WS_TABSTOP) && w->IsWindowEnabled()) {
            w->SetFocus();
            return;
        }
}

BOOL CDialog::CheckDlgButton(int id, UINT check) {
    CWnd* item = GetDlgItem(id);
    if (!item) return FALSE;
    item->SendMessage(BM_SETCHECK, check);
    return TRUE;
}

UINT CDialog::IsDlgButtonChecked(int id) const {
    CWnd* item = GetDlgItem(id);
    return item ? static_cast<UINT>(item->SendMessage(BM_GETCHECK)) : 0;
}

void CDialog::SetDlgItemText(int id, const wchar_t* text) {
    if (CWnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

int CDialog::GetDlgItemText(int id, CString& text) const {
    CWnd* item = GetDlgItem(id);
    // Emptied first, so a missing control gives an empty text and length 0.
    text = CString();
    if (item) item->GetWindowText(text);
    return text.GetLength();
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control) control->SetFocus();
}

// This first load also attaches the controls named by DDX_Control, so an override has to call it
// before using them. TRUE lets CreateFromTemplate set the focus.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A refused value keeps the dialog open. Cancel makes no exchange, so it closes even with
    // invalid input.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnOkCommand() { OnOK(); }
void CDialog::OnCancelCommand() { OnCancel(); }

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // Only commands and their updates go on to the application; other control notifications end at
    // the dialog.
    if (nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI) return FALSE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog();
    case DM_GETDEFID: return static_cast<LRESULT>(GetDefID());
    case DM_SETDEFID: SetDefID(static_cast<UINT>(wParam)); return TRUE;
    case WM_KICKIDLE: return 0;
    case WM_CLOSE: {
        // Closing a dialog is its Cancel.
        CWnd* cancel = GetDlgItem(IDCANCEL);
        // Sent even without a Cancel button, then with a null control handle. The window is not
        // destroyed here: the command's handler decides whether the dialog ends.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(cancel ? cancel->m_hWnd : nullptr));
        return 0;
    }
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN || !m_hWnd) return FALSE;
    // A handle without a window state in this layer is dropped before it is turned into an object.
    if (msg->hwnd != m_hWnd && !NUi::FindState(msg->hwnd)) return FALSE;
    CWnd* target = FromHandle(msg->hwnd);
    if (target != this && !IsChild(target)) return FALSE;
    if (msg->wParam != kVkEscape && msg->wParam != kVkReturn) return FALSE;
    // A control that takes the key itself (a tree's Return) keeps it.
    if (target && target != this &&
        (target->SendMessage(WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) & DLGC_WANTMESSAGE))
        return FALSE;
    // A form inside a dialog without a button for the key leaves it to that dialog's buttons.
    bool enclosed = false;
    // Climbs from child window to parent until a dialog is found. A dialog without WS_CHILD never
    // counts as enclosed, even when another dialog owns it.
    for (CWnd* up = (GetStyle() & WS_CHILD) ? GetParent() : nullptr; up && !enclosed;
         up = (up->GetStyle() & WS_CHILD) ? up->GetParent() : nullptr)
        enclosed = dynamic_cast<CDialog*>(up) != nullptr;
    if (msg->wParam == kVkEscape) {
        CWnd* cancel = GetDlgItem(IDCANCEL);
        if (enclosed && !cancel) return FALSE;
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(cancel ? cancel->m_hWnd : nullptr));
        return TRUE;
    }
    if (msg->wParam == kVkReturn) {
        // Return makes a new line in a multi-line edit control, so the key is left to it.
        if (target && target->GetClassName() == WC_EDIT && (target->GetStyle() & 0x4 /* multi-line */)) return FALSE;
        // A focused push button is the one Enter presses; else the default button.
        CWnd* button = IsButtonOfKind(target, BS_PUSHBUTTON) || IsButtonOfKind(target, BS_DEFPUSHBUTTON)
                           ? target
                           : GetDlgItem(LOWORD(static_cast<std::uintptr_t>(SendMessage(DM_GETDEFID))));
        if (enclosed && !button) return FALSE;
        // A dialog that is not enclosed and has no default button still answers Enter, as OK.
        const UINT id = button ? static_cast<UINT>(button->GetDlgCtrlID()) : IDOK;
        // The key is used up without effect; passing it on could let something else act on an
        // Enter meant for the disabled button.
        if (button && !button->IsWindowEnabled()) return TRUE;
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                    reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
        return TRUE;
    }
    return FALSE;
}

// Clicks, Enter, Escape and WM_CLOSE all arrive here as commands, so a change to OnOK or OnCancel
// covers each of these ways.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOkCommand)
ON_COMMAND(IDCANCEL, OnCancelCommand)
END_MESSAGE_MAP()
