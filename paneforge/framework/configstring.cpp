/*
 * Keeps a text in step between an edit box, the item's member and the registry. An exchange brings
 * typed text into the member, while SetValue changes the member first and then refills the page.
 * The multi-line item inherits both and replaces only the registry pair: its member holds all
 * lines as one text.
 */
#include "paneforge/framework/configstring.h"

#include "basecraft/strutil.h"
#include "paneforge/framework/uipropertypage.h"
#include "platform/ui/dialog.h"

CUIConfigString::CUIConfigString(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                                 unsigned int companionId, LEVEL level, CString defaultValue, int maxLength)
    : CUIConfigItem(page, key, std::move(tag), controlId, companionId, level), m_strDefault(std::move(defaultValue)),
      m_nMaxLength(maxLength) {}

void CUIConfigString::DoDataExchange(CDataExchange* dx) {
    CString value = m_strValue;
    DDX_Text(dx, static_cast<int>(GetControlId()), value);
    // This has to follow DDX_Text, as it judges the text just exchanged. Unlike the numeric bounds
    // it runs in both directions.
    if (m_nMaxLength > 0 && !dx->m_bFailed) DDV_MaxChars(dx, value, m_nMaxLength);
    if (dx->m_bFailed || value == m_strValue) return;
    m_strValue = value;
    SetModified(true);
}

void CUIConfigString::BasicFromRegistry() { m_strValue = Key().GetTagCString(GetTag(), m_strDefault, false, false); }

void CUIConfigString::BasicToRegistry() {
    if (!Key().SetTagCString(GetTag(), m_strValue, false)) ThrowWriteFailed();
}

void CUIConfigString::SetValue(const CString& value) {
    if (value == m_strValue) return;
    m_strValue = value;
    // The member must already hold the new text here, because the exchange fills the box from it.
    // That exchange then sees no difference and does not mark the item, so SetModified follows
    // separately.
    if (GetPage() && GetPage()->m_hWnd) GetPage()->UpdateData(FALSE);
    SetModified(true);
}

CUIConfigMultiString::CUIConfigMultiString(CUIPropertyPage* page, const CGKey& key, CString tag,
                                           unsigned int controlId, unsigned int companionId, LEVEL level,
                                           CString defaultValue, CString emptyLineMarker)
    : CUIConfigString(page, key, std::move(tag), controlId, companionId, level, std::move(defaultValue), 0),
      m_strEmptyLineMarker(std::move(emptyLineMarker)) {}

void CUIConfigMultiString::BasicFromRegistry() {
    RG<CString> lines;
    Key().GetTagRGCString(&lines, GetTag(), m_strDefault.GetString(), false, m_strEmptyLineMarker, false);
    // The lines "a" and "b" become "a\r\nb", the line break a multi-line edit box uses;
    // BasicToRegistry splits at the same separator.
    m_strValue = NGStrUtil::Join(lines, L"\r\n");
}

void CUIConfigMultiString::BasicToRegistry() {
    RG<CString> lines;
    NGStrUtil::Split(&lines, m_strValue, L"\r\n");
    if (!Key().SetTagRGCString(GetTag(), lines, false, m_strEmptyLineMarker)) ThrowWriteFailed();
}
