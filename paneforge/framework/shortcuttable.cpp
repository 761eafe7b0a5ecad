#include "paneforge/framework/shortcuttable.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "paneforge/framework/commandlist.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/framework/monitorwnd.h"
#include "platform/ui/menu.h"
#include "widgetry/acceltranslator.h"
#include "widgetry/wndutils.h"

#include <cwctype>
#include <optional>

namespace {

constexpr const wchar_t* kAccelValue = L"AcceleratorKeys";
constexpr UINT kHelpCommand = 0xE146;
constexpr WORD kF1 = 112;
// Window/level preset menu items and zoom presets: not bound by menu.
constexpr UINT kPresetMenuFirst = 10405, kPresetMenuLast = 10499;
constexpr UINT kZoomFirst = 10197, kZoomLast = 10296;

// A decimal number at pos (an optional sign, digits); pos moves past it.
std::optional<long> ReadAccelNumber(const CString& text, int* pos) {
    int i = *pos;
    while (i < text.GetLength() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    const int start = i;
    if (i < text.GetLength() && (text[i] == L'-' || text[i] == L'+')) ++i;
    const int digits = i;
    long value = 0;
    while (i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9' && value < 100000000) value = value * 10 + (text[i++] - L'0');
    while (i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9') ++i; // cut, as the field would
    if (i == digits) return std::nullopt;
    if (text[start] == L'-') value = -value;
    *pos = i;
    return value;
}

bool IsNavigationKey(const ACCEL& a) {
    return (a.fVirt & FVIRTKEY) && !(a.fVirt & (FSHIFT | FCONTROL | FALT)) && a.key >= 33 && a.key <= 40;
}

HACCEL MakeAccelTable(const SECShortcutTable& table) {
    if (table.GetSize() == 0) {
        // The framework's help on F1, so that the window always has a table.
        const ACCEL help{static_cast<BYTE>(FVIRTKEY | FNOINVERT), kF1, static_cast<WORD>(kHelpCommand)};
        return CreateAcceleratorTable(&help, 1);
    }
    HACCEL made = table.CreateAcceleratorTable();
    if (!made) NGEventLog::Log(NGEventLog::Error, 11427, NGEventLog::CMessage(L"Cannot create accelerator table for current desktop"));
    return made;
}

} // namespace

CUIShortcutTable::CUIShortcutTable(CGKey* key, const CString& defaultText) : m_strDefault(defaultText) {
    if (!key) return;
    m_strPath = key->GetName();
    Load();
}

CUIShortcutTable::~CUIShortcutTable() = default;

void CUIShortcutTable::RGStringToRGAccel(const RG<CString>& lines) {
    m_accels.clear();
    for (int i = 0; i < lines.GetSize(); ++i) {
        const CString& line = lines[i];
        long numbers[3] = {};
        int count = 0, pos = 0;
        for (; count < 3; ++count) {
            if (count > 0) {
                if (pos >= line.GetLength() || line[pos] != L',') break;
                ++pos;
            }
            const std::optional<long> n = ReadAccelNumber(line, &pos);
            if (!n) break;
            numbers[count] = *n;
        }
        if (count < 3) {
            // A last line with nothing readable is no error (a trailing empty entry).
            if (!(count == 0 && i == lines.GetSize() - 1))
                NGEventLog::Log(NGEventLog::Error, 11423, NGEventLog::CMessage(L"Syntax error in registry key %1") << kAccelValue);
            return;
        }
        ACCEL accel;
        accel.fVirt = static_cast<BYTE>(numbers[0]);
        accel.key = static_cast<WORD>(numbers[1]);
        accel.cmd = static_cast<WORD>(numbers[2]);
        m_accels.push_back(accel);
        // The name is everything after the third comma, commas and all.
        if (pos < line.GetLength() && line[pos] == L',' && pos + 1 < line.GetLength())
            m_names.Add(SECCommand{accel.cmd, line.Mid(pos + 1), CString()});
    }
}

RG<CString> CUIShortcutTable::RGAccelToRGString() const {
    RG<CString> lines;
    for (const ACCEL& a : m_accels) {
        CString line, name;
        if (CommandIDToName(nullptr, a.cmd, &name))
            line.Format(L"%d,%d,%d,%s", a.fVirt, a.key, a.cmd, name.GetString());
        else
            line.Format(L"%d,%d,%d", a.fVirt, a.key, a.cmd);
        lines.Add(line);
    }
    return lines;
}

BOOL CUIShortcutTable::Load() {
    CGKey key;
    const bool own = !m_strPath.IsEmpty() && key.OpenRemote(HKEY_CURRENT_USER, m_strPath);
    if (!own || !key.ExistsTag(kAccelValue)) {
        if (!key.OpenUser(CString(), true)) {
            NGEventLog::Log(NGEventLog::Information, 11424,
                            NGEventLog::CMessage(L"Accelerator keys cannot be read from registry."));
            return TRUE;
        }
    }
    RG<CString> lines;
    key.GetTagRGCString(&lines, kAccelValue, m_strDefault.GetString(), true);
    RGStringToRGAccel(lines);
    return TRUE;
}

BOOL CUIShortcutTable::Save() const {
    CGKey key;
    if (m_strPath.IsEmpty() || !key.OpenRemote(HKEY_CURRENT_USER, m_strPath, true)) {
        NGEventLog::Log(NGEventLog::Error, 11425, NGEventLog::CMessage(L"Accelerator keys cannot be saved to registry"));
        return FALSE;
    }
    // Every new desktop saves the table it starts with: writing the value
    // its key holds already would cost a synced write of the settings.
    return key.SetTagRGCString(kAccelValue, RGAccelToRGString(), true) ? TRUE : FALSE;
}

BOOL CUIShortcutTable::ResetAll() {
    m_accels.clear();
    m_names.RemoveAll();
    CGKey root;
    if (root.OpenUser(CString(), true))
        root.DeleteTag(kAccelValue);
    else
        NGEventLog::Log(NGEventLog::Information, 11426,
                        NGEventLog::CMessage(L"Accelerator keys cannot be read from registry. "));
    // Save writes under the table's own key: the reset must take that value too.
    CGKey own;
    if (!m_strPath.IsEmpty() && own.OpenRemote(HKEY_CURRENT_USER, m_strPath) && own.ExistsTag(kAccelValue))
        own.DeleteTag(kAccelValue);
    return Load();
}

void CUIShortcutTable::Copy(const CUIShortcutTable& other) {
    if (&other == this) return;
    m_accels = other.m_accels;
    m_names = other.m_names;
    m_strPath = other.m_strPath;
}

BOOL CUIShortcutTable::AssignAccel(DWORD hotKey, UINT cmd, const CString& name) {
    const BOOL done = SECShortcutTable::AssignAccel(hotKey, cmd);
    if (!name.IsEmpty()) m_names.Add(SECCommand{cmd, name, CString()});
    return done;
}

CString CUIShortcutTable::GetShortcutString(UINT id) const {
    for (const ACCEL& a : m_accels) {
        if (a.cmd != id) continue;
        if (a.fVirt & FVIRTKEY) return SECShortcutUtils::GetHotKeyDescription(SECShortcutUtils::AccelToHotKey(a));
        CString text = (a.fVirt & FALT) ? CString(L"Alt + ") : CString();
        text += static_cast<wchar_t>(a.key);
        return text;
    }
    return CString();
}

CString CUIShortcutTable::GetShortcutString(const CString& name) const {
    UINT id = 0;
    return NameToCommandID(name, &id) ? GetShortcutString(id) : CString();
}

int CUIShortcutTable::Find(const RG<SECCommand>* table, const CString& name) {
    if (!table) return -1;
    for (int i = 0; i < table->GetSize(); ++i)
        if ((*table)[i].m_strName == name) return i;
    return -1;
}

BOOL CUIShortcutTable::NameToCommandID(const CString& name, UINT* id) const {
    const int index = Find(&m_names, name);
    if (index < 0) return FALSE;
    if (id) *id = m_names[index].m_nID;
    return TRUE;
}

BOOL CUIShortcutTable::CommandIDToName(const RG<SECCommand>* table, UINT id, CString* name) const {
    if (!table) table = &m_names;
    for (const SECCommand& command : *table)
        if (command.m_nID == id) {
            if (name) *name = command.m_strName;
            return TRUE;
        }
    return FALSE;
}

BOOL CUIShortcutTable::RemoveDoubles() {
    for (std::size_t i = 0; i < m_accels.size(); ++i)
        for (std::size_t j = m_accels.size() - 1; j > i; --j)
            if (m_accels[j].fVirt == m_accels[i].fVirt && m_accels[j].key == m_accels[i].key)
                m_accels.erase(m_accels.begin() + static_cast<std::ptrdiff_t>(j));
    return TRUE;
}

void CUIShortcutTable::RemoveArrowKeys() { std::erase_if(m_accels, IsNavigationKey); }

BOOL CUIShortcutTable::Filter(const CUICommandList& list, SECShortcutTable* removed) {
    if (removed) removed->RemoveAll();
    std::vector<ACCEL> kept;
    for (const ACCEL& a : m_accels) {
        if (list.Find(static_cast<unsigned int>(a.cmd)) >= 0)
            kept.push_back(a);
        else if (removed)
            removed->Add(a);
    }
    m_accels = std::move(kept);
    return TRUE;
}

BOOL CUIShortcutTable::UseExternNameTable(const CUICommandList* list) {
    m_names.RemoveAll();
    if (list)
        for (int i = 0; i < list->GetSize(); ++i) {
            const CUICommand& c = list->GetAt(i);
            m_names.Add(SECCommand{c.m_nID, c.m_strName, c.m_strDescription});
        }
    return TRUE;
}

void CUIShortcutTable::MaintenanceDynamicCommands(const CUICommandList* list, UINT first, UINT last) {
    if (!list) return;
    MaintenanceSECShortcutTable(list, first, last);
    MaintenanceNameTable(list, first, last);
}

void CUIShortcutTable::MaintenanceSECShortcutTable(const CUICommandList* list, UINT first, UINT last) {
    for (std::size_t i = m_accels.size(); i-- > 0;) {
        ACCEL& a = m_accels[i];
        if (a.cmd < first || a.cmd > last) continue;
        CString name;
        const int found = CommandIDToName(nullptr, a.cmd, &name) ? list->Find(name) : -1;
        if (found >= 0)
            a.cmd = static_cast<WORD>(list->GetAt(found).m_nID);
        else
            m_accels.erase(m_accels.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CUIShortcutTable::MaintenanceNameTable(const CUICommandList* list, UINT first, UINT last) {
    for (int i = m_names.GetSize() - 1; i >= 0; --i) {
        SECCommand& entry = m_names[i];
        if (entry.m_nID < first || entry.m_nID > last) continue;
        const int found = list->Find(entry.m_strName);
        if (found >= 0)
            entry.m_nID = list->GetAt(found).m_nID;
        else
            m_names.RemoveAt(i);
    }
    for (int i = 0; i < list->GetSize(); ++i) {
        const CUICommand& c = list->GetAt(i);
        if (c.m_nID >= first && c.m_nID <= last && Find(&m_names, c.m_strName) < 0)
            m_names.Add(SECCommand{c.m_nID, c.m_strName, c.m_strDescription});
    }
}

BOOL CUIShortcutTable::Apply(CUIDeskTopWnd* wnd) {
    if (!wnd) return TRUE;
    wnd->SetBothAccelTables(nullptr, nullptr);
    CUIShortcutTable reduced(nullptr, CString());
    reduced.Copy(*this);
    reduced.RemoveArrowKeys();
    wnd->SetBothAccelTables(MakeAccelTable(*this), MakeAccelTable(reduced));
    UpdateChildren(wnd, wnd);
    return TRUE;
}

void CUIShortcutTable::UpdateChildren(CWnd* parent, const CUIDeskTopWnd* wnd) {
    for (CWnd* child = parent ? parent->GetWindow(GW_CHILD) : nullptr; child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (auto* translator = dynamic_cast<CUIAccelTranslator*>(child)) translator->SetAccelTable(wnd);
        UpdateChildren(child, wnd);
    }
}

BOOL CUIShortcutTable::ApplyFiltered(CUIDeskTopWnd* wnd, CMenu* menu, const CUICommandList* extra,
                                     CUICommandList* list, SECShortcutTable* removed) {
    CUICommandList own;
    if (!list) list = &own;
    list->Clear();
    list->ReadFromMenu(menu);
    list->RemoveCmdRange(kPresetMenuFirst, kPresetMenuLast);
    list->RemoveCmdRange(kZoomFirst, kZoomLast);
    if (extra) {
        list->RemoveIfAlreadyPresent(extra);
        UseExternNameTable(extra);
        list->Append(*extra);
    }
    Filter(*list, removed);
    RemoveDoubles();
    Apply(wnd);
    if (menu) ApplyAcceleratorsToMenu(menu->GetSafeHmenu(), TRUE);
    return TRUE;
}

namespace NShortcut {

CUIShortcutTable* GetCurrentShortCutTable() {
    CUIMonitorWnd* main = CUIMonitorMgr::Instance()->GetMainMonitorWnd();
    CUIDeskTopWnd* wnd = main ? main->GetDeskTopWnd() : nullptr;
    CUIDeskTop* desk = wnd ? wnd->GetDeskTop() : nullptr;
    return desk ? desk->GetShortcuts() : nullptr;
}

} // namespace NShortcut

CDlgCreateShortcut::CDlgCreateShortcut(SECCommandList& commands, SECShortcutTable& table, CWnd* parent)
    : SECAssignKeyDlg(commands, table, parent) {}

CDlgCreateShortcut::~CDlgCreateShortcut() = default;

BOOL CDlgCreateShortcut::OnInitDialog() {
    const BOOL result = SECAssignKeyDlg::OnInitDialog();
    NUIWndUtils::InitScaleAndFont(this, true);
    return result;
}
