// Text configuration items: CUIConfigString (an edit box, optionally
// limited in length) and CUIConfigMultiString (a multi-line edit box whose
// lines are the strings of a list value; an empty line is stored as a
// marker text when one is given).
#pragma once

#include "paneforge/framework/configitem.h"

class CUIConfigString : public CUIConfigItem {
public:
    // maxLength 0 or less: no limit.
    CUIConfigString(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                    unsigned int companionId, LEVEL level, CString defaultValue, int maxLength);

    void DoDataExchange(CDataExchange* dx) override;
    void BasicFromRegistry() override;
    void BasicToRegistry() override;
    CString GetValue() const { return m_strValue; }
    // A different text is taken, shown on the page and marks the item.
    void SetValue(const CString& value);

protected:
    CString m_strValue;
    CString m_strDefault;
    int m_nMaxLength;
};

class CUIConfigMultiString : public CUIConfigString {
public:
    CUIConfigMultiString(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                         unsigned int companionId, LEVEL level, CString defaultValue, CString emptyLineMarker);

    void BasicFromRegistry() override;
    void BasicToRegistry() override;

private:
    CString m_strEmptyLineMarker;
};
