/*
 * Keeps one store of annotation styles in memory, hands out settings built from it and moves it to
 * and from a configuration key. InitFromKey sets the key and then reads it; Keep... calls change
 * styles in memory and mark the store modified, and SaveToRegistry writes them back in one
 * transaction. Styles are found by an upper-case name derived from kind and role, with a default
 * style for names that have no entry. The mutex guards the creation and removal of the store, not
 * its contents.
 */
#include "inkmarks/annotsettingsimpl.h"

#include "basecraft/gkeytransaction.h"
#include "basecraft/guserinfo.h"

#include <mutex>
#include <sstream>

namespace {

std::unique_ptr<CAnnotSettingsImpl> s_qtype;
std::mutex s_create;

// Paired by index with the pointer list in RestoreFromRegistry and the value list in
// SaveToRegistry. A new or moved name needs the same change in both, or switches are read and
// written under each other's names.
constexpr const wchar_t* kSwitches[] = {L"AddPrefix", L"ShowCreator", L"ShowCreationDateTime", L"ShowLastModifier",
                                        L"ShowLastModificationDateTime"};

} // namespace

// The caller gets a plain pointer that the store still owns, and it dangles after Terminate. A Get
// after that makes a fresh store with default styles, which has read nothing yet.
CAnnotSettings* CAnnotSettings::Get() {
    std::lock_guard<std::mutex> lock(s_create);
    if (!s_qtype) s_qtype = std::make_unique<CAnnotSettingsImpl>();
    return s_qtype.get();
}

void CAnnotSettings::InitFromKey(const CGKey& base) {
    CGKey key;
    // Without the key the store stays unread, and SaveToRegistry then writes nothing.
    if (!key.Open(base, L"ImageAnnotations", false)) return;
    CAnnotSettings* settings = Get();
    settings->SetKey(key);
    settings->RestoreFromRegistry();
}

// Runs inside Get while s_create is held. The mutex is not recursive, so nothing called from here
// may call Get.
CAnnotSettingsImpl::CAnnotSettingsImpl() { CGTerminateMgr::Register(this); }

CAnnotSettingsImpl::~CAnnotSettingsImpl() = default;

void CAnnotSettingsImpl::Terminate() {
    // Destroys this object, outside the lock; nothing is saved.
    std::unique_ptr<CAnnotSettingsImpl> self;
    {
        // Ownership moves to the local pointer under the lock, and the object dies when that
        // pointer leaves the function, after the lock is released. No member may be touched past
        // this block.
        std::lock_guard<std::mutex> lock(s_create);
        if (s_qtype.get() == this) self = std::move(s_qtype);
    }
}

bool CAnnotSettingsImpl::GetKey(CGKey* key) const {
    *key = m_key;
    return true;
}

CString CAnnotSettingsImpl::GetStyleName(NVAnnot::EType type, NVAnnot::EROIType role) {
    // The role is tested before the type, so shutters of every shape share one style, and so do
    // measuring regions. The type test further down is a range and depends on the order of the
    // enum from TYPE_MARKER to TYPE_COBB.
    if (role == NVAnnot::ROI_SHUTTER) return L"SHUTTER";
    if (role == NVAnnot::ROI_INV_WINDOW) return L"INVWINDOWROI";
    if (role == NVAnnot::ROI_MEASURE) return L"ROI";
    if (type >= NVAnnot::TYPE_MARKER && type <= NVAnnot::TYPE_COBB) {
        CString name = NVAnnot::TypeToString(type, role);
        // RestoreFromRegistry stores its map keys in upper case too; without this the lookups
        // would miss them.
        name.MakeUpper();
        return name;
    }
    return CString();
}

std::unique_ptr<CVAnnot::CSettings> CAnnotSettingsImpl::CreateSettings(NVAnnot::EType type, NVAnnot::EROIType role) {
    auto settings = std::make_unique<CVAnnot::CSettings>(role);
    // Looked up with find, because operator[] would insert an entry for each kind asked about, and
    // SaveToRegistry would then write it.
    const auto found = m_styles.find(GetStyleName(type, role));
    const CStyle& style = found != m_styles.end() ? found->second : m_defaultStyle;
    settings->fontInfo = style.font;
    settings->lineStyle = style.lineStyle;
    settings->labelPrefix = style.labelPrefix;
    if (m_addPrefix) settings->displayFlags |= CVAnnot::DISPLAY_LABEL_PREFIX;
    settings->measurementSystem = CGUserInfo::Instance()->GetMeasurementSystem(true);
    // Cutline sets get none of the creator and modifier texts, whatever the switches say; the
    // label prefix flag above applies to them as well.
    if (type != NVAnnot::TYPE_CUTLINESET) {
        // The locator box offers only its delete item.
        if (type == NVAnnot::TYPE_RECTANGLE && role == NVAnnot::ROI_LOCATOR)
            settings->disabledMenuItems = static_cast<int>(0xFFFFF7FFu);
        if (m_showCreator) settings->displayFlags |= CVAnnot::DISPLAY_CREATOR;
        if (m_showCreationDateTime) settings->displayFlags |= CVAnnot::DISPLAY_CREATION_TIME;
        if (m_showLastModifier) settings->displayFlags |= CVAnnot::DISPLAY_MODIFIER;
        if (m_showLastModificationDateTime) settings->displayFlags |= CVAnnot::DISPLAY_MODIFICATION_TIME;
    }
    return settings;
}

void CAnnotSettingsImpl::KeepSettingsForSameType(const CVAnnot* annot) {
    if (!annot) return;
    m_modified = true;
    // Creates the entry when the kind has none yet. The label prefix is not taken from the
    // annotation, so one that was read earlier stays.
    CStyle& style = m_styles[GetStyleName(annot->GetType(), annot->GetROIType())];
    style.font = annot->GetFontInfo();
    style.lineStyle = annot->GetLineStyle();
}

void CAnnotSettingsImpl::KeepSettingsForAllTypes(const CVAnnot* annot) {
    if (!annot) return;
    m_modified = true;
    for (auto& [name, style] : m_styles) {
        style.font = annot->GetFontInfo();
        style.lineStyle = annot->GetLineStyle();
    }
    // Kinds without an entry of their own are created from the default style, so it has to change
    // along with the entries.
    m_defaultStyle.font = annot->GetFontInfo();
    m_defaultStyle.lineStyle = annot->GetLineStyle();
}

CAnnotSettingsImpl::CStyle CAnnotSettingsImpl::ReadStyle(CGKey* key) {
    CStyle style;
    // FontSize marks the older layout. Its values are read first, then replaced by a full font
    // record, so the reading below is the same for both layouts and the conversion does not run
    // again once it is committed.
    if (key->ExistsTag(L"FontSize")) {
        // The older layout: size and colour apart from a bare font record.
        const DWORD size = key->GetTagDWORD(L"FontSize", 140, false);
        const DWORD colour = key->GetTagDWORD(L"FontColor", 0x00FF00, false);
        LOGFONTW record{};
        const CString text = key->GetTagCString(L"Font", CString(), false, false);
        if (!text.IsEmpty()) {
            std::wistringstream in(text.Str());
            in >> record;
        }
        // The older values go as the record takes them, in one step.
        CGKeyTransaction txn(*key);
        key->DeleteTag(L"FontSize");
        key->DeleteTag(L"FontColor");
        CCtlFontInfo(record, size, colour).SaveToRegistry(key, CString());
        txn.Commit();
    }
    style.font.RestoreFromRegistry(*key, CString(), CString());
    style.lineStyle = key->GetTagInt(L"LineStyle", 0, true);
    style.labelPrefix = key->GetTagCString(L"LabelPrefix", CString(), false, false);
    return style;
}

void CAnnotSettingsImpl::RestoreFromRegistry() {
    // Once: a second reading would drop what changed since the first.
    if (m_loaded) return;
    bool* const switches[] = {&m_addPrefix, &m_showCreator, &m_showCreationDateTime, &m_showLastModifier,
                              &m_showLastModificationDateTime};
    // A switch that is missing from the key is off.
    for (std::size_t i = 0; i < std::size(kSwitches); ++i) *switches[i] = m_key.GetTagBool(kSwitches[i], false, false);
    RG<CString> names;
    m_key.EnumSubKeys(&names);
    for (const CString& name : names) {
        CGKey sub;
        if (!sub.Open(m_key, name, false)) continue;
        CString upper = name;
        upper.MakeUpper();
        m_styles[upper] = ReadStyle(&sub);
    }
    // m_modified starts out true, so it is cleared here; otherwise a save straight after reading
    // would rewrite unchanged values.
    m_loaded = true;
    m_modified = false;
}

void CAnnotSettingsImpl::SaveToRegistry() {
    // Settings never read would overwrite the store with the defaults.
    if (!m_loaded || !m_modified) return;
    // The settings are stored together: a crash half-way keeps those before.
    CGKeyTransaction txn(m_key);
    // Returns with m_modified still set, so a later call tries the save again.
    if (!txn.IsActive()) return;
    const bool switches[] = {m_addPrefix, m_showCreator, m_showCreationDateTime, m_showLastModifier,
                             m_showLastModificationDateTime};
    for (std::size_t i = 0; i < std::size(kSwitches); ++i) m_key.SetTagBool(kSwitches[i], switches[i], true);
    for (auto& [name, style] : m_styles) {
        CGKey sub;
        if (!sub.Open(m_key, name, true)) continue;
        style.font.SaveToRegistry(&sub, CString());
        sub.SetTagInt(L"LineStyle", style.lineStyle, true);
        sub.SetTagCString(L"LabelPrefix", style.labelPrefix, true);
    }
    // A value that could not be written is logged by the key; the others stay written.
    txn.Commit();
    m_modified = false;
}
