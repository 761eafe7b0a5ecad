// CLVConfigZeroOrMore2: a configuration item for choosing zero or more of a
// fixed list of texts in a check list box; each chosen text is one string
// tag ("Value%03d" by its position) in the sub-key that the value name
// names. CLVConfigStatusPermissions stores study statuses by their names.
#pragma once

#include "basecraft/rg.h"
#include "paneforge/framework/configitem.h"

class CLVConfigZeroOrMore2 : public CUIConfigItem {
public:
    // valueName: the sub-key of key that holds the chosen texts.
    CLVConfigZeroOrMore2(CUIPropertyPage* page, const CGKey& key, CString valueName, unsigned int controlId,
                         unsigned int companionId, LEVEL level, const RG<CString>& values);
    ~CLVConfigZeroOrMore2() override;

    // Fills the list with the values' display texts.
    void InitDisplay(LEVEL userLevel) override;
    void DoDataExchange(CDataExchange* dx) override;
    // Sets the flag of every value whose stored text a tag holds.
    void BasicFromRegistry() override;
    // Replaces the sub-key's tags by one tag per chosen value.
    void BasicToRegistry() override;
    // The text written for a value; the value itself here.
    virtual CString GetStoredValue(const CString& value) const;

    const RG<CString>& GetValues() const { return m_values; }
    // 1 for a chosen value.
    const RG<int>& GetFlags() const { return m_flags; }

private:
    RG<CString> m_values;
    RG<int> m_flags;
};

class CLVConfigStatusPermissions : public CLVConfigZeroOrMore2 {
public:
    using CLVConfigZeroOrMore2::CLVConfigZeroOrMore2;
    ~CLVConfigStatusPermissions() override;

    // A status is stored by its text up to the first backslash.
    CString GetStoredValue(const CString& value) const override;
};
