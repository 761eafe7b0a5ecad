// CPropModalityAnnot: the modality page of the texts that viewports show over
// images, eight boxes and the caliper flag per modality and level ("Basic",
// "Full"); CConfigModalityAnnot is the item of one modality.
#pragma once

#include "viewing/ui/propmodality.h"
#include "viewing/ui/viewpageaudience.h"

#include <array>

class CConfigModalityAnnot : public CConfigModalitySetting {
public:
    enum ELevel { LEVEL_NONE = -1, LEVEL_BASIC = 0, LEVEL_FULL = 1 };
    static constexpr int kBoxCount = 8;
    // The value names of the boxes, in the order of their edits.
    static const std::array<const wchar_t*, kBoxCount> kBoxNames;

    CConfigModalityAnnot(CUIPropertyPage* page, const CGKey& key, const CString& name);
    CConfigModalityAnnot(const CConfigModalityAnnot& source, const CString& name);

    void DoDataExchange(CDataExchange* dx) override;
    void BasicFromRegistry() override;
    void BasicToRegistry() override;
    std::unique_ptr<CConfigModalitySetting> Clone(const CString& name) const override;
    // Clearing also forgets the level shown.
    void SetDisplayed(bool displayed) override;

    void SetActiveLevel(ELevel level) { m_active = level; }
    ELevel GetActiveLevel() const { return m_active; }
    // The boxes' texts of a level, lines joined by CR LF.
    std::array<CString, kBoxCount>& Texts(ELevel level) { return m_texts[level == LEVEL_FULL ? 1 : 0]; }
    bool& Caliper(ELevel level) { return m_caliper[level == LEVEL_FULL ? 1 : 0]; }

private:
    ELevel m_active = LEVEL_NONE;
    std::array<std::array<CString, kBoxCount>, 2> m_texts;
    std::array<bool, 2> m_caliper{false, false};
};

class CPropModalityAnnot : public CPropModality {
public:
    static constexpr UINT kTemplate = 15104;
    static constexpr NViewPageAudience::EAudience kAudience = NViewPageAudience::Administrators;
    static constexpr int kLevelLabel = 1050, kBasic = 123, kFull = 124, kFirstBox = 130, kCaliper = 560;

    // key: the viewport annotation settings key.
    void Construct(int level, const CGKey& key) { CPropModality::Construct(kTemplate, level, key); }
    void OnInitPropertyPage() override;

    std::unique_ptr<CConfigModalitySetting> CreateItem(const CGKey& key, const CString& name) override;
    void Select(int index) override;
    void EnableControls(bool enable) override;
    void ShowItem(int index) override;
    void ClearControls() override;
    void SaveCurrent() override;

protected:
    void OnLevelOrCaliper() { Select(GetCurrent()); }

private:
    bool m_basic = true;

    DECLARE_MESSAGE_MAP()
};
