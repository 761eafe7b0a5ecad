/*
 * Each control is a child dialog that turns DICOM text into what the user sees and back: Create
 * makes the window, InitCtrl sets the label, SetContents fills the field and ReadContents fetches
 * its value. Two flags tie these steps together: m_bShowing is up while code fills the fields, so
 * the change handlers ignore it, and m_bChanged records what remains as an edit. Messages about
 * bad input come only from DoDataExchange while saving; ReadContents judges silently with the
 * helpers at the top. Create has to come first, since the other steps work on fields that exist
 * only with the window.
 */
#include "paneforge/framework/dynctrls.h"

#include "platform/nls.h"
#include "platform/oledatetime.h"
#include "platform/wintime.h"
#include "tagstream/dictionary.h"
#include "tagstream/value.h"
#include "tagwidgets/editpname.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/wndutils.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

constexpr UINT kEditTemplate = 10523;
constexpr UINT kComboTemplate = 10524;
constexpr UINT kPersonNameTemplate = 10525;
constexpr UINT kMultiLineTemplate = 10526;
constexpr int kEditId = 583;
constexpr int kComboId = 584;
constexpr int kDescriptionId = 595;
constexpr int kPlaceholderId = 1239;

constexpr UINT kExclamation = 0x30;
constexpr UINT kBadDateText = 10216;
constexpr UINT kDateCaption = 10200;
constexpr UINT kEmptyTimeText = 10201;
constexpr UINT kTimeCaption = 10202;
constexpr UINT kBadTimeText = 10203;
constexpr UINT kBadNumberText = 10207;

bool IsIntegerVR(NDcm::EVR vr) {
    return vr == NDcm::EVR_SL || vr == NDcm::EVR_UL || vr == NDcm::EVR_SS || vr == NDcm::EVR_US;
}
bool IsFloatVR(NDcm::EVR vr) { return vr == NDcm::EVR_FL || vr == NDcm::EVR_FD; }

// Whether the whole text is a number that the value representation holds.
bool ReadsAsNumber(const CString& text, NDcm::EVR vr) {
    const std::wstring s = CString(text).Trim().Str();
    // An empty number field is no number, so it is refused on saving and ReadContents reports
    // false for it.
    if (s.empty()) return false;
    wchar_t* end = nullptr;
    errno = 0;
    if (IsFloatVR(vr)) {
        const double value = std::wcstod(s.c_str(), &end);
        // errno is cleared before the conversion because the library sets it but never resets it.
        // A leftover character at end means that only a part was read, as in "1.5x".
        if (errno || *end || !std::isfinite(value)) return false;
        // 1e39 is a finite double but lies beyond the largest float, so FD takes it and FL does
        // not.
        return vr == NDcm::EVR_FD || std::fabs(value) <= 3.402823466e38;
    }
    // Base 10 is fixed, so "010" reads as 10, and "0x1F" stops at the x and is refused.
    const long long value = std::wcstoll(s.c_str(), &end, 10);
    if (errno || *end) return false;
    // The range decides last: 40000 passes for US but not for SS, whose largest value is 32767.
    // The default branch is SL, as the callers ask for number types only.
    switch (vr) {
    case NDcm::EVR_US: return value >= 0 && value <= 0xFFFF;
    case NDcm::EVR_SS: return value >= -0x8000 && value <= 0x7FFF;
    case NDcm::EVR_UL: return value >= 0 && value <= 0xFFFFFFFFLL;
    default: return value >= -0x80000000LL && value <= 0x7FFFFFFFLL;
    }
}

// Counts occurrences that do not overlap: "1.2.2024" holds "." twice. An empty part has to return
// early, because the search would then advance by nothing and never end.
int CountOf(const CString& text, const CString& part) {
    if (part.IsEmpty()) return 0;
    int count = 0;
    for (int at = text.Find(part.Str().c_str()); at >= 0; at = text.Find(part.Str().c_str(), at + part.GetLength()))
        ++count;
    return count;
}

// A date or a time of the user's locale; false when the text does not read as one.
bool ParseLocal(const CString& text, bool date, COleDateTime* value) {
    COleDateTime parsed;
    if (!NPlat::VarDateFromStr(text, &parsed) || parsed.GetStatus() != COleDateTime::valid) return false;
    // The parser may deliver a date and a time together. Setting the value again from one half
    // drops the other, so a time typed behind a date does not travel along.
    if (date)
        parsed.SetDate(parsed.GetYear(), parsed.GetMonth(), parsed.GetDay());
    else
        parsed.SetTime(parsed.GetHour(), parsed.GetMinute(), parsed.GetSecond());
    *value = parsed;
    // The value is already written at this point, but the rebuilt date or time can still be
    // invalid, so callers go by the result.
    return parsed.GetStatus() == COleDateTime::valid;
}

// The DICOM text (DA or TM) of a date or time typed in the user's locale; false when it does not read.
bool LocalToDicom(const CString& text, NDcm::EVR vr, CString* dicom) {
    // Emptied first, so that a failure leaves no text of an earlier call behind.
    dicom->Empty();
    const CString trimmed = CString(text).Trim();
    // An empty field is a valid answer with an empty DICOM text. That lets a cleared date be
    // written back as empty instead of being skipped as unreadable.
    if (trimmed.IsEmpty()) return true;
    COleDateTime value;
    if (!ParseLocal(trimmed, vr == NDcm::EVR_DA, &value)) return false;
    NDcm::CValue dcm(vr);
    if (!dcm.Set(value)) return false;
    *dicom = dcm.GetString();
    return true;
}

// The reverse of LocalToDicom. The value object does the parsing, and all three steps have to
// succeed: taking the text, giving a date, and that date being valid.
bool DicomToLocal(const CString& text, NDcm::EVR vr, COleDateTime* value) {
    NDcm::CValue dcm(vr);
    return dcm.Set(text) && dcm.Get(value) && value->GetStatus() == COleDateTime::valid;
}

} // namespace

// ---- CUIDynCtrl ---------------------------------------------------------------

CUIDynCtrl::CUIDynCtrl(UINT templateId) : CUIChildWndEx(templateId, nullptr), m_nTemplateId(templateId) {}

CUIDynCtrl::~CUIDynCtrl() = default;

// The window is made before InitCtrl runs, because InitCtrl fills its fields. The height of the
// rectangle is ignored in favour of the template's, which is why the caller measures the control
// afterwards to place the next one. The window is shown last, already filled.
bool CUIDynCtrl::Create(const CUIDynamicEditList::CEditControlDef& def, const CRect& rect, CWnd* parent) {
    if (!CDialog::Create(m_nTemplateId, parent)) return false;
    CRect client;
    GetClientRect(&client);
    MoveWindow(rect.left, rect.top, rect.Width(), client.Height());
    InitSizing(0, 0, 100, 0);
    InitCtrl(def);
    // Filling the fields from the template and the definition is no change of the user's.
    m_bChanged = false;
    ShowWindow(SW_SHOWNOACTIVATE);
    return true;
}

// The base version accepts whatever GetContents gives. Controls that do not override it (several
// lines, combo box, person name) therefore never have a changed value held back as unreadable.
bool CUIDynCtrl::ReadContents(CString* contents) {
    *contents = GetContents();
    return true;
}

void CUIDynCtrl::OnSize(UINT, int, int) {
    Default();
    Invalidate(TRUE);
}

// Setting a field's text can raise its change notification while UpdateData is still running. The
// flag has to stay up around the whole call, or loading a value would mark the control as changed.
void CUIDynCtrl::ShowData() {
    m_bShowing = true;
    UpdateData(FALSE);
    m_bShowing = false;
}

BEGIN_MESSAGE_MAP(CUIDynCtrl, CUIChildWndEx)
ON_WM_SIZE()
END_MESSAGE_MAP()

// ---- CUIDynEditCtrl -----------------------------------------------------------

CUIDynEditCtrl::CUIDynEditCtrl() : CUIDynCtrl(kEditTemplate) {}

// The binary number types, such as US or FL, are not listed and get an empty mask. Their fields
// are held to a number by ReadsAsNumber instead.
CString CUIDynEditCtrl::GetEditStyleForVR(NDcm::EVR vr) {
    switch (vr) {
    case NDcm::EVR_AE: return L"M4";
    case NDcm::EVR_AS: return L"M4UA0-9DWMY";
    case NDcm::EVR_CS: return L"M16UA0-9A-Z _";
    case NDcm::EVR_DA: return L"M10A0-9.";
    case NDcm::EVR_DS: return L"M16A0-9+\\-Ee.";
    case NDcm::EVR_DT: return L"M26A0-9+\\-.";
    case NDcm::EVR_IS: return L"M12A0-9+\\-";
    case NDcm::EVR_LO: return L"M64";
    case NDcm::EVR_LT: return L"M10240";
    case NDcm::EVR_PN: return L"M192";
    case NDcm::EVR_SH: return L"M16";
    case NDcm::EVR_ST: return L"M1024";
    case NDcm::EVR_TM: return L"M16A0-9.";
    case NDcm::EVR_UI: return L"M64A0-9.";
    default: return CString();
    }
}

BOOL CUIDynEditCtrl::OnInitDialog() {
    // The base call comes first, since the data exchange in it attaches the member controls to
    // their windows; the calls below need them attached.
    CUIDynCtrl::OnInitDialog();
    m_description.InitSizing(0, 0, 50, 0);
    m_edit.InitSizing(50, 0, 100, 0);
    // During Create the representation is still EVR_NONE, so this sets the empty mask. InitCtrl
    // replaces it once the tag is known.
    m_edit.SetStyle(GetEditStyleForVR(m_vr));
    return TRUE;
}

void CUIDynEditCtrl::InitCtrl(const CUIDynamicEditList::CEditControlDef& def) {
    m_sDescription = def.m_sDescription;
    m_vr = NDcm::GetVR(def.m_tag, true, nullptr);
    m_edit.SetStyle(GetEditStyleForVR(m_vr));
    ShowData();
}

// Without a window the last text of the member is returned, so the contents can still be asked
// for.
CString CUIDynEditCtrl::ReadText() {
    // Straight from the field: reading is no validation, which shows its messages only when the list is checked.
    if (m_edit.m_hWnd) {
        m_edit.GetWindowText(m_sText);
        m_sText.Trim();
    }
    return m_sText;
}

// The text of a plain field (also one that is no number); the DICOM form, or empty, of a date or time.
CString CUIDynEditCtrl::GetContents() {
    // ReadContents is virtual, so this body also serves the date and time fields. Its verdict is
    // dropped here; code that stores the value has to call ReadContents itself.
    CString contents;
    ReadContents(&contents);
    return contents;
}

// The text is handed out even when the result is false. Types other than the numbers pass
// unchecked.
bool CUIDynEditCtrl::ReadContents(CString* contents) {
    *contents = ReadText();
    return !(IsIntegerVR(m_vr) || IsFloatVR(m_vr)) || ReadsAsNumber(*contents, m_vr);
}

void CUIDynEditCtrl::SetContents(CString text) {
    m_sText = text.Trim();
    ShowData();
}

// Kept apart from DoDataExchange so that the date and time controls can exchange the same fields
// and then apply their own check in place of the number check.
void CUIDynEditCtrl::ExchangeFields(CDataExchange* dx) {
    CUIDynCtrl::DoDataExchange(dx);
    DDX_Control(dx, kEditId, m_edit);
    DDX_Control(dx, kDescriptionId, m_description);
    DDX_Text(dx, kEditId, m_sText);
    DDX_Text(dx, kDescriptionId, m_sDescription);
}

void CUIDynEditCtrl::DoDataExchange(CDataExchange* dx) {
    ExchangeFields(dx);
    // A number field takes only a number its attribute can hold; a text
    // that is none is refused rather than stored as 0.
    if (dx->m_bSaveAndValidate && !dx->m_bFailed && (IsIntegerVR(m_vr) || IsFloatVR(m_vr)) &&
        !ReadsAsNumber(m_sText, m_vr)) {
        // Shown only if nothing has failed before in this exchange, so the user gets one message.
        // It quotes the refused text, which stays in the field for correction.
        NUIWndUtils::MessageBoxW(CUIMsgStr(kBadNumberText, 1) << m_sText, m_sDescription, kExclamation, this);
        m_edit.SetFocus();
        dx->Fail();
    }
}

void CUIDynEditCtrl::OnChangeEdittext() {
    if (!m_bShowing) MarkChanged();
}

// The notification goes to OnEditChange, which forwards to the virtual OnChangeEdittext. A derived
// control can override that without a map entry of its own, and the date and time controls inherit
// the whole path.
BEGIN_MESSAGE_MAP(CUIDynEditCtrl, CUIDynCtrl)
ON_EN_CHANGE(kEditId, OnEditChange)
END_MESSAGE_MAP()

// ---- CUIDynDateCtrl -----------------------------------------------------------

void CUIDynDateCtrl::InitCtrl(const CUIDynamicEditList::CEditControlDef& def) {
    // The label carries the expected pattern, the same one that the message in DoDataExchange
    // quotes. The DA mask is not applied, as the field holds the locale's form and not DA text.
    m_sDescription = def.m_sDescription + L" (" + NPlat::GetShortDatePattern() + L")";
    m_vr = NDcm::EVR_DA;
    ShowData();
}

void CUIDynDateCtrl::SetContents(CString text) {
    // Both texts are emptied first, so a value that does not read as DA leaves a blank field and
    // no earlier date to fall back to.
    m_sText.Empty();
    m_sLastValid.Empty();
    COleDateTime date;
    if (!text.IsEmpty() && DicomToLocal(text.Trim(), NDcm::EVR_DA, &date)) {
        SYSTEMTIME st{};
        date.GetAsSystemTime(st);
        m_sText = NPlat::GetDateFormatW(st);
        m_sLastValid = m_sText;
    }
    ShowData();
}

// Works on the text as it stands in the field and asks only that it parses. The rule about the two
// separators belongs to DoDataExchange.
bool CUIDynDateCtrl::ReadContents(CString* contents) {
    ReadText();
    return LocalToDicom(m_sText, NDcm::EVR_DA, contents);
}

void CUIDynDateCtrl::DoDataExchange(CDataExchange* dx) {
    ExchangeFields(dx);
    if (!dx->m_bSaveAndValidate || dx->m_bFailed) return;
    m_sText.Trim();
    // A date may be left or made empty; the time control is stricter here.
    if (m_sText.IsEmpty()) return;
    COleDateTime date;
    // Two separators ask for day, month and year. With "." as separator "1.2.2024" goes on to the
    // parser, while "1.2" is refused even though a parser could add the current year.
    if (CountOf(m_sText, NPlat::GetDateSeparator()) == 2 && ParseLocal(m_sText, true, &date)) return;
    NUIWndUtils::MessageBoxW(CUIMsgStr(kBadDateText, 1) << NPlat::GetShortDatePattern(), kDateCaption, kExclamation,
                             this);
    // The field goes back to the date last set through SetContents, not to one typed since. The
    // exchange still fails, so the user sees the restored date before anything is saved.
    m_sText = m_sLastValid;
    m_edit.SetWindowText(m_sText.Str().c_str());
    dx->Fail();
}

// ---- CUIDynTimeCtrl -----------------------------------------------------------

void CUIDynTimeCtrl::InitCtrl(const CUIDynamicEditList::CEditControlDef& def) {
    m_sDescription = def.m_sDescription + L" (" + NPlat::GetTimePattern() + L")";
    m_vr = NDcm::EVR_TM;
}

void CUIDynTimeCtrl::SetContents(CString text) {
    m_sText.Empty();
    COleDateTime time;
    if (!text.IsEmpty() && DicomToLocal(text.Trim(), NDcm::EVR_TM, &time)) {
        SYSTEMTIME st{};
        time.GetAsSystemTime(st);
        m_sText = NPlat::GetTimeFormatW(st);
        m_sLastValid = m_sText;
        // An M directly behind a digit becomes a colon, so "10M30" is shown as "10:30". The M of
        // "PM" follows a letter and stays. The loop starts at 1 because it looks at the character
        // before.
        for (int i = 1; i < m_sText.GetLength(); ++i)
            if (m_sText[i] == L'M' && m_sText[i - 1] >= L'0' && m_sText[i - 1] <= L'9')
                m_sText = m_sText.Left(i) + L":" + m_sText.Mid(i + 1);
    }
    ShowData();
}

bool CUIDynTimeCtrl::ReadContents(CString* contents) {
    ReadText();
    return LocalToDicom(m_sText, NDcm::EVR_TM, contents);
}

void CUIDynTimeCtrl::DoDataExchange(CDataExchange* dx) {
    ExchangeFields(dx);
    if (!dx->m_bSaveAndValidate || dx->m_bFailed) return;
    m_sText.Trim();
    COleDateTime time;
    // Empty is accepted only where no time was ever set. Once SetContents has taken a valid time,
    // clearing the field is refused with a message and the time is put back.
    if (m_sText.IsEmpty() && m_sLastValid.IsEmpty()) return;
    if (m_sText.IsEmpty()) {
        NUIWndUtils::MessageBoxW(kEmptyTimeText, kTimeCaption, kExclamation, this);
    } else {
        // Two separators make the seconds compulsory: with ":" the text "10:30:00" can pass,
        // "10:30" cannot.
        if (CountOf(m_sText, NPlat::GetTimeSeparator()) == 2 && ParseLocal(m_sText, false, &time)) return;
        NUIWndUtils::MessageBoxW(CUIMsgStr(kBadTimeText, 1) << NPlat::GetTimePattern(), kTimeCaption, kExclamation,
                                 this);
    }
    m_sText = m_sLastValid;
    m_edit.SetWindowText(m_sText.Str().c_str());
    dx->Fail();
}

// ---- CUIDynEditMLCtrl ---------------------------------------------------------

CUIDynEditMLCtrl::CUIDynEditMLCtrl() : CUIDynCtrl(kMultiLineTemplate) {}

BOOL CUIDynEditMLCtrl::OnInitDialog() {
    CUIDynCtrl::OnInitDialog();
    m_description.InitSizing(0, 0, 50, 0);
    m_edit.InitSizing(50, 0, 100, 100);
    return TRUE;
}

void CUIDynEditMLCtrl::InitCtrl(const CUIDynamicEditList::CEditControlDef& def) {
    m_sDescription = def.m_sDescription;
    ShowData();
}

// The line breaks are replaced in a copy, so m_sText keeps matching the field. Two lines A and B
// come out as A\B, the backslash being DICOM's separator between values.
CString CUIDynEditMLCtrl::GetContents() {
    UpdateData(TRUE);
    CString text = m_sText;
    text.Replace(L"\r\n", L"\\");
    return text;
}

void CUIDynEditMLCtrl::SetContents(CString text) {
    // Trimming comes before the split into lines, so it affects only the two ends of the whole
    // text and not the single values.
    m_sText = text.Trim();
    m_sText.Replace(L"\\", L"\r\n");
    ShowData();
}

void CUIDynEditMLCtrl::DoDataExchange(CDataExchange* dx) {
    CUIDynCtrl::DoDataExchange(dx);
    DDX_Control(dx, kEditId, m_edit);
    DDX_Control(dx, kDescriptionId, m_description);
    DDX_Text(dx, kEditId, m_sText);
    DDX_Text(dx, kDescriptionId, m_sDescription);
}

void CUIDynEditMLCtrl::OnChangeEdittext() {
    if (!m_bShowing) MarkChanged();
}

BEGIN_MESSAGE_MAP(CUIDynEditMLCtrl, CUIDynCtrl)
ON_EN_CHANGE(kEditId, OnEditChange)
END_MESSAGE_MAP()

// ---- CUIDynComboCtrl ----------------------------------------------------------

CUIDynComboCtrl::CUIDynComboCtrl() : CUIDynCtrl(kComboTemplate) {}

BOOL CUIDynComboCtrl::OnInitDialog() {
    CUIDynCtrl::OnInitDialog();
    m_combo.InitSizing(50, 0, 100, 0);
    m_description.InitSizing(0, 0, 50, 0);
    return TRUE;
}

void CUIDynComboCtrl::InitCtrl(const CUIDynamicEditList::CEditControlDef& def) {
    // The list offers values but does not bind the user: GetContents returns the text as it
    // stands, whether or not it is one of them.
    for (int i = 0; i < def.m_selectionValues.GetSize(); ++i) m_combo.AddString(def.m_selectionValues[i], 0);
    m_sDescription = def.m_sDescription;
    ShowData();
}

CString CUIDynComboCtrl::GetContents() {
    UpdateData(TRUE);
    return m_sText;
}

void CUIDynComboCtrl::SetContents(CString text) {
    m_sText = text.Trim();
    ShowData();
}

void CUIDynComboCtrl::DoDataExchange(CDataExchange* dx) {
    CUIDynCtrl::DoDataExchange(dx);
    DDX_Control(dx, kComboId, m_combo);
    DDX_Control(dx, kDescriptionId, m_description);
    DDX_Text(dx, kComboId, m_sText);
    DDX_Text(dx, kDescriptionId, m_sDescription);
}

// Only the mark is set here. During this notification the edit part does not hold the new choice
// yet, so the text is read later, in GetContents.
void CUIDynComboCtrl::OnSelchangeCombotext() {
    if (!m_bShowing) MarkChanged();
}

// Typing raises this notification and choosing from the list raises the other one, so both are
// needed to notice every edit.
void CUIDynComboCtrl::OnEditchangeCombotext() {
    if (!m_bShowing) MarkChanged();
}

BEGIN_MESSAGE_MAP(CUIDynComboCtrl, CUIDynCtrl)
ON_CBN_SELCHANGE(kComboId, OnSelchangeCombotext)
ON_CONTROL(CBN_EDITCHANGE, kComboId, OnEditchangeCombotext)
END_MESSAGE_MAP()

// ---- CUIDynPersonNameCtrl -----------------------------------------------------

CUIDynPersonNameCtrl::CUIDynPersonNameCtrl() : CUIDynCtrl(kPersonNameTemplate) {}

// Defined here because the header only declares CUIEditPName, and deleting it through the
// unique_ptr needs the complete type.
CUIDynPersonNameCtrl::~CUIDynPersonNameCtrl() = default;

BOOL CUIDynPersonNameCtrl::OnInitDialog() {
    CUIDynCtrl::OnInitDialog();
    m_description.InitSizing(0, 0, 100, 100);
    m_placeholder.InitSizing(0, 0, 100, 100);
    m_pName = std::make_unique<NVevavAzo::CUIEditPName>();
    // The template has only a placeholder, which gives the name control its position. Changes of
    // the name are expected under the placeholder's id, as the message map below shows.
    if (m_pName->Create(NUIWndUtils::GetCoords(&m_placeholder), this)) m_pName->ReplaceControl(&m_placeholder);
    return TRUE;
}

void CUIDynPersonNameCtrl::InitCtrl(const CUIDynamicEditList::CEditControlDef& def) {
    m_sDescription = def.m_sDescription;
    ShowData();
}

CString CUIDynPersonNameCtrl::GetContents() { return m_pName ? m_pName->GetName() : CString(); }

// The name is no member of the data exchange, so ShowData cannot guard it and the flag is raised
// by hand. A name set before OnInitDialog has made the control is dropped.
void CUIDynPersonNameCtrl::SetContents(CString text) {
    if (!m_pName) return;
    m_bShowing = true;
    m_pName->SetName(text);
    m_bShowing = false;
}

void CUIDynPersonNameCtrl::DoDataExchange(CDataExchange* dx) {
    CUIDynCtrl::DoDataExchange(dx);
    DDX_Control(dx, kPlaceholderId, m_placeholder);
    DDX_Control(dx, kDescriptionId, m_description);
    DDX_Text(dx, kDescriptionId, m_sDescription);
}

void CUIDynPersonNameCtrl::OnChange() {
    if (!m_bShowing) MarkChanged();
}

BEGIN_MESSAGE_MAP(CUIDynPersonNameCtrl, CUIDynCtrl)
ON_EN_CHANGE(kPlaceholderId, OnNameChange)
END_MESSAGE_MAP()
