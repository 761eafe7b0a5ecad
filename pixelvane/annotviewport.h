// CVAnnotViewport: a text that a viewport writes at a fixed place around
// its picture (four corners, the middles of the edges, the permanent line
// at the top), made from the modality's template of the configuration, and
// the caliper, the distance scale at the right edge, with its switch per
// modality and annotation level.
#pragma once

#include "basecraft/rgq.h"
#include "pixelvane/annotedge.h"
#include "pixelvane/orient.h"
#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/types.h"
#include "platform/ui/uitypes.h"
#include "tagstream/tag.h"

#include <array>
#include <memory>
#include <vector>

class CDC;
class CDImage;
class CGKey;
class CVImageContext;
class CVSurface;

class CVAnnotViewport {
public:
    // The place of a text: its index in a template set (-1 for the
    // permanent text), its edge, which end of the edge (0 the middle, 1
    // left, 2 right), how it is aligned there and its name in the
    // configuration.
    struct CInfo {
        int id;
        NVAnnotViewport::EEdge edge;
        int corner;
        UINT drawFlags;
        const wchar_t* valueName;
    };
    static constexpr int kPlaceCount = 8;
    // The eight places of a template set in id order, then "Permanent".
    static const std::array<CInfo, kPlaceCount + 1>& GetPlaces();
    using CTemplateSet = std::array<CString, kPlaceCount>;

    CVAnnotViewport(const CVAnnotViewport&) = delete;
    CVAnnotViewport& operator=(const CVAnnotViewport&) = delete;

    // The texts of an image at an annotation level (none for level 0 or no
    // image), replacing what annots held: tag references resolved now,
    // window, frame, angles and orientation letters at every drawing.
    static void CreateAnnots(RGQ<CVAnnotViewport>* annots, const CDImage* image, EVAnnotLevel level);
    // The permanent text, centred at the top.
    static std::unique_ptr<CVAnnotViewport> CreatePermanentTextAnnot(const CString& text);

    const CInfo& GetInfo() const { return *m_info; }
    void SetText(const CString& text) { m_text = text; }
    const CString& GetText() const { return m_text; }
    bool HasPlaceholders() const { return m_hasPlaceholders; }
    void SetColor(COLORREF colour) { m_colour = colour; }
    COLORREF GetColor() const { return m_colour; }
    // Where the text and its shadow were drawn last.
    const CRect& GetRectBounds() const { return m_bounds; }
    bool IsTopLeft() const { return m_info->edge + m_info->corner == 4; }
    bool IsCenterRight() const { return m_info->edge == NVAnnotViewport::EDGE_RIGHT && m_info->corner == 0; }
    // The text as it reads for the context now (its own text without
    // placeholders; empty without a context when it has some).
    CString GetResolvedText(const CVImageContext* context) const;
    // Draws the text in the surface's picture through dc, in its colour over
    // a shadow one pixel down and right, no higher than minTop (and 4
    // pixels from the edges). Nothing for an empty text.
    void Draw(CVSurface* surface, CDC* dc, CVImageContext* context, int minTop);
    // Shrinks a scroll rectangle so that it leaves out this text.
    void AdjustScrollRect(CRect* rect) const;

    // The shadow's colour and the flags every text is drawn with.
    static COLORREF s_colorShadow;
    static UINT s_dtFormat;

    // Reads the templates below appKey's "ViewportAnnotations" once; a new
    // installation, where that key is missing, imports the seed templates
    // shipped beside the libraries first.
    static void InitSettings(const CGKey& appKey);
    // The cached templates of a modality and level replaced by those of a
    // format "TopLeft=text##TopRight=text...".
    static void SetAnnotFormat(const CString& modality, const CString& format, bool full);
    // A copy of the settings key; false before InitSettings found it.
    static bool GetViewportAnnotSettings(CGKey* key);
    // Whether the caliper is shown for the modality at the basic or the full
    // annotation level; false (and asked again later) before InitSettings.
    static bool IsCaliperEnabled(const CString& modality, bool full);
    // Forgets the settings key and both caches (the end of the process, and
    // tests that read other settings).
    static void ResetSettings();
    // The templates used for a modality and level (the "Default" ones when
    // it has none).
    static CTemplateSet GetTemplateSet(const CString& modality, bool full);

    // The vertical distance scale: 1, 2 or 5 times a power of ten mm (or
    // pixels without a pixel spacing), the longest within a third of the
    // surface's height, centred on pos.y with its ticks left of pos.x.
    static void DrawCaliper(CVSurface* surface, CDC* dc, CVImageContext* context, COLORREF colour, CPoint pos);

private:
    CVAnnotViewport(const CInfo* info, const CString& text, bool hasPlaceholders, const CDImage* image);
    // The positioner angles of one axis: one per frame (or per increment
    // value), or, with one increment, the first and the step per frame.
    struct CFrameAngles {
        std::vector<double> angles;
        double step = 0;
        int frames = 0;
    };
    static CFrameAngles ReadFrameAngles(const CDImage& image, NDcm::CTag angleTag, NDcm::CTag incrementTag);
    void FillFrameAngles(const CDImage* image);
    CString GetFrameAngle(int frame, bool primary) const;
    bool IsPermanent() const { return m_info->id == -1; }

    const CInfo* m_info;
    CString m_text;
    COLORREF m_colour = 0xFFFFFF;
    bool m_hasPlaceholders;
    CRect m_bounds;
    CFrameAngles m_primaryAngles;
    CFrameAngles m_secondaryAngles;
};
