// The configuration items of single numbers and flags: CUIConfigBOOL (a
// check box), CUIConfigDWORD (an edit box with an optional up-down
// control) and CUIConfigDouble (an edit box). Numbers outside their
// bounds are refused in the exchange unless both bounds are 0.
#pragma once

#include "paneforge/framework/configitem.h"

class CUIConfigBOOL : public CUIConfigItem {
public:
    CUIConfigBOOL(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                  unsigned int companionId, LEVEL level, int defaultValue);

    void DoDataExchange(CDataExchange* dx) override;
    void BasicFromRegistry() override;
    void BasicToRegistry() override;
    int GetValue() const { return m_nValue; }

private:
    int m_nValue = 0;
    int m_nDefault;
};

class CUIConfigDWORD : public CUIConfigItem {
public:
    // spinId 0: no up-down control.
    CUIConfigDWORD(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                   unsigned int companionId, LEVEL level, unsigned long defaultValue, unsigned long minimum,
                   unsigned long maximum, unsigned int spinId);

    // Also sets the up-down control's range (0 to 32767 when both bounds are 0) and position.
    void InitDisplay(LEVEL userLevel) override;
    void DoDataExchange(CDataExchange* dx) override;
    void BasicFromRegistry() override;
    void BasicToRegistry() override;
    unsigned long GetValue() const { return m_dwValue; }
    // The member only: no display, not modified.
    void SetValue(unsigned long value) { m_dwValue = static_cast<DWORD>(value); }

protected:
    DWORD m_dwValue = 0;
    DWORD m_dwDefault;
    DWORD m_dwMaximum;
    DWORD m_dwMinimum;
    unsigned int m_nSpinId;
};

class CUIConfigDouble : public CUIConfigItem {
public:
    CUIConfigDouble(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                    unsigned int companionId, LEVEL level, double defaultValue, double minimum, double maximum);

    void DoDataExchange(CDataExchange* dx) override;
    void BasicFromRegistry() override;
    void BasicToRegistry() override;
    double GetValue() const { return m_dValue; }

private:
    double m_dValue = 0;
    double m_dDefault;
    double m_dMinimum;
    double m_dMaximum;
};
