/*
 * Carries single flags and numbers between a page's controls, the items' members and the registry
 * key. In an exchange each item works on a local copy and takes it into its member, marking itself
 * modified, only when nothing failed and the value differs. The registry methods hand the default,
 * and for numbers the bounds, to the read and turn a refused write into ThrowWriteFailed.
 */
#include "paneforge/framework/configscalar.h"

#include "paneforge/framework/uipropertypage.h"
#include "platform/ui/dialog.h"
#include "platform/ui/updown.h"

CUIConfigBOOL::CUIConfigBOOL(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                             unsigned int companionId, LEVEL level, int defaultValue)
    : CUIConfigItem(page, key, std::move(tag), controlId, companionId, level), m_nDefault(defaultValue) {}

void CUIConfigBOOL::DoDataExchange(CDataExchange* dx) {
    int value = m_nValue;
    DDX_Check(dx, static_cast<int>(GetControlId()), value);
    // Filling the page leaves the copy equal to the member, so showing a value does not mark the
    // item as modified.
    if (dx->m_bFailed || value == m_nValue) return;
    m_nValue = value;
    SetModified(true);
}

void CUIConfigBOOL::BasicFromRegistry() { m_nValue = Key().GetTagBool(GetTag(), m_nDefault != 0, false) ? 1 : 0; }

// Any value but 0 is written as true, so a check state of 2 reads back as 1.
void CUIConfigBOOL::BasicToRegistry() {
    if (!Key().SetTagBool(GetTag(), m_nValue != 0, false)) ThrowWriteFailed();
}

CUIConfigDWORD::CUIConfigDWORD(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                               unsigned int companionId, LEVEL level, unsigned long defaultValue,
                               unsigned long minimum, unsigned long maximum, unsigned int spinId)
    : CUIConfigItem(page, key, std::move(tag), controlId, companionId, level),
      m_dwDefault(static_cast<DWORD>(defaultValue)), m_dwMaximum(static_cast<DWORD>(maximum)),
      m_dwMinimum(static_cast<DWORD>(minimum)), m_nSpinId(spinId) {}

void CUIConfigDWORD::InitDisplay(LEVEL userLevel) {
    CUIConfigItem::InitDisplay(userLevel);
    // Gives null, and so leaves the up-down control alone, when its id is 0, the item has no page
    // or the page lacks the control.
    CWnd* spin = m_nSpinId && GetPage() ? GetPage()->GetDlgItem(static_cast<int>(m_nSpinId)) : nullptr;
    if (!spin) return;
    // Without bounds the arrows run over what a 16-bit position shows.
    const bool bounded = m_dwMinimum != 0 || m_dwMinimum != m_dwMaximum;
    // Only 0 and 0 count as unbounded and give 0 to UD_MAXVAL (32767). Bounds of 5 and 5 are real
    // ones and hold the arrows at 5.
    spin->SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(m_dwMinimum),
                      static_cast<LPARAM>(bounded ? static_cast<LPARAM>(m_dwMaximum) : UD_MAXVAL));
    spin->SendMessage(UDM_SETPOS, 0, static_cast<LPARAM>(m_dwValue & 0xFFFF));
    // The base class was given only the control and companion ids, so the up-down control needs a
    // check of its own.
    CheckAvailability(userLevel, m_nSpinId, 0);
}

void CUIConfigDWORD::DoDataExchange(CDataExchange* dx) {
    DWORD value = m_dwValue;
    DDX_Text(dx, static_cast<int>(GetControlId()), value);
    // The bounds are checked only when the page is read back. SetValue checks nothing, so a number
    // outside them can be shown but is refused on saving. Bounds of 0 and 10 refuse 11; 0 and 0
    // switch the check off.
    if (dx->m_bSaveAndValidate && !(m_dwMinimum == 0 && m_dwMaximum == 0))
        DDV_MinMaxDWord(dx, value, m_dwMinimum, m_dwMaximum);
    if (dx->m_bFailed || value == m_dwValue) return;
    m_dwValue = value;
    SetModified(true);
}

void CUIConfigDWORD::BasicFromRegistry() {
    m_dwValue = Key().GetTagDWORD(GetTag(), m_dwDefault, m_dwMinimum, m_dwMaximum, false);
}

void CUIConfigDWORD::BasicToRegistry() {
    if (!Key().SetTagDWORD(GetTag(), m_dwValue, false)) ThrowWriteFailed();
}

CUIConfigDouble::CUIConfigDouble(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                                 unsigned int companionId, LEVEL level, double defaultValue, double minimum,
                                 double maximum)
    : CUIConfigItem(page, key, std::move(tag), controlId, companionId, level), m_dDefault(defaultValue),
      m_dMinimum(minimum), m_dMaximum(maximum) {}

void CUIConfigDouble::DoDataExchange(CDataExchange* dx) {
    double value = m_dValue;
    DDX_Text(dx, static_cast<int>(GetControlId()), value);
    // Bounds of -1 and 0 are still checked; only two zeros lift the limit, so a range of just zero
    // cannot be expressed.
    if (dx->m_bSaveAndValidate && !(m_dMinimum == 0 && m_dMaximum == 0))
        DDV_MinMaxDouble(dx, value, m_dMinimum, m_dMaximum);
    if (dx->m_bFailed || value == m_dValue) return;
    m_dValue = value;
    SetModified(true);
}

void CUIConfigDouble::BasicFromRegistry() {
    m_dValue = Key().GetTagDouble(GetTag(), m_dDefault, m_dMinimum, m_dMaximum, false);
}

void CUIConfigDouble::BasicToRegistry() {
    if (!Key().SetTagDouble(GetTag(), m_dValue, false)) ThrowWriteFailed();
}
