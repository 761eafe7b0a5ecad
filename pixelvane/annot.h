// CVAnnot: how the display engine sees an annotation (markers, texts,
// measurements, regions, shutters, cutline sets): its identity record,
// creation settings, observer, bookkeeping and virtual interface in slot
// order, the factories that make the concrete classes of the annotation
// library, and the NVAnnot enumerations and keyword conversions.
#pragma once

#include "basecraft/guserinfo.h"
#include "basecraft/ostreltick.h"
#include "basecraft/refobject.h"
#include "basecraft/rgr.h"
#include "pixelvane/orient.h"
#include "pixelvane/transform.h"
#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/oledatetime.h"
#include "platform/types.h"
#include "platform/ui/uitypes.h"
#include "widgetry/fontinfo.h"

#include <memory>
#include <utility>
#include <vector>

class CDDicomIOD;
class CDImage;
class CDImageStack;
class CMenu;
class CVAnnot;
class CVAnnotCLS;
class CVDisplayedArea;
class CVImageContext;
class CVOrient;
class CVStatistics;

namespace NDcm {
class CSet;
}
namespace NAnnot {
class CVertex;
}

namespace NVAnnot {

enum EType : int {
    TYPE_UNKNOWN = -1,
    TYPE_MARKER = 0,
    TYPE_TEXT = 1,
    TYPE_PROBE = 2,
    TYPE_DISTANCE = 3,
    TYPE_PROFILE = 4,
    TYPE_ANGLE = 5,
    TYPE_COBB = 6,
    TYPE_RECTANGLE = 7,
    TYPE_ELLIPSE_REGION = 8,
    TYPE_POLYGON = 9,
    TYPE_FREEHAND = 10,
    TYPE_CUTLINESET = 11,
    TYPE_POLYLINE_OLD = 12,
    TYPE_SPINELABEL = 13,
    TYPE_POINT = 14,
    TYPE_POLYLINE = 15,
    TYPE_INTERPOLATED = 16,
    TYPE_CIRCLE = 17,
    TYPE_ELLIPSE = 18,
};

// The role of an annotation.
enum EROIType : int {
    ROI_NONE = 0,
    ROI_MEASURE = 1,
    ROI_WINDOW = 2,    // its pixels set the window; never stored
    ROI_SHUTTER = 3,
    ROI_INV_WINDOW = 4,
    ROI_LOCATOR = 5,
};

enum EJustify : int { JUSTIFY_LEFT = 0, JUSTIFY_CENTER = 1, JUSTIFY_RIGHT = 2 };

// The identity record of a concrete annotation class.
struct INFO {
    EType type;
    WORD cursor; // shown while one is being created
    bool editable;
    bool textEditable;
};

// Makes the concrete annotations; a null result (false) means the factory
// does not handle the request. Registered factories are never removed.
class CFactory {
public:
    virtual ref_ptr<CVAnnot> CreateInstance(EType type, EROIType role) = 0;
    virtual ref_ptr<CVAnnotCLS> CreateCLSInstance(CDImageStack* stack) = 0;
    virtual ref_ptr<CVAnnot> CreateAnnotFrom(const NDcm::CSet& item, const CVDisplayedArea& area) = 0;
    virtual ref_ptr<CVAnnot> CreateShutterFrom(const CDDicomIOD* iod) = 0;
    virtual bool CreateAnnotsFromLegacyImage(CDImage* image, int frame, RGR<CVAnnot>* annots) = 0;

    static void Register(CFactory* factory);
    // Asks the factories in order, emptying annots before each; false when
    // none answers (annots then holds what the last one left).
    static bool CreateAnnotsFromLegacy(CDImage* image, int frame, RGR<CVAnnot>* annots);
    // The registered factories in registration order.
    static const std::vector<CFactory*>& GetFactories();

protected:
    CFactory() = default;
    CFactory(const CFactory&) = default;
    CFactory& operator=(const CFactory&) = default;
    ~CFactory() = default;
};

// Keywords of stored annotations; comparisons are case-sensitive and an
// unknown keyword falls back: type (-1, 0), left, solid.
CString TypeToString(EType type, EROIType role);
std::pair<EType, EROIType> TypeFromString(const CString& keyword);
CString JustifyToString(EJustify justify);
EJustify JustifyFromString(const CString& keyword);
CString LineStyleToString(int style);
int LineStyleFromString(const CString& keyword);
// A text of four parts between ":~:" is a spine label's; its first part is
// the label and a second part "0" sets *second. Nothing is written otherwise.
bool IsSpineLabel(const CString& text, bool* second, CString* label);

} // namespace NVAnnot

class CVAnnot : public CRefObject {
public:
    // The vertex list the callback sees after moves.
    using CVertexList = std::vector<NAnnot::CVertex>;

    // Style and bookkeeping of one annotation.
    class CSettings {
    public:
        explicit CSettings(NVAnnot::EROIType role);

        NVAnnot::EROIType roiType;
        int lineStyle = 0;
        CCtlFontInfo fontInfo{L"Arial", 140, 0, true};
        CString labelPrefix;
        std::vector<CString> users; // "$MODIFIED$": modified without a user name
        std::vector<COleDateTime> times;
        EIMeasure measurementSystem = IMEASURE_METRIC;
        NVAnnot::EJustify justify = NVAnnot::JUSTIFY_RIGHT;
        bool filled = false;
        int displayFlags = 0;
        int disabledMenuItems = 0;
        CString text;

        // Whether the annotation text may be edited, process-wide.
        static bool s_bPermissionEditText;
    };

    // Display flags of the settings.
    enum {
        DISPLAY_LABEL_PREFIX = 2,
        DISPLAY_CREATOR = 4,
        DISPLAY_CREATION_TIME = 8,
        DISPLAY_MODIFIER = 16,
        DISPLAY_MODIFICATION_TIME = 32,
    };

    // The observer of one annotation.
    class ICallback {
    public:
        virtual ~ICallback() = default;
        // What a copy of the annotation receives; may be null.
        virtual std::unique_ptr<ICallback> CreateCopy() = 0;
        virtual void OnMove(CVAnnot* annot, const CVertexList& vertices) = 0;
        virtual void OnMoveCompleted(CVAnnot* annot, const CVertexList& vertices) = 0;
        virtual void OnCreatePopupMenu(CVAnnot* annot, CMenu* menu) = 0;
        virtual void OnSetImageContext(CVAnnot* annot, CVImageContext* context) = 0;
    };

    // Slots 6 to 32.
    virtual void SetImageContext(CVImageContext* context);
    virtual ref_ptr<CVAnnot> CreateCopy() = 0;
    virtual ref_ptr<CVAnnot> CreateCopyTransformed(const CVTransform& transform) = 0;
    virtual bool IsVisible() const = 0;
    virtual bool GetVisibleFlag() const = 0;
    virtual void SetVisibleFlag(bool visible) = 0;
    virtual void SetInitialScreenPos(CVImageContext* context, CPoint point, UINT flags) = 0;
    virtual UINT GetDistanceSquare(CPoint point) const = 0;
    virtual HICON GetCursor(CPoint point) const = 0;
    // Lays the annotation out on its surface and records where.
    virtual void Draw() = 0;
    virtual void InvalidateSurface() = 0;
    virtual void Move(CSize by, CPoint at) = 0;
    virtual void OnMoveCompleted() = 0;
    virtual void FixatePoint() = 0;
    virtual CRect GetRectImgROI() = 0;
    virtual NVTransform::CSizeImg GetSizeImg() = 0;
    virtual bool ComputeStatistics(CVStatistics* statistics) const = 0;
    virtual void SetText(const CString& text) = 0;
    virtual bool IsInTextEditArea(CPoint point) const = 0;
    virtual std::unique_ptr<CMenu> CreatePopupMenu() = 0;
    virtual void WriteTo(NDcm::CSet* item, const CVOrient& orient, bool withPrivate) const = 0;
    virtual bool ReadFrom(const NDcm::CSet& item, const CVDisplayedArea& area) = 0;
    virtual void CopyStateFrom(const CVAnnot* other) = 0;
    virtual void ApplyShutter() = 0;
    virtual bool ReadShutterFrom(const CDDicomIOD* iod) = 0;
    virtual void WriteShutterTo(CDDicomIOD* iod) const = 0;
    virtual bool Equals(const CVAnnot* other) const = 0;
    // Whether, as a display shutter, it hides more than what lies outside
    // its own shape: the further shapes of a combined shutter.
    virtual bool HasFurtherShutterShapes() const { return false; }

    // The identity record.
    NVAnnot::EType GetType() const { return m_info->type; }
    bool IsEditable() const { return m_info->editable; }
    bool IsTextEditable() const { return m_info->textEditable; }
    bool IsValid() const { return true; }

    NVAnnot::EROIType GetROIType() const { return m_settings->roiType; }
    void SetROIType(NVAnnot::EROIType role) { m_settings->roiType = role; }
    bool IsROI() const { return GetROIType() != NVAnnot::ROI_NONE; }
    bool IsShutter() const { return GetROIType() == NVAnnot::ROI_SHUTTER || GetROIType() == NVAnnot::ROI_INV_WINDOW; }
    // A window/level region is never stored.
    bool IsPersistable() const { return GetROIType() != NVAnnot::ROI_WINDOW && m_persistable; }
    void SetPersistable(bool persistable) { m_persistable = persistable; }

    COLORREF GetColor() const { return m_settings->fontInfo.GetColor(); }
    int GetLineStyle() const { return m_settings->lineStyle; }
    const CCtlFontInfo& GetFontInfo() const { return m_settings->fontInfo; }
    const CString& GetText() const { return m_settings->text; }
    EIMeasure GetMeasurementSystem() const { return m_settings->measurementSystem; }
    void SetMeasurementSystem(EIMeasure system) { m_settings->measurementSystem = system; }
    NVAnnot::EJustify GetJustify() const { return m_settings->justify; }
    void SetJustify(NVAnnot::EJustify justify) { m_settings->justify = justify; }
    // Each redraws and marks the annotation modified when the value changes
    // (the colour only when asked to).
    void SetColor(COLORREF color, bool markModified);
    void SetLineStyle(int style);
    void SetFontInfo(const CCtlFontInfo& font);
    const CSettings& GetSettings() const { return *m_settings; }

    bool IsModified() const { return m_modified; }
    COstrelTick GetLastAccessTime() const { return m_lastAccess; }

    int GetLabelNumber() const { return m_labelNumber; }
    void SetLabelNumber(int number);
    bool HasLabelNumber() const { return m_labelNumber != -1; }
    // Numbers an annotation that has no number yet.
    void InitUserInfo(int labelNumber);

    CVImageContext* GetImageContext() const { return m_context; }
    // Null while no callback of its own is installed; the annotation keeps it.
    ICallback* GetCallback() const;
    // Null installs none.
    void SetCallback(std::unique_ptr<ICallback> callback);
    // The cursor shown while one of this class is being created; null when
    // no resource module holds it.
    HCURSOR GetCreateCursor() const;
    // The label prefix (when shown) and the label number.
    CString GetUniqueLabel() const;
    // The creator's and the last modifier's line, as the display flags ask.
    CString GetUserInfo() const;

    static bool GetPermissionEditText() { return CSettings::s_bPermissionEditText; }
    static void SetPermissionEditText(bool permitted) { CSettings::s_bPermissionEditText = permitted; }
    // The name of a kind for the keep-settings choice; empty for kinds without one.
    static CString GetTypeName(NVAnnot::EType type, NVAnnot::EROIType role);

    // Made by the first registered factory that answers; null when none does.
    static ref_ptr<CVAnnot> CreateInstance(NVAnnot::EType type, NVAnnot::EROIType role);
    static ref_ptr<CVAnnot> CreateAnnotFrom(const NDcm::CSet& item, const CVDisplayedArea& area);
    static ref_ptr<CVAnnot> CreateShutterFrom(const CDDicomIOD* iod);

protected:
    CVAnnot(const NVAnnot::INFO& info, std::unique_ptr<CSettings> settings);
    // A copy starts unbound, unmodified and without a label number.
    CVAnnot(const CVAnnot& other);
    CVAnnot& operator=(const CVAnnot&) = delete;
    ~CVAnnot() override;

    CSettings& Settings() { return *m_settings; }
    const NVAnnot::INFO& GetInfo() const { return *m_info; }
    // A non-persistable annotation never becomes modified.
    void SetModifiedFlag(bool modified);
    void SetLastAccessTime(COstrelTick tick) { m_lastAccess = tick; }
    // Now, by the system's tick count.
    static COstrelTick GetCurrentTick();
    // Stores the context without the redraw and notification of SetImageContext.
    void StoreImageContext(CVImageContext* context) { m_context = context; }

private:
    const NVAnnot::INFO* m_info;
    std::unique_ptr<CSettings> m_settings;
    ICallback* m_callback;
    CVImageContext* m_context = nullptr;
    COstrelTick m_lastAccess;
    bool m_persistable = true;
    int m_labelNumber = -1;
    bool m_modified = false;
};

// Configuration names of the annotation display.
extern const wchar_t* const ANNOTATION_LEVEL_TAG;
extern const wchar_t* const ANNOTATION_LEVEL_FLAGS[];
extern const wchar_t* const ANNOTATION_LEVEL_DEFAULT;
extern const wchar_t* const ANNOT_IMG_SHOW_LABELS_TAG;
extern const wchar_t* const ANNOT_IMG_SHOW_USER_INFO_TAG;
extern const wchar_t* const CUTLINES_SHOW_TAG;
extern const wchar_t* const CUTLINES_SHOW_FLAGS[];
extern const wchar_t* const CUTLINES_SHOW_DEFAULT;
extern const wchar_t* const CUTLINES_SHOW_FIRST_AND_LAST_TAG;
extern const wchar_t* const CUTLINES_SHOW_LABELS_TAG;
extern const wchar_t* const MASK_STATE_TAG;
extern const wchar_t* const MASK_STATE_FLAGS[];
extern const wchar_t* const MASK_STATE_DEFAULT;
extern const wchar_t ANNOT_MARKER_KEY[];
extern const wchar_t ANNOT_TEXT_KEY[];
extern const wchar_t ANNOT_ROI_KEY[];
extern const wchar_t ANNOT_SHUTTER_KEY[];
extern const wchar_t ANNOT_INVWINDOWROI_KEY[];
extern const wchar_t ANNOT_IMAGEOVERLAY_KEY[];
extern const wchar_t ANNOT_DISTANCE_KEY[];
extern const wchar_t ANNOT_ANGLE_KEY[];
extern const wchar_t ANNOT_COBB_KEY[];
extern const wchar_t ANNOT_PROBE_KEY[];
extern const wchar_t ANNOT_PROFILE_KEY[];
extern const wchar_t ANNOT_CALIPER_KEY[];
