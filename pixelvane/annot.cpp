/*
 * Implements the part of an annotation that does not depend on its shape: settings, observer,
 * label and user info texts, and the conversions between stored keywords and enumerations. Setters
 * ignore an unchanged value, otherwise change the settings, ask the concrete class through virtual
 * calls to draw or invalidate, then set the modified flag through one gate that persistence
 * controls. Creation requests go to a process-wide list of factories, so a factory has to be
 * registered before the first request it should answer. An annotation without an observer points
 * at a shared do-nothing one, which lets notifications run without a null test.
 */
#include "pixelvane/annot.h"

#include "pixelvane/imagecontext.h"

#include "basecraft/strutil.h"
#include "pixelvane/langtable.h"
#include "platform/tick.h"
#include "platform/ui/input.h"

#include <array>

namespace {

// The observer of annotations without one of their own: one per process,
// never deleted.
class CAnnotCallbackEmpty : public CVAnnot::ICallback {
public:
    std::unique_ptr<CVAnnot::ICallback> CreateCopy() override { return nullptr; }
    void OnMove(CVAnnot*, const CVAnnot::CVertexList&) override {}
    void OnMoveCompleted(CVAnnot*, const CVAnnot::CVertexList&) override {}
    void OnCreatePopupMenu(CVAnnot*, CMenu*) override {}
    void OnSetImageContext(CVAnnot*, CVImageContext*) override {}
};

// The address doubles as the mark for "no observer installed": constructors, destructor,
// GetCallback and SetCallback compare against it. Since it is never destroyed, annotations
// released late during process exit can still make that comparison.
CVAnnot::ICallback* EmptyCallback() {
    static CAnnotCallbackEmpty* const empty = new CAnnotCallbackEmpty;
    return empty;
}

// Built on first use, so a factory may register from the initialiser of a static object in another
// source file, whatever the initialisation order.
std::vector<NVAnnot::CFactory*>& Factories() {
    static std::vector<NVAnnot::CFactory*> factories;
    return factories;
}

// Registration order decides when several factories could handle a request: the first non-null
// result ends the search and later factories are not asked. An empty list gives a null result.
template <class Result, class Ask>
Result FirstAnswer(Ask ask) {
    for (NVAnnot::CFactory* factory : Factories())
        if (Result made = ask(factory)) return made;
    return Result();
}

// The index is the line style number, 0 to 4, so reordering the entries would change the meaning
// of stored keywords and of styles in use.
const wchar_t* const kLineStyles[] = {L"SOLID", L"DASH", L"DOT", L"DASH DOT", L"DASH DOT DOT"};
constexpr const wchar_t* kModified = L"$MODIFIED$";

// The role prefix of region keywords.
CString RolePrefix(NVAnnot::EROIType role) {
    // The default covers ROI_NONE and ROI_LOCATOR as well as ROI_WINDOW.
    switch (role) {
    case NVAnnot::ROI_MEASURE: return L"ROI";
    case NVAnnot::ROI_SHUTTER: return L"SHUTTER";
    case NVAnnot::ROI_INV_WINDOW: return L"INV_WIN";
    default: return L"WINDOW";
    }
}

CString FormatTime(const COleDateTime& time) {
    // A default-constructed time is valid with value 0 and stands for "no time". The status is
    // tested as well, because an invalid time may also hold 0 and takes the next branch, which
    // formats the date part only.
    if (time.GetStatus() == COleDateTime::valid && time.m_dt == 0) return L"-";
    if (time.GetStatus() != COleDateTime::valid) return NGStrUtil::GetFormattedDate(time, 1024, 0);
    return NGStrUtil::GetFormattedDate(time, 1024, 0) + L" " + NGStrUtil::GetFormattedTime(time, 1024, 0);
}

// With both parts the result is "name (time)", with one part just that part without brackets, and
// with neither an empty string, which GetUserInfo relies on to decide about the line break.
CString UserInfoLine(bool showName, const CString& name, bool showTime, const COleDateTime& time) {
    CString text;
    if (showName) text += name;
    if (showTime) {
        if (showName) text += L" (";
        text += FormatTime(time);
        if (showName) text += L")";
    }
    return text;
}

} // namespace

bool CVAnnot::CSettings::s_bPermissionEditText = true;

CVAnnot::CSettings::CSettings(NVAnnot::EROIType role) : roiType(role) {}

// The info record is kept by address, not copied, so it must outlive the annotation. Null settings
// are replaced by defaults without a role, which is why the other methods use m_settings untested.
CVAnnot::CVAnnot(const NVAnnot::INFO& info, std::unique_ptr<CSettings> settings)
    : m_info(&info), m_settings(settings ? std::move(settings) : std::make_unique<CSettings>(NVAnnot::ROI_NONE)),
      m_callback(EmptyCallback()), m_lastAccess(GetCurrentTick()) {}

// The settings are cloned, so restyling one annotation leaves the other alone. The access time is
// taken afresh, while persistability carries over. An observer whose CreateCopy returns null
// leaves the copy with the shared empty one.
CVAnnot::CVAnnot(const CVAnnot& other)
    : CRefObject(other), m_info(other.m_info), m_settings(std::make_unique<CSettings>(*other.m_settings)),
      m_callback(EmptyCallback()), m_lastAccess(GetCurrentTick()), m_persistable(other.m_persistable) {
    if (other.m_callback != EmptyCallback())
        if (std::unique_ptr<ICallback> copy = other.m_callback->CreateCopy()) m_callback = copy.release();
}

CVAnnot::~CVAnnot() {
    // An observer of its own belongs to the annotation; the shared one is still in use by others.
    if (m_callback != EmptyCallback()) delete m_callback;
}

COstrelTick CVAnnot::GetCurrentTick() { return COstrelTick(static_cast<std::uint32_t>(NPlat::GetTickCount())); }

void CVAnnot::SetImageContext(CVImageContext* context) {
    if (context == m_context) return;
    // Invalidated while still bound to the old context, so that the place it leaves is repainted;
    // after the switch it is laid out and invalidated again in the new one. The context may be
    // null here, so Draw and InvalidateSurface of a concrete class must cope with that.
    InvalidateSurface();
    m_context = context;
    Draw();
    InvalidateSurface();
    // Notified last, when the new context is already stored and drawn.
    m_callback->OnSetImageContext(this, context);
}

void CVAnnot::SetColor(COLORREF color, bool markModified) {
    if (color == GetColor()) return;
    // The colour is part of the font record, so SetFontInfo replaces it too.
    m_settings->fontInfo.SetColor(color);
    InvalidateSurface();
    if (markModified) SetModifiedFlag(true);
}

void CVAnnot::SetLineStyle(int style) {
    if (style == m_settings->lineStyle) return;
    InvalidateSurface();
    m_settings->lineStyle = style;
    InvalidateSurface();
    SetModifiedFlag(true);
}

void CVAnnot::SetFontInfo(const CCtlFontInfo& font) {
    if (m_settings->fontInfo.IsEqual(font)) return;
    // The first invalidation covers the area of the old layout, which Draw then replaces; the
    // second covers the new one.
    InvalidateSurface();
    m_settings->fontInfo = font;
    Draw();
    InvalidateSurface();
    SetModifiedFlag(true);
}

void CVAnnot::SetModifiedFlag(bool modified) {
    // For a non-persistable annotation the flag stays as it is, whether the call sets or clears
    // it.
    if (IsPersistable()) m_modified = modified;
}

void CVAnnot::SetLabelNumber(int number) {
    m_labelNumber = number;
    // The context's remembered highest label number may no longer hold once a number changes.
    // Passing -1 takes the number away, as HasLabelNumber treats it as none.
    if (m_context) m_context->ForgetAnnotLabelNumberMax();
}

void CVAnnot::InitUserInfo(int labelNumber) {
    if (!HasLabelNumber()) m_labelNumber = labelNumber;
}

// Hides the shared observer from callers, who therefore cannot take it for one of their own and
// hand it to SetCallback, which would assume ownership.
CVAnnot::ICallback* CVAnnot::GetCallback() const { return m_callback == EmptyCallback() ? nullptr : m_callback; }

void CVAnnot::SetCallback(std::unique_ptr<ICallback> callback) {
    ICallback* next = callback ? callback.release() : EmptyCallback();
    // The second test keeps the observer alive when the very same object is handed in again.
    if (m_callback != EmptyCallback() && m_callback != next) delete m_callback;
    m_callback = next;
}

// A cursor id of 0 in the identity record means no cursor, and nothing is loaded.
HCURSOR CVAnnot::GetCreateCursor() const { return m_info->cursor ? LoadCursor(nullptr, m_info->cursor) : nullptr; }

CString CVAnnot::GetUniqueLabel() const {
    CString label;
    // With prefix "A" and number 3 the label is "A3", with the prefix flag off "3", and without a
    // number "A".
    if (m_settings->displayFlags & DISPLAY_LABEL_PREFIX) label += m_settings->labelPrefix;
    if (HasLabelNumber()) {
        CString number;
        number.Format(L"%d", m_labelNumber);
        label += number;
    }
    return label;
}

CString CVAnnot::GetUserInfo() const {
    const int flags = m_settings->displayFlags;
    const std::vector<CString>& users = m_settings->users;
    const std::vector<COleDateTime>& times = m_settings->times;
    const std::size_t n = users.size();
    // A missing time (fewer times than users) reads as none.
    auto timeAt = [&](std::size_t i) { return i < times.size() ? times[i] : COleDateTime(); };

    // The first user is the creator. If that entry is the marker for an unnamed change, both name
    // and time show as "-".
    CString name = n >= 1 ? users[0] : CString(L"-");
    COleDateTime time = n >= 1 ? timeAt(0) : COleDateTime();
    if (name == kModified) {
        name = L"-";
        time = COleDateTime();
    }
    CString text = UserInfoLine(flags & DISPLAY_CREATOR, name, flags & DISPLAY_CREATION_TIME, time);
    // The break separates two lines, so it is left out when the creator line is empty or no
    // modifier part is asked for.
    if ((flags & (DISPLAY_MODIFIER | DISPLAY_MODIFICATION_TIME)) && !text.IsEmpty()) text += L"\r\n";
    // The last user is the modifier, and a single entry counts as creator only. A marker in last
    // place is passed over for the entry before it, unless that is the creator: users {"A", "B",
    // "$MODIFIED$"} give "B" with the second time, {"A", "$MODIFIED$"} give "-".
    name = n >= 2 ? users[n - 1] : CString(L"-");
    time = n >= 2 ? timeAt(n - 1) : COleDateTime();
    if (name == kModified) {
        name = n >= 3 ? users[n - 2] : CString(L"-");
        time = n >= 3 ? timeAt(n - 2) : COleDateTime();
    }
    text += UserInfoLine(flags & DISPLAY_MODIFIER, name, flags & DISPLAY_MODIFICATION_TIME, time);
    return text;
}

CString CVAnnot::GetTypeName(NVAnnot::EType type, NVAnnot::EROIType role) {
    CString name;
    switch (type) {
    case NVAnnot::TYPE_MARKER: name = NVLanguageTable::GetString(LE_MARKER); break;
    case NVAnnot::TYPE_TEXT: name = NVLanguageTable::GetString(LE_TEXT); break;
    case NVAnnot::TYPE_PROBE: name = NVLanguageTable::GetString(LE_PROBE); break;
    case NVAnnot::TYPE_DISTANCE: name = NVLanguageTable::GetString(LE_DISTANCE); break;
    case NVAnnot::TYPE_PROFILE: name = NVLanguageTable::GetString(LE_PROFILE); break;
    case NVAnnot::TYPE_ANGLE: name = NVLanguageTable::GetString(LE_ANGLE); break;
    case NVAnnot::TYPE_COBB: name = NVLanguageTable::GetString(LE_COBB); break;
    case NVAnnot::TYPE_SPINELABEL: name = NVLanguageTable::GetString(LE_SPINE_LABEL); break;
    default: break;
    }
    // The role outranks the type: a text with ROI_MEASURE gets the region name, and window and
    // locator regions get an empty one. The name found above is used for ROI_NONE, and stays empty
    // for types not listed there.
    switch (role) {
    case NVAnnot::ROI_MEASURE: return NVLanguageTable::GetString(LE_ROI);
    case NVAnnot::ROI_WINDOW:
    case NVAnnot::ROI_LOCATOR: return CString();
    case NVAnnot::ROI_SHUTTER: return NVLanguageTable::GetString(LE_ONLY_SHUTTERS);
    case NVAnnot::ROI_INV_WINDOW: return NVLanguageTable::GetString(LE_ONLY_INV_WINDOW_ROIS);
    default: return name;
    }
}

ref_ptr<CVAnnot> CVAnnot::CreateInstance(NVAnnot::EType type, NVAnnot::EROIType role) {
    return FirstAnswer<ref_ptr<CVAnnot>>([&](NVAnnot::CFactory* f) { return f->CreateInstance(type, role); });
}

ref_ptr<CVAnnot> CVAnnot::CreateAnnotFrom(const NDcm::CSet& item, const CVDisplayedArea& area) {
    return FirstAnswer<ref_ptr<CVAnnot>>([&](NVAnnot::CFactory* f) { return f->CreateAnnotFrom(item, area); });
}

ref_ptr<CVAnnot> CVAnnot::CreateShutterFrom(const CDDicomIOD* iod) {
    return FirstAnswer<ref_ptr<CVAnnot>>([&](NVAnnot::CFactory* f) { return f->CreateShutterFrom(iod); });
}

namespace NVAnnot {

// Keeps the bare pointer and does not look for duplicates. The factory must be non-null and live
// as long as requests can come.
void CFactory::Register(CFactory* factory) { Factories().push_back(factory); }

const std::vector<CFactory*>& CFactory::GetFactories() { return Factories(); }

bool CFactory::CreateAnnotsFromLegacy(CDImage* image, int frame, RGR<CVAnnot>* annots) {
    for (CFactory* factory : Factories()) {
        // Emptied before each attempt, so that what a declining factory left behind does not mix
        // with the next one's annotations. With no factory registered the list is not touched.
        annots->RemoveAll();
        if (factory->CreateAnnotsFromLegacyImage(image, frame, annots)) return true;
    }
    return false;
}

// The role enters the keyword for rectangle, ellipse region, polygon and freehand only: a polygon
// with ROI_SHUTTER becomes "SHUTTER_POLYGON", while a distance is "DISTANCE" under any role.
// TYPE_POLYLINE_OLD falls to the default and so reads back as TYPE_POLYLINE.
CString TypeToString(EType type, EROIType role) {
    switch (type) {
    case TYPE_MARKER: return L"MARKER";
    case TYPE_TEXT: return L"TEXT";
    case TYPE_PROBE: return L"PROBE";
    case TYPE_DISTANCE: return L"DISTANCE";
    case TYPE_PROFILE: return L"PROFILE";
    case TYPE_ANGLE: return L"ANGLE";
    case TYPE_COBB: return L"COBB";
    case TYPE_RECTANGLE: return RolePrefix(role);
    case TYPE_ELLIPSE_REGION: return RolePrefix(role) + L"_ELLIPSE";
    case TYPE_POLYGON: return RolePrefix(role) + L"_POLYGON";
    case TYPE_FREEHAND: return RolePrefix(role) + L"_FREEHAND";
    case TYPE_CUTLINESET: return L"CUTLINESET";
    case TYPE_SPINELABEL: return L"SPINELABEL";
    case TYPE_POINT: return L"POINT";
    case TYPE_INTERPOLATED: return L"INTERPOLATED";
    case TYPE_CIRCLE: return L"CIRCLE";
    case TYPE_ELLIPSE: return L"ELLIPSE";
    default: return L"POLYLINE";
    }
}

std::pair<EType, EROIType> TypeFromString(const CString& keyword) {
    struct CKeyword {
        const wchar_t* text;
        EType type;
        EROIType role;
    };
    // Counterpart of TypeToString; a new type needs an entry in both. The "WINDOW" keywords have
    // none, so they read back as TYPE_UNKNOWN. Whole strings are compared, so "ROI" does not catch
    // "ROI_ELLIPSE" and the order of entries is free.
    static const CKeyword keywords[] = {
        {L"MARKER", TYPE_MARKER, ROI_NONE},
        {L"TEXT", TYPE_TEXT, ROI_NONE},
        {L"PROBE", TYPE_PROBE, ROI_NONE},
        {L"DISTANCE", TYPE_DISTANCE, ROI_NONE},
        {L"PROFILE", TYPE_PROFILE, ROI_NONE},
        {L"ANGLE", TYPE_ANGLE, ROI_NONE},
        {L"COBB", TYPE_COBB, ROI_NONE},
        {L"SPINELABEL", TYPE_SPINELABEL, ROI_NONE},
        {L"POINT", TYPE_POINT, ROI_NONE},
        {L"POLYLINE", TYPE_POLYLINE, ROI_NONE},
        {L"INTERPOLATED", TYPE_INTERPOLATED, ROI_NONE},
        {L"CIRCLE", TYPE_CIRCLE, ROI_NONE},
        {L"ELLIPSE", TYPE_ELLIPSE, ROI_NONE},
        {L"CUTLINESET", TYPE_CUTLINESET, ROI_NONE},
        {L"ROI", TYPE_RECTANGLE, ROI_MEASURE},
        {L"SHUTTER", TYPE_RECTANGLE, ROI_SHUTTER},
        {L"INV_WIN", TYPE_RECTANGLE, ROI_INV_WINDOW},
        {L"ROI_ELLIPSE", TYPE_ELLIPSE_REGION, ROI_MEASURE},
        {L"SHUTTER_ELLIPSE", TYPE_ELLIPSE_REGION, ROI_SHUTTER},
        {L"INV_WIN_ELLIPSE", TYPE_ELLIPSE_REGION, ROI_INV_WINDOW},
        {L"ROI_POLYGON", TYPE_POLYGON, ROI_MEASURE},
        {L"SHUTTER_POLYGON", TYPE_POLYGON, ROI_SHUTTER},
        {L"INV_WIN_POLYGON", TYPE_POLYGON, ROI_INV_WINDOW},
        {L"ROI_FREEHAND", TYPE_FREEHAND, ROI_MEASURE},
        {L"SHUTTER_FREEHAND", TYPE_FREEHAND, ROI_SHUTTER},
        {L"INV_WIN_FREEHAND", TYPE_FREEHAND, ROI_INV_WINDOW},
    };
    for (const CKeyword& k : keywords)
        if (keyword == k.text) return {k.type, k.role};
    return {TYPE_UNKNOWN, ROI_NONE};
}

CString JustifyToString(EJustify justify) {
    return justify == JUSTIFY_CENTER ? L"CENTER" : justify == JUSTIFY_RIGHT ? L"RIGHT" : L"LEFT";
}

EJustify JustifyFromString(const CString& keyword) {
    return keyword == L"RIGHT" ? JUSTIFY_RIGHT : keyword == L"CENTER" ? JUSTIFY_CENTER : JUSTIFY_LEFT;
}

CString LineStyleToString(int style) {
    // A number outside the table, such as -1 or 5, is written as "SOLID".
    return style >= 0 && style < static_cast<int>(std::size(kLineStyles)) ? kLineStyles[style] : kLineStyles[0];
}

int LineStyleFromString(const CString& keyword) {
    for (int i = 0; i < static_cast<int>(std::size(kLineStyles)); ++i)
        if (keyword == kLineStyles[i]) return i;
    return 0;
}

bool IsSpineLabel(const CString& text, bool* second, CString* label) {
    RG<CString> parts;
    NGStrUtil::Split(&parts, text, L":~:");
    // For example "L4:~:0:~:a:~:b" yields the label "L4" and *second true; with "1" in second
    // place *second becomes false. The last two parts are not looked at, and either output pointer
    // may be null.
    if (parts.GetSize() != 4) return false;
    if (second) *second = parts[1] == L"0";
    if (label) *label = parts[0];
    return true;
}

} // namespace NVAnnot

// Constants at namespace scope are local to their source file by default; the extern declarations
// in annot.h, included above, make these visible elsewhere. The FLAGS arrays end in a null pointer
// because users of the header cannot see their length, and each DEFAULT repeats one entry of its
// array.
const wchar_t* const ANNOTATION_LEVEL_TAG = L"AnnotationLevel";
const wchar_t* const ANNOTATION_LEVEL_FLAGS[] = {L"NONE", L"BASIC", L"FULL", nullptr};
const wchar_t* const ANNOTATION_LEVEL_DEFAULT = L"FULL";
const wchar_t* const ANNOT_IMG_SHOW_LABELS_TAG = L"ShowLabels";
const wchar_t* const ANNOT_IMG_SHOW_USER_INFO_TAG = L"ShowUserInfo";
const wchar_t* const CUTLINES_SHOW_TAG = L"ShowCutlines";
const wchar_t* const CUTLINES_SHOW_FLAGS[] = {L"All Images", L"Displayed Images", L"None of the Images", nullptr};
const wchar_t* const CUTLINES_SHOW_DEFAULT = L"All Images";
const wchar_t* const CUTLINES_SHOW_FIRST_AND_LAST_TAG = L"ShowFirstAndLastCutline";
const wchar_t* const CUTLINES_SHOW_LABELS_TAG = L"ShowCutlineLabels";
const wchar_t* const MASK_STATE_TAG = L"MaskState";
const wchar_t* const MASK_STATE_FLAGS[] = {L"NONE", L"SHOW", L"ACTIVATE", nullptr};
const wchar_t* const MASK_STATE_DEFAULT = L"ACTIVATE";
// These are arrays, not pointers, and must stay so to match their extern declarations.
const wchar_t ANNOT_MARKER_KEY[] = L"Marker";
const wchar_t ANNOT_TEXT_KEY[] = L"Text";
const wchar_t ANNOT_ROI_KEY[] = L"ROI";
const wchar_t ANNOT_SHUTTER_KEY[] = L"Shutter";
const wchar_t ANNOT_INVWINDOWROI_KEY[] = L"InvWindowROI";
const wchar_t ANNOT_IMAGEOVERLAY_KEY[] = L"ImageOverlay";
const wchar_t ANNOT_DISTANCE_KEY[] = L"Distance";
const wchar_t ANNOT_ANGLE_KEY[] = L"Angle";
const wchar_t ANNOT_COBB_KEY[] = L"COBB";
const wchar_t ANNOT_PROBE_KEY[] = L"Probe";
const wchar_t ANNOT_PROFILE_KEY[] = L"Profile";
const wchar_t ANNOT_CALIPER_KEY[] = L"Caliper";
