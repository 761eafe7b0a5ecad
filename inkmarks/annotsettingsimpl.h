// CAnnotSettingsImpl: the one annotation style store, held in memory and
// read from and written to the configuration; the terminate manager ends it.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/terminatemgr.h"
#include "inkmarks/annotsettings.h"

#include <map>

class CAnnotSettingsImpl : public CAnnotSettings, public CGTerminateable {
public:
    struct CStyle {
        CCtlFontInfo font{L"Arial", 140, 0x00FF00, true};
        int lineStyle = 0;
        CString labelPrefix;
    };

    CAnnotSettingsImpl();
    ~CAnnotSettingsImpl() override;

    std::unique_ptr<CVAnnot::CSettings> CreateSettings(NVAnnot::EType type, NVAnnot::EROIType role) override;
    void SetKey(const CGKey& key) override { m_key = key; }
    bool GetKey(CGKey* key) const override;
    void RestoreFromRegistry() override;
    void SaveToRegistry() override;
    void KeepSettingsForSameType(const CVAnnot* annot) override;
    void KeepSettingsForAllTypes(const CVAnnot* annot) override;
    void Terminate() override;

    // The map key of a kind; empty for the kinds that share one style.
    static CString GetStyleName(NVAnnot::EType type, NVAnnot::EROIType role);

private:
    static CStyle ReadStyle(CGKey* key);

    bool m_loaded = false;
    bool m_modified = true;
    std::map<CString, CStyle> m_styles;
    bool m_addPrefix = false;
    bool m_showCreator = false;
    bool m_showCreationDateTime = false;
    bool m_showLastModifier = false;
    bool m_showLastModificationDateTime = false;
    CGKey m_key;
    CStyle m_defaultStyle;
};
