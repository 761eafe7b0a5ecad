#include "pixelvane/displaysettings.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkeytransaction.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "pixelvane/vlutils.h"
#include "tagstream/tags.h"
#include "tagwidgets/taghandler.h"

#include <mutex>

namespace {

std::mutex s_sect;
std::unique_ptr<CVDisplaySettingsMgr> s_qtype;

CString NameOf(const IMapToStringT<CVFilter>& map, const ref_ptr<const CVFilter>& filter) {
    return filter ? map.ToString(filter.get()) : CString();
}

CString NameOf(const IMapToStringT<CDPaletteColorLUT>& map, const ref_ptr<const CDPaletteColorLUT>& palette) {
    return palette ? map.ToString(palette.get()) : CString();
}

} // namespace

CVDisplaySettings::CVDisplaySettings(const CString& id) : m_id(id) {}

bool CVDisplaySettings::ReadFromRegistry(CGKey& key, const IMapToStringT<CVFilter>& filters,
                                         const IMapToStringT<CDPaletteColorLUT>& palettes) {
    m_cineType = static_cast<EVCineType>(key.GetTagInt(L"CineDefaultType", 2, 1, 4, true));
    m_cineSpeed = static_cast<int>(key.GetTagDWORD(L"CineSpeed", 1, true));
    m_cineDir = static_cast<EVCineDir>(key.GetTagDWORD(L"CineDirection", 1, 1, 3, true));
    m_windowLevel = NVLUtils::ToWindowLevel(key.GetTagCString(L"WindowLevel", CString(), false, true), WT_DERIVED);
    m_palette = palettes.FromString(key.GetTagCString(L"Palette", CString(), false, true));
    m_sigmoidSlope = key.GetTagDouble(L"Sigmoid2_DefaultSlope", 4.0, true);
    m_sigmoidAsymmetry = key.GetTagDouble(L"Sigmoid2_DefaultAsymmetry", 0.25, true);
    m_minMax = key.GetTagCString(L"WindowParameters", L"center/width", false, true) == L"min/max";
    m_mouseSpeed = key.GetTagDouble(L"WindowMouseSpeed", 1.0);
    const CVZoom::EType zoomType = NVLUtils::ToZoomType(key.GetTagCString(L"ZoomType", L"RELATIVE", false, true));
    m_zoom = CVZoom(zoomType, key.GetTagDouble(L"ZoomFactor", 1.0));
    m_quality = NVLUtils::ToQuality(key.GetTagCString(L"Quality", L"INTERPOLATION", false, true));
    m_filter = filters.FromString(key.GetTagCString(L"Filter", CString(), false, true));
    return true;
}

bool CVDisplaySettings::WriteToRegistry(CGKey& key, const IMapToStringT<CVFilter>& filters,
                                        const IMapToStringT<CDPaletteColorLUT>& palettes) const {
    // False at the first value that cannot be written.
    return key.SetTagInt(L"CineDefaultType", m_cineType) && key.SetTagInt(L"CineSpeed", m_cineSpeed) &&
           key.SetTagInt(L"CineDirection", m_cineDir) &&
           key.SetTagCString(L"ZoomType", NVLUtils::ToString(m_zoom.GetType())) &&
           key.SetTagDouble(L"ZoomFactor", m_zoom.GetFactor()) &&
           key.SetTagCString(L"Quality", NVLUtils::ToString(m_quality)) &&
           key.SetTagCString(L"WindowLevel", NVLUtils::ToString(m_windowLevel)) &&
           key.SetTagCString(L"Palette", NameOf(palettes, m_palette)) &&
           key.SetTagCString(L"Filter", NameOf(filters, m_filter));
}

CVDisplaySettingsMgr* CVDisplaySettingsMgr::Instance() {
    std::lock_guard<std::mutex> lock(s_sect);
    if (!s_qtype) s_qtype.reset(new CVDisplaySettingsMgr);
    return s_qtype.get();
}

CVDisplaySettingsMgr::CVDisplaySettingsMgr() { CGTerminateMgr::Register(this); }

CVDisplaySettingsMgr::~CVDisplaySettingsMgr() = default;

void CVDisplaySettingsMgr::Terminate() {
    std::unique_ptr<CVDisplaySettingsMgr> self;
    {
        std::lock_guard<std::mutex> lock(s_sect);
        if (s_qtype.get() == this) self = std::move(s_qtype);
    }
}

void CVDisplaySettingsMgr::Init(const CGKey& parent, const IMapToStringT<CVFilter>* filters,
                                const IMapToStringT<CDPaletteColorLUT>* palettes) {
    m_filters = filters;
    m_changed = false;
    m_settings.clear();
    m_lastSeries = CGUID();
    m_lastIndex = -1;
    m_modalities.Close();
    if (!m_modalities.Open(parent, L"Modalities", true)) {
        NGEventLog::LogIf(NGEventLog::Error, 13383, NGEventLog::CMessage(
                                                        L"Failed to read modality specific display settings from the registry"));
        return;
    }
    m_modelTemplate = m_modalities.GetTagCString(L"ModelIdentifier", L"@00080060@;@00080070@;@00081090@", false, true);
    RG<CString> names;
    m_modalities.EnumSubKeys(&names);
    for (const CString& name : names) {
        CGKey key;
        if (!key.OpenIfExists(m_modalities, name)) continue;
        auto set = std::unique_ptr<CVDisplaySettings>(new CVDisplaySettings(name));
        if (filters && palettes) set->ReadFromRegistry(key, *filters, *palettes);
        m_settings.push_back(std::move(set));
    }
}

CString CVDisplaySettingsMgr::GetSettingsID(const CDImage* image, bool model) const {
    if (!image) return CString();
    if (!model) return image->GetString(NDcm::tagModality);
    // Stored values, not their display texts: a model set is named after
    // the modality it begins with.
    NVevavAzo::CTagHandler handler(false);
    handler.AddIOD(image);
    CString id = handler.Format(m_modelTemplate);
    id.Replace(L'\\', L'_');
    return id;
}

const CVDisplaySettings& CVDisplaySettingsMgr::GetSettingsImpl(const CDImage* image, bool allowModel) {
    static const CVDisplaySettings s_empty{CString()};
    const CDSeries* series = image ? image->GetSeries() : nullptr;
    const CGUID uid = series ? series->GetInstanceUID() : CGUID();
    if (!uid.IsValid() || !(uid == m_lastSeries)) {
        m_lastSeries = uid;
        m_lastIndex = -1;
        const CString modality = image ? image->GetString(NDcm::tagModality) : CString();
        if (allowModel) {
            bool modelSets = false;
            for (const auto& set : m_settings)
                modelSets = modelSets || (set->GetID().Left(modality.GetLength()) == modality && !(set->GetID() == modality));
            if (modelSets) m_lastIndex = FindSettings(GetSettingsID(image, true));
        }
        if (m_lastIndex < 0) m_lastIndex = FindSettings(modality);
        if (m_lastIndex < 0) m_lastIndex = FindSettings(L"Default");
    }
    return m_lastIndex < 0 ? s_empty : *m_settings[static_cast<std::size_t>(m_lastIndex)];
}

const CVDisplaySettings& CVDisplaySettingsMgr::GetSettings(const CDImage* image) { return GetSettingsImpl(image, true); }

const CVDisplaySettings& CVDisplaySettingsMgr::GetModalitySettings(const CDImage* image) {
    return GetSettingsImpl(image, false);
}

ref_ptr<const CVFilter> CVDisplaySettingsMgr::GetDefaultImageFilter(const CDImage* image) {
    if (m_filters && NVLUtils::IsTamrixImage(image)) return m_filters->GetDefault(image);
    return GetSettings(image).GetFilter();
}

int CVDisplaySettingsMgr::FindSettings(const CString& id) const {
    for (std::size_t i = 0; i < m_settings.size(); ++i)
        if (m_settings[i]->GetID() == id) return static_cast<int>(i);
    return -1;
}

CVDisplaySettings& CVDisplaySettingsMgr::CreateSettings(const CString& id) {
    m_settings.push_back(std::unique_ptr<CVDisplaySettings>(new CVDisplaySettings(id)));
    return *m_settings.back();
}

CVDisplaySettings& CVDisplaySettingsMgr::CreateOrFindSettings(const CString& id) {
    m_changed = true;
    const int index = FindSettings(id);
    return index >= 0 ? *m_settings[static_cast<std::size_t>(index)] : CreateSettings(id);
}

CVDisplaySettings& CVDisplaySettingsMgr::CreateOrFindSettings(const CDImage* image, bool model) {
    return CreateOrFindSettings(GetSettingsID(image, model));
}

CVDisplaySettings& CVDisplaySettingsMgr::CreateOrFindDefaultSettings(const CDImage* image, bool model) {
    const CString id = GetSettingsID(image, model);
    const int index = FindSettings(id);
    if (index >= 0) return *m_settings[static_cast<std::size_t>(index)];
    auto set = std::make_unique<CVDisplaySettings>(GetSettingsImpl(image, model));
    set->SetID(id);
    m_settings.push_back(std::move(set));
    return *m_settings.back();
}

bool CVDisplaySettingsMgr::RemoveSettings(const CString& id) {
    const int index = FindSettings(id);
    if (index < 0) return false;
    m_changed = true;
    m_lastSeries = CGUID();
    m_lastIndex = -1;
    m_settings.erase(m_settings.begin() + index);
    if (m_modalities.IsWriteable()) m_modalities.DeleteSubKey(id, true);
    return true;
}

void CVDisplaySettingsMgr::EnumSettingIDs(RG<CString>* ids) const {
    ids->RemoveAll();
    for (const auto& set : m_settings) ids->Add(set->GetID());
}

bool CVDisplaySettingsMgr::WriteSettingToRegistry(const CString& id, const IMapToStringT<CVFilter>& filters,
                                                  const IMapToStringT<CDPaletteColorLUT>& palettes) {
    const int index = FindSettings(id);
    if (index < 0 || !m_modalities.IsWriteable()) return false;
    CGKey key;
    return key.Open(m_modalities, id, true) &&
           m_settings[static_cast<std::size_t>(index)]->WriteToRegistry(key, filters, palettes);
}

bool CVDisplaySettingsMgr::UpdateRegistry(const IMapToStringT<CVFilter>& filters,
                                          const IMapToStringT<CDPaletteColorLUT>& palettes) {
    if (!m_changed) return true;
    if (!m_modalities.IsWriteable()) return false;
    // The sets are stored all at once or not at all; after a failure the
    // stored ones stay, and so does the changed flag, for the next update.
    CGKey modalities(m_modalities);
    CGKeyTransaction txn(modalities);
    bool all = txn.IsActive();
    for (const auto& set : m_settings) {
        CGKey key;
        all = all && key.Open(modalities, set->GetID(), true) && set->WriteToRegistry(key, filters, palettes);
    }
    if (!txn.End(all)) return false;
    m_changed = false;
    return true;
}
