// CVDisplaySettings and CVDisplaySettingsMgr: the display defaults of images
// (cine, zoom, quality, window/level, palette, filter, windowing mode) kept
// per device model, per modality or as "Default" under "Modalities", and the
// process-wide manager that reads them, picks an image's set and stores them.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/terminatemgr.h"
#include "modelcore/palettecolorlut.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/filter.h"
#include "pixelvane/maptostring.h"
#include "pixelvane/orient.h"

#include <memory>
#include <vector>

class CDImage;

class CVDisplaySettings {
public:
    CVDisplaySettings(const CVDisplaySettings&) = default;
    CVDisplaySettings& operator=(const CVDisplaySettings&) = default;

    const CString& GetID() const { return m_id; }
    EVCineType GetCineDefault() const { return m_cineType; }
    void SetCineDefault(EVCineType type) { m_cineType = type; }
    int GetDefaultCineSpeed() const { return m_cineSpeed; }
    void SetDefaultCineSpeed(int speed) { m_cineSpeed = speed; }
    EVCineDir GetDefaultCineDirection() const { return m_cineDir; }
    void SetDefaultCineDirection(EVCineDir dir) { m_cineDir = dir; }
    EVQuality GetQuality() const { return m_quality; }
    void SetQuality(EVQuality quality) { m_quality = quality; }
    CDWindowLevel GetWindowLevel() const { return m_windowLevel; }
    void SetWindowLevel(const CDWindowLevel& window) { m_windowLevel = window; }
    CVZoom GetZoom() const { return m_zoom; }
    void SetZoom(const CVZoom& zoom) { m_zoom = zoom; }
    const ref_ptr<const CVFilter>& GetFilter() const { return m_filter; }
    void SetFilter(const ref_ptr<const CVFilter>& filter) { m_filter = filter; }
    const ref_ptr<const CDPaletteColorLUT>& GetPaletteColorLUT() const { return m_palette; }
    void SetPaletteColorLUT(const ref_ptr<const CDPaletteColorLUT>& palette) { m_palette = palette; }
    double GetSigmoid2SlopeDefault() const { return m_sigmoidSlope; }
    double GetSigmoid2AsymmetryDefault() const { return m_sigmoidAsymmetry; }
    bool GetWindowingModeMinMax() const { return m_minMax; }
    double GetMouseSpeed() const { return m_mouseSpeed; }

protected:
    friend class CVDisplaySettingsMgr;
    explicit CVDisplaySettings(const CString& id);
    void SetID(const CString& id) { m_id = id; }
    bool ReadFromRegistry(CGKey& key, const IMapToStringT<CVFilter>& filters,
                          const IMapToStringT<CDPaletteColorLUT>& palettes);
    bool WriteToRegistry(CGKey& key, const IMapToStringT<CVFilter>& filters,
                         const IMapToStringT<CDPaletteColorLUT>& palettes) const;

private:
    CString m_id;
    ref_ptr<const CVFilter> m_filter;
    ref_ptr<const CDPaletteColorLUT> m_palette;
    EVCineType m_cineType = CINE_DEFAULT;
    EVCineDir m_cineDir = CINE_DOWN;
    int m_cineSpeed = 4;
    CDWindowLevel m_windowLevel;
    double m_sigmoidSlope = 4.0;
    double m_sigmoidAsymmetry = 0.25;
    bool m_minMax = false;
    double m_mouseSpeed = 1.0;
    EVQuality m_quality = QUALITY_INTERPOLATION;
    CVZoom m_zoom;
};

class CVDisplaySettingsMgr : public CGTerminateable {
public:
    static CVDisplaySettingsMgr* Instance();
    ~CVDisplaySettingsMgr() override;
    void Terminate() override;

    // Reads every set below parent's "Modalities" (created when missing).
    void Init(const CGKey& parent, const IMapToStringT<CVFilter>* filters,
              const IMapToStringT<CDPaletteColorLUT>* palettes);

    // The set of a device model, else of the modality, else "Default", else
    // an empty set.
    const CVDisplaySettings& GetSettings(const CDImage* image);
    const CVDisplaySettings& GetModalitySettings(const CDImage* image);
    // The model identifier (model true) or the modality.
    CString GetSettingsID(const CDImage* image, bool model) const;
    ref_ptr<const CVFilter> GetDefaultImageFilter(const CDImage* image);

    CVDisplaySettings& CreateOrFindSettings(const CString& id);
    CVDisplaySettings& CreateOrFindSettings(const CDImage* image, bool model);
    // A new set starts as a copy of the one the image gets now.
    CVDisplaySettings& CreateOrFindDefaultSettings(const CDImage* image, bool model);
    bool RemoveSettings(const CString& id);
    void EnumSettingIDs(RG<CString>* ids) const;

    bool WriteSettingToRegistry(const CString& id, const IMapToStringT<CVFilter>& filters,
                                const IMapToStringT<CDPaletteColorLUT>& palettes);
    // Writes every set when something changed since the last write, all of
    // them or (false, logged) none.
    bool UpdateRegistry(const IMapToStringT<CVFilter>& filters, const IMapToStringT<CDPaletteColorLUT>& palettes);

private:
    CVDisplaySettingsMgr();
    const CVDisplaySettings& GetSettingsImpl(const CDImage* image, bool allowModel);
    int FindSettings(const CString& id) const;
    CVDisplaySettings& CreateSettings(const CString& id);

    const IMapToStringT<CVFilter>* m_filters = nullptr;
    bool m_changed = false;
    std::vector<std::unique_ptr<CVDisplaySettings>> m_settings;
    CGKey m_modalities;
    CString m_modelTemplate;
    // The set last found for a series, by its Series Instance UID: a series
    // object freed and another made at its address is not the same series.
    CGUID m_lastSeries;
    int m_lastIndex = -1;
};
