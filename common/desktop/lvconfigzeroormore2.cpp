#include "common/desktop/lvconfigzeroormore2.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkeytransaction.h"
#include "paneforge/framework/uipropertypage.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "tagwidgets/displayconv.h"

namespace {

// Study Status ID: the values are statuses, shown as their translations.
const NDcm::CTag kZeroOrMoreStatusTag(0x0032, 0x000A);

void ZeroOrMoreLog(int id, const NGEventLog::CMessage& message) { NGEventLog::LogIf(NGEventLog::Error, id, message); }

} // namespace

CLVConfigZeroOrMore2::CLVConfigZeroOrMore2(CUIPropertyPage* page, const CGKey& key, CString valueName,
                                           unsigned int controlId, unsigned int companionId, LEVEL level,
                                           const RG<CString>& values)
    : CUIConfigItem(page, key, std::move(valueName), controlId, companionId, level), m_values(values) {
    for (int i = 0; i < m_values.GetSize(); ++i) m_flags.Add(0);
}

CLVConfigZeroOrMore2::~CLVConfigZeroOrMore2() = default;

void CLVConfigZeroOrMore2::InitDisplay(LEVEL userLevel) {
    CUIConfigItem::InitDisplay(userLevel);
    CWnd* list = GetPage() && GetPage()->m_hWnd ? GetPage()->GetDlgItem(static_cast<int>(GetControlId())) : nullptr;
    if (!list) {
        ZeroOrMoreLog(31337, NGEventLog::CMessage(L"ConfigStatus Permissions: could not init list"));
        return;
    }
    for (const CString& value : m_values) {
        const CString line = NVevavAzo::GetDisplayString(kZeroOrMoreStatusTag, value);
        list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.GetString()));
    }
}

void CLVConfigZeroOrMore2::DoDataExchange(CDataExchange* dx) {
    HWND hwnd = dx->PrepareCtrl(static_cast<int>(GetControlId()));
    if (!hwnd) return;
    CWnd* list = CWnd::FromHandle(hwnd);
    for (int i = 0; i < m_values.GetSize(); ++i) {
        if (!dx->m_bSaveAndValidate) {
            list->SendMessage(LB_SETCHECK_LV, static_cast<WPARAM>(i), m_flags[i] ? BST_CHECKED : BST_UNCHECKED);
            continue;
        }
        const int checked = list->SendMessage(LB_GETCHECK_LV, static_cast<WPARAM>(i)) == BST_CHECKED ? 1 : 0;
        if (checked == m_flags[i]) continue;
        m_flags[i] = checked;
        SetModified(true);
    }
}

void CLVConfigZeroOrMore2::BasicFromRegistry() {
    CGKey values;
    if (!values.Open(Key(), GetTag(), false)) {
        ZeroOrMoreLog(31338,
                      NGEventLog::CMessage(L"ConfigStatus Permissions: could read current values from registry"));
        return;
    }
    RG<CString> tags;
    if (!values.EnumTags(&tags)) {
        ZeroOrMoreLog(31339,
                      NGEventLog::CMessage(L"ConfigStatus Permissions: could enumerate current values from registry"));
        return;
    }
    for (int i = 0; i < tags.GetSize(); ++i) {
        CString stored;
        if (!values.GetTagCString(&stored, tags[i])) {
            ZeroOrMoreLog(31340, NGEventLog::CMessage(L"ConfigStatus Permissions: could not read value %1") << i);
            continue;
        }
        // Tag names play no part: only what they hold does.
        int found = -1;
        for (int j = 0; j < m_values.GetSize() && found < 0; ++j)
            if (GetStoredValue(m_values[j]) == stored) found = j;
        if (found >= 0)
            m_flags[found] = 1;
        else
            ZeroOrMoreLog(
                31341, NGEventLog::CMessage(L"ConfigStatus Permissions: value %1 (%2 was not a valid internal status")
                           << i << stored);
    }
}

void CLVConfigZeroOrMore2::BasicToRegistry() {
    // The sub-key is made when missing: a key that never held a choice must still take the first one.
    CGKey values;
    if (!values.Open(Key(), GetTag(), true)) {
        ZeroOrMoreLog(31342,
                      NGEventLog::CMessage(L"ConfigStatus Permissions: could not write current values from registry"));
        return;
    }
    // The values are replaced whole or not at all: a crash or a failed write
    // half-way keeps the stored choice.
    CGKeyTransaction txn(values);
    if (!txn.IsActive()) return;
    RG<CString> tags;
    if (!values.EnumTags(&tags)) {
        ZeroOrMoreLog(
            31343, NGEventLog::CMessage(L"ConfigStatus Permissions: could not enumerate current values from registry"));
        return;
    }
    for (const CString& tag : tags)
        if (!values.DeleteTag(tag)) {
            ZeroOrMoreLog(31344,
                          NGEventLog::CMessage(L"ConfigStatus Permissions: could not remove old values from registry"));
            return;
        }
    for (int j = 0; j < m_values.GetSize(); ++j) {
        if (!m_flags[j]) continue;
        CString tag;
        tag.Format(L"Value%03d", j);
        const CString stored = GetStoredValue(m_values[j]);
        if (!values.SetTagCString(tag, stored)) {
            ZeroOrMoreLog(
                31345, NGEventLog::CMessage(L"ConfigStatus Permissions: could not write value %1 to tag %2 in key %3")
                           << stored << tag << values.GetName(false));
            return;
        }
    }
    txn.Commit();
}

CString CLVConfigZeroOrMore2::GetStoredValue(const CString& value) const { return value; }

CLVConfigStatusPermissions::~CLVConfigStatusPermissions() = default;

CString CLVConfigStatusPermissions::GetStoredValue(const CString& value) const {
    const int cut = value.Find(L'\\');
    return cut >= 0 ? value.Left(cut) : value;
}
