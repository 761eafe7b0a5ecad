// The date and time query editors and their conversions between what the
// user types (the locale's forms) and DICOM date and time ranges, and the
// person-name wildcard rule of queries.
#include "queuegrid/header/wlqueryctrl.h"

#include "queuegrid/header/wlqueryctrlkinds.h"
#include "queuegrid/header/wlquerymsg.h"

#include "basecraft/gkey.h"
#include "basecraft/strutil.h"
#include "paneforge/framework/uiutils.h"
#include "platform/nls.h"
#include "platform/oledatetime.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

#include <cwchar>

namespace {

constexpr UINT kBadTimeTextId = 10187;
using NWLQueryMsg::kBadDateTextId;
using NWLQueryMsg::kExclamation;
using NWLQueryMsg::kQueryCaptionId;
using NWLQueryMsg::kUserLocale;

// True for an empty text as well, so callers also check the length.
bool IsDigits(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < L'0' || text[i] > L'9') return false;
    return true;
}

// A year or a year and month widened to its first or last day; what is no
// such number (a macro such as "%TODAY", six characters long) stays as typed.
CString CompleteDate(const CString& date, bool last) {
    // "2024" becomes "20240101" or "20241231", and "202402" becomes "20240201" or "20240229". An
    // empty side stays empty, which keeps a range open at that end.
    if (!IsDigits(date)) return date;
    if (date.GetLength() == 4) return date + (last ? L"1231" : L"0101");
    if (date.GetLength() == 6) return date + (last ? NWLQuery::GetMonthEnd(date) : CString(L"01"));
    return date;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Returns -1 at a character that is no digit. Reading stops at the end of the text, so a start
// beyond it gives 0: "2024" read from position 4 yields month 0, which GetMonthEnd refuses.
int ReadNumber(const CString& text, int start, int count) {
    int value = 0;
    for (int i = start; i < start + count && i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (c < L'0' || c > L'9') return -1;
        value = value * 10 + (c - L'0');
    }
    return value;
}

// Splits at the first dash. "-20240131" gives an empty from, a filled to and range true, so an
// open range is still recognised as one. The value is taken by copy because it is trimmed here.
void SplitRange(CString value, CString* from, CString* to, bool* range) {
    value.Trim();
    const int dash = value.Find(L'-');
    if (dash < 0) {
        *from = value;
        to->Empty();
        *range = false;
        return;
    }
    *from = value.Left(dash);
    from->TrimRight();
    *to = value.Mid(dash + 1);
    to->TrimLeft();
    *range = true;
}

CString DisplayDatePart(const CString& part) {
    int year = 0, month = 0, day = 0;
    // All three numbers are needed: "20240229" reads as 2024, 2, 29. A macro, an empty side or
    // "202402" reads fewer and is shown unchanged.
    if (std::swscanf(part.Str().c_str(), L"%4d%2d%2d", &year, &month, &day) != 3) return part;
    COleDateTime date;
    date.SetDate(year, month, day);
    return NGStrUtil::GetFormattedDate(date, kUserLocale, 0);
}

// Fields that are not read stay 0, so "0930" gives 9, 30, 0. Text that yields no number at all
// shows empty, just as midnight does.
CString DisplayTimePart(const CString& part) {
    int numbers[3] = {0, 0, 0};
    const int read = std::swscanf(part.Str().c_str(), L"%2d%2d%2d", &numbers[0], &numbers[1], &numbers[2]);
    if (numbers[0] == 0 && numbers[1] == 0 && numbers[2] == 0) return CString();
    COleDateTime time;
    time.SetTime(numbers[0], numbers[1], numbers[2]);
    // Numbers that form no time of day, such as the hour 25 in "2500", end here.
    if (time.GetStatus() != COleDateTime::valid) return L"Invalid DateTime";
    CString text;
    // Seconds show when the value has them: "093000" becomes "09:30:00", "0930" becomes "09:30".
    if (read == 3)
        text.Format(L"%02d:%02d:%02d", time.GetHour(), time.GetMinute(), time.GetSecond());
    else
        text.Format(L"%02d:%02d", time.GetHour(), time.GetMinute());
    return text;
}

} // namespace

namespace NWLQuery {

CString GetMonthEnd(const CString& yearMonth) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int month = ReadNumber(yearMonth, 4, 2);
    // The length test also refuses a one-digit month, as in "20242", which ReadNumber would accept
    // as 2.
    if (yearMonth.GetLength() < 6 || month < 1 || month > 12) return CString();
    int days = kDays[month - 1];
    // February of a leap year ends on the 29th: a month's query must not miss it.
    if (month == 2 && IsLeapYear(ReadNumber(yearMonth, 0, 4))) days = 29;
    CString end;
    end.Format(L"%02d", days);
    return end;
}

CString MakeDateValue(const CString& from, const CString& to, bool range) {
    if (range) {
        // Two empty ends mean no condition; without this test the value would be a lone "-".
        if (from.IsEmpty() && to.IsEmpty()) return CString();
        return CompleteDate(from, false) + L"-" + CompleteDate(to, true);
    }
    // A single year or month is no complete DICOM date, so it becomes a range: "202402" gives
    // "20240201-20240229". A full day or a macro is passed on as it is, and to is ignored.
    const bool period = IsDigits(from) && (from.GetLength() == 4 || from.GetLength() == 6);
    if (!period) return from;
    return CompleteDate(from, false) + L"-" + CompleteDate(from, true);
}

// A year typed without the range box was stored as "20240101-20241231", so it comes back as two
// dates with range set.
void SplitDateRange(const CString& value, CString* from, CString* to, bool* range) {
    SplitRange(value, from, to, range);
    *from = DisplayDatePart(*from);
    *to = DisplayDatePart(*to);
}

// Times are not widened as dates are: "0900" with an empty to gives "0900-".
CString MakeTimeValue(const CString& from, const CString& to, bool range) {
    if (!range) return from;
    if (from.IsEmpty() && to.IsEmpty()) return CString();
    return from + L"-" + to;
}

void SplitTimeRange(const CString& value, CString* from, CString* to, bool* range) {
    SplitRange(value, from, to, range);
    *from = DisplayTimePart(*from);
    *to = DisplayTimePart(*to);
}

bool GetQueryPnWildcard() {
    // The application key's user layer; the default is written for the user to find.
    CGKey key;
    // If the user's key does not open, the flag counts as off.
    if (!key.OpenUser(CString(), false)) return false;
    return key.GetTagBool(L"QueryPnWildcard", false, true);
}

CString ApplyPersonNameWildcard(const CString& text) {
    // The setting is looked up last, for names that could still change. With the flag on, "SMI"
    // becomes "SMI*", while "SMI*" and an empty name stay as they are.
    if (text.IsEmpty() || text.Right(1) == L"*" || !GetQueryPnWildcard()) return text;
    return text + L"*";
}

} // namespace NWLQuery

// ---- the range editors ------------------------------------------------------

CUIWLQueryCtrlRange::CUIWLQueryCtrlRange(UINT templateId, CWnd* dialog, NDcm::CTag tag, const CString& caption,
                                         SIds ids, CString separator)
    : CUIWLQueryCtrl(templateId, dialog, tag, caption), m_ids(ids), m_separator(std::move(separator)) {
    // In a constructor this runs the class's own Clear. No window exists yet, so it just resets
    // the fields.
    Clear();
}

// Must leave m_value alone: the date and time UpdateControls call this first and then split
// m_value into the fields.
void CUIWLQueryCtrlRange::Clear() {
    m_from.Empty();
    m_to.Empty();
    m_range = false;
    if (GetSafeHwnd()) UpdateData(FALSE);
}

void CUIWLQueryCtrlRange::SetValue(const NDcm::CValue* value) { SetValueText(value); }

NDcm::CElement* CUIWLQueryCtrlRange::GetElement() { return MakeElement(); }

void CUIWLQueryCtrlRange::DoDataExchange(CDataExchange* dx) {
    CUIWLQueryCtrl::DoDataExchange(dx);
    DDX_Control(dx, m_ids.label, m_label);
    DDX_Control(dx, m_ids.from, m_fromEdit);
    DDX_Control(dx, m_ids.range, m_rangeBox);
    DDX_Control(dx, m_ids.to, m_toEdit);
    DDX_Text(dx, m_ids.from, m_from);
    DDX_Text(dx, m_ids.to, m_to);
    int range = m_range ? 1 : 0;
    DDX_Check(dx, m_ids.range, range);
    m_range = range != 0;
    // Done before the early return, so the second field follows the range box both when loading
    // and when saving.
    if (m_toEdit.GetSafeHwnd()) m_toEdit.EnableWindow(m_range);
    if (!dx->m_bSaveAndValidate || dx->m_bFailed) return;
    CString from;
    CString to;
    // The second field is not checked after the first has failed, so the user gets one message at
    // a time. Returning here keeps the previous m_value.
    if (!ValidateField(&m_from, &from) || !ValidateField(&m_to, &to)) {
        dx->Fail();
        return;
    }
    // MakeDateValue tests for empty texts and for lengths 4 and 6, which surrounding blanks would
    // upset.
    from.Trim();
    to.Trim();
    m_value = MakeValue(from, to);
}

BOOL CUIWLQueryCtrlRange::OnInitDialog() {
    const BOOL result = CUIWLQueryCtrl::OnInitDialog();
    CWnd* inputs[3] = {&m_fromEdit, &m_rangeBox, &m_toEdit};
    SetupLabel(&m_label, inputs, 3);
    return result;
}

// A click reads the whole editor: DoDataExchange enables or disables the second field and rebuilds
// m_value, and an entry that does not read is reported at this point.
void CUIWLQueryCtrlRange::OnRangeClicked() {
    m_range = m_rangeBox.GetCheck() == BST_CHECKED;
    UpdateData(TRUE);
}

// The id 1078 must equal the range id given to SIds in the constructor, or clicks on the box go
// unhandled.
BEGIN_MESSAGE_MAP(CUIWLQueryCtrlDate, CUIWLQueryCtrlRange)
ON_BN_CLICKED(1078, OnRangeClicked)
END_MESSAGE_MAP()

CUIWLQueryCtrlDate::CUIWLQueryCtrlDate(CWnd* dialog, NDcm::CTag tag, const CString& caption)
    : CUIWLQueryCtrlRange(kTemplateId, dialog, tag, caption, SIds{1101, 584, 1078, 1079},
                          NPlat::GetDateSeparator().Left(64)) {}

// A false result makes DoDataExchange fail the exchange. The message shows the locale's short date
// pattern as the expected form.
bool CUIWLQueryCtrlDate::ValidateField(CString* text, CString* dicom) {
    if (NLVUilUtils::GetDateDicom(m_separator.Str().c_str(), text, dicom)) return true;
    NUIWndUtils::MessageBoxW(CUIMsgStr(kBadDateTextId, 1) << NPlat::GetShortDatePattern(), kQueryCaptionId,
                             kExclamation, this);
    return false;
}

// Relies on m_range, which DoDataExchange has already read from the box.
CString CUIWLQueryCtrlDate::MakeValue(const CString& from, const CString& to) const {
    return NWLQuery::MakeDateValue(from, to, m_range);
}

void CUIWLQueryCtrlDate::UpdateControls() {
    Clear();
    NWLQuery::SplitDateRange(m_value, &m_from, &m_to, &m_range);
    // Loading leaves DoDataExchange before it rebuilds m_value, so showing a value does not alter
    // it.
    if (GetSafeHwnd()) UpdateData(FALSE);
}

// As for dates, 1194 must match the range id in this constructor's SIds.
BEGIN_MESSAGE_MAP(CUIWLQueryCtrlTime, CUIWLQueryCtrlRange)
ON_BN_CLICKED(1194, OnRangeClicked)
END_MESSAGE_MAP()

CUIWLQueryCtrlTime::CUIWLQueryCtrlTime(CWnd* dialog, NDcm::CTag tag, const CString& caption)
    : CUIWLQueryCtrlRange(kTemplateId, dialog, tag, caption, SIds{1192, 1193, 1194, 1195},
                          NPlat::GetTimeSeparator().Left(64)) {}

bool CUIWLQueryCtrlTime::ValidateField(CString* text, CString* dicom) {
    if (NLVUilUtils::GetTimeDicom(m_separator.Str().c_str(), text, dicom)) return true;
    NUIWndUtils::MessageBoxW(CUIMsgStr(kBadTimeTextId, 1) << NPlat::GetTimeSeparator(), kQueryCaptionId,
                             kExclamation, this);
    return false;
}

CString CUIWLQueryCtrlTime::MakeValue(const CString& from, const CString& to) const {
    return NWLQuery::MakeTimeValue(from, to, m_range);
}

// "0930-1200" shows as "09:30" and "12:00" with the range box checked.
void CUIWLQueryCtrlTime::UpdateControls() {
    Clear();
    NWLQuery::SplitTimeRange(m_value, &m_from, &m_to, &m_range);
    if (GetSafeHwnd()) UpdateData(FALSE);
}
