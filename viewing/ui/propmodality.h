// CPropModality: the common base of the configuration pages that hold one set
// of settings per modality type ("Default", "CT", "MR", ...): a combo box of
// the modalities, New (a copy of an existing modality under a typed name) and
// Remove (never "Default"; its store goes only on OK). CConfigModalitySetting
// is the base of the per-modality items, each named by its modality.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/rg.h"
#include "paneforge/framework/configitem.h"
#include "paneforge/framework/uipropertypage.h"
#include "platform/ui/controls.h"

#include <memory>

class CConfigModalitySetting : public CUIConfigItem {
public:
    CConfigModalitySetting(CUIPropertyPage* page, const CGKey& key, const CString& name, unsigned int controlId,
                           unsigned int secondId, LEVEL level);
    // A copy under another name: never displayed, and written on OK.
    CConfigModalitySetting(const CConfigModalitySetting& source, const CString& name);

    virtual std::unique_ptr<CConfigModalitySetting> Clone(const CString& name) const = 0;
    virtual void SetDisplayed(bool displayed) { m_displayed = displayed ? 1 : 0; }
    bool IsDisplayed() const { return m_displayed != 0; }
    CString GetModality() const { return GetTag(); }
    CString GetName() const { return GetTag(); }

protected:
    // The key below which the modality has its sub-key.
    const CGKey& BaseKey() const { return m_baseKey; }

private:
    CGKey m_baseKey;
    unsigned int m_secondId;
    int m_displayed = 0;
};

class CPropModality : public CUIPropertyPage {
public:
    static constexpr int kModalityCombo = 122, kNew = 104, kRemove = 106;
    // States of the page beside the index of the modality shown.
    static constexpr int kNotInitialised = -9, kNothingSelected = -8, kTypingNew = -7;

    CPropModality() = default;
    void Construct(unsigned int templateId, int level, const CGKey& key);

    void OnOK() override;

    int GetCurrent() const { return m_current; }
    int GetDefaultIndex() const { return m_default; }
    int GetModalityCount() const { return GetSize() - m_first; }
    CConfigModalitySetting* GetModalityItem(int index) {
        return static_cast<CConfigModalitySetting*>(GetAt(m_first + index));
    }
    // The names of removed modalities whose stores OK deletes.
    const RG<CString>& GetRemovedNames() const { return m_removed; }

    virtual std::unique_ptr<CConfigModalitySetting> CreateItem(const CGKey& key, const CString& name) = 0;
    virtual void OnRemove();
    virtual void Select(int index);
    virtual void OnTypeNew();
    virtual void EnableControls(bool enable) = 0;
    virtual void ShowItem(int index) = 0;
    virtual void ClearControls() = 0;
    virtual void SaveCurrent();

protected:
    // Adds one item per name after the items there are, finds the default,
    // reads every item and fills the combo box with the names' display texts.
    void AddModalities(const RG<CString>& names);
    void FindDefault();
    const CGKey& Key() const { return m_key; }
    int FirstItem() const { return m_first; }
    void OnSelchangeModality();
    void OnEditchangeModality();
    void OnNewModality() { Select(-1); }
    void OnRemoveModality() { OnRemove(); }

private:
    int CreateFromTypedName();
    void DeleteRemoved();
    CComboBox* Combo() { return static_cast<CComboBox*>(GetDlgItem(kModalityCombo)); }

    int m_current = kNotInitialised;
    CGKey m_key;
    RG<CString> m_removed;
    int m_default = -1;
    int m_first = 0;
    // The modality chosen last, on any page of this kind.
    static int s_lastSelected;

    DECLARE_MESSAGE_MAP()
};
