// CPropModalityMisc: the modality page of the defaults with which images of
// a modality are shown (quality, zoom, cine, windowing) and sorted;
// CConfigModalityMisc is the item of one modality, kept partly in the
// modality's display preset and partly in its sub-key of the page's key.
#pragma once

#include "viewing/ui/propmodality.h"
#include "viewing/ui/viewpageaudience.h"

class CConfigModalityMisc : public CConfigModalitySetting {
public:
    CConfigModalityMisc(CUIPropertyPage* page, const CGKey& key, const CString& name);
    CConfigModalityMisc(const CConfigModalityMisc& source, const CString& name);

    void DoDataExchange(CDataExchange* dx) override;
    void BasicFromRegistry() override;
    void BasicToRegistry() override;
    std::unique_ptr<CConfigModalitySetting> Clone(const CString& name) const override;

    CString m_quality, m_mouseSpeed, m_sortingOrder, m_zoomType, m_zoomFactor, m_windowParameters;
    bool m_reverseSorting = false;
    bool m_secondaryCapturesLast = true;
    int m_cineMode = 2;
    int m_cineDirection = 1;
    int m_cineSpeed = 0;
    bool m_cineOn = true;
    bool m_autoWindowing = false;
};

class CPropModalityMisc : public CPropModality {
public:
    static constexpr UINT kTemplate = 15611;
    static constexpr NViewPageAudience::EAudience kAudience = NViewPageAudience::Everyone;
    static constexpr int kQuality = 139, kMouseSpeed = 147, kSorting = 477, kZoomType = 142, kZoomFactor = 148,
                         kWindowParameters = 555, kReverse = 479, kSecondaryLast = 1123, kCineMode = 485,
                         kCineDirection = 1071, kCineSpeed = 1070, kCineSpin = 1074, kCineOn = 1068, kCineOff = 1065,
                         kAutoWindowing = 1073;
    // The message when "TRUE SIZE" is chosen without calibrated monitors.
    static constexpr unsigned int kNotCalibrated = 15060, kNotCalibratedCaption = 15061;

    // key: the common module's per-user "Modalities" key.
    void Construct(int level, const CGKey& key) { CPropModality::Construct(kTemplate, level, key); }
    void OnInitPropertyPage() override;

    std::unique_ptr<CConfigModalitySetting> CreateItem(const CGKey& key, const CString& name) override;
    void EnableControls(bool enable) override;
    void ShowItem(int index) override;
    void ClearControls() override {}
    virtual void RefreshZoomControls(bool enable);

protected:
    void OnSelchangeZoom() { RefreshZoomControls(true); }
    void OnCineChange() { UpdateData(TRUE); }

    DECLARE_MESSAGE_MAP()
};
