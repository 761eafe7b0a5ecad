#include "inkmarks/annotfactory.h"

#include "basecraft/eventlog.h"
#include "inkmarks/annotangle.h"
#include "inkmarks/annotcutlineset.h"
#include "inkmarks/annotdistance.h"
#include "inkmarks/annotpoint.h"
#include "inkmarks/annotpolyline.h"
#include "inkmarks/annotprobe.h"
#include "inkmarks/annotroibox.h"
#include "inkmarks/annotroiellipse.h"
#include "inkmarks/annotroipolygon.h"
#include "inkmarks/annottags.h"
#include "inkmarks/annottext.h"
#include "inkmarks/legacyannots.h"
#include "modelcore/dicomiod.h"
#include "tagstream/set.h"
#include "tagstream/validator.h"

#include <algorithm>

namespace {

const NDcm::CTag tagShutterShape{0x0018, 0x1600};

// The identity records of the kinds whose class takes one; constant
// initialised, so ready before any static constructor asks.
constexpr NVAnnot::INFO kBoxInfo{NVAnnot::TYPE_RECTANGLE, 127, true, false};
constexpr NVAnnot::INFO kEllipseInfo{NVAnnot::TYPE_ELLIPSE_REGION, 130, true, false};
constexpr NVAnnot::INFO kPolygonInfo{NVAnnot::TYPE_POLYGON, 132, true, false};
constexpr NVAnnot::INFO kFreehandInfo{NVAnnot::TYPE_FREEHAND, 131, true, false};

// Made once when the library is loaded and kept to the end of the process:
// the engine's registry holds it and cannot let it go, so deleting it at
// unload would leave the registry a dangling factory for late callers.
[[maybe_unused]] NAnnot::CFactory* const g_factory = [] {
    auto* factory = new NAnnot::CFactory;
    NVAnnot::CFactory::Register(factory);
    return factory;
}();

// The class that reads a display shutter of the shape; unknown (logged)
// for a shape this system does not draw.
NVAnnot::EType ShutterTypeOf(const CString& shape) {
    if (shape == CAnnotROIBox::GetShutterShape()) return NVAnnot::TYPE_RECTANGLE;
    if (shape == L"CIRCULAR") return NVAnnot::TYPE_ELLIPSE_REGION;
    if (shape == L"POLYGONAL") return NVAnnot::TYPE_POLYGON;
    NGEventLog::LogIf(NGEventLog::Error, 12836,
                      [&] { return NGEventLog::CMessage(L"%1: unknown shutter shape") << shape; });
    return NVAnnot::TYPE_UNKNOWN;
}

} // namespace

void RegisterAnnotFactory() {}

namespace NAnnot {

ref_ptr<CVAnnot> CFactory::CreateInstance(NVAnnot::EType type, NVAnnot::EROIType role) {
    switch (type) {
    case NVAnnot::TYPE_MARKER: return new CAnnotMarker;
    case NVAnnot::TYPE_TEXT: return new CAnnotText;
    case NVAnnot::TYPE_PROBE: return new CAnnotProbe;
    case NVAnnot::TYPE_DISTANCE: return new CAnnotDistance(false);
    case NVAnnot::TYPE_PROFILE: return new CAnnotDistance(true);
    case NVAnnot::TYPE_ANGLE: return new CAnnotAngle;
    case NVAnnot::TYPE_COBB: return new CAnnotCOBB;
    case NVAnnot::TYPE_RECTANGLE: return new CAnnotROIBox(kBoxInfo, role);
    case NVAnnot::TYPE_ELLIPSE_REGION: return new CAnnotROIEllipse(kEllipseInfo, role);
    case NVAnnot::TYPE_POLYGON: return new CAnnotROIPolygon(kPolygonInfo, role);
    case NVAnnot::TYPE_FREEHAND: return new CAnnotROIFreehand(kFreehandInfo, role);
    case NVAnnot::TYPE_CUTLINESET: return new CAnnotCutlineset(nullptr);
    case NVAnnot::TYPE_SPINELABEL: return new CAnnotSpineLabel;
    case NVAnnot::TYPE_POINT: return new CAnnotPoint;
    case NVAnnot::TYPE_POLYLINE:
    case NVAnnot::TYPE_INTERPOLATED: return new CAnnotPolyLine;
    case NVAnnot::TYPE_CIRCLE:
    case NVAnnot::TYPE_ELLIPSE: return new CAnnotROIEllipse(kEllipseInfo, NVAnnot::ROI_MEASURE);
    default: return nullptr;
    }
}

ref_ptr<CVAnnotCLS> CFactory::CreateCLSInstance(CDImageStack* stack) { return new CAnnotCutlineset(stack); }

ref_ptr<CVAnnot> CFactory::CreateAnnotFrom(const NDcm::CSet& item, const CVDisplayedArea& area) {
    auto [type, role] = NVAnnot::TypeFromString(item.GetString(tagAnnotType));
    if (type == NVAnnot::TYPE_UNKNOWN) {
        // An item of another program: its Graphic Type says what it is, and
        // a text object without one is a text.
        role = NVAnnot::ROI_NONE;
        type = item.FindValue(tagGraphicType) ? NVAnnot::TypeFromString(item.GetString(tagGraphicType)).first
                                              : NVAnnot::TYPE_TEXT;
        if (type == NVAnnot::TYPE_TEXT && item.GetString(tagAnchorPointVisibility) == L"Y")
            type = NVAnnot::TYPE_MARKER;
        if (type == NVAnnot::TYPE_UNKNOWN) type = NVAnnot::TYPE_POLYLINE;
    }
    ref_ptr<CVAnnot> annot = CreateInstance(type, role);
    if (annot && !annot->ReadFrom(item, area)) return nullptr;
    return annot;
}

ref_ptr<CVAnnot> CFactory::CreateShutterFrom(const CDDicomIOD* iod) {
    if (!iod || !NDcmValidator::HasTag(iod->GetClassUID(), tagShutterShape, NDcmValidator::levelInstance))
        return nullptr;
    RG<CString> shapes;
    if (!iod->GetValue(tagShutterShape, &shapes) || shapes.GetSize() == 0) return nullptr;
    const CString shape = shapes[0];
    if (shape.IsEmpty()) return nullptr;
    NVAnnot::EType type = NVAnnot::TypeFromString(iod->GetString(tagAnnotType)).first;
    if (type == NVAnnot::TYPE_UNKNOWN) type = ShutterTypeOf(shape);
    if (type == NVAnnot::TYPE_UNKNOWN) return nullptr;
    switch (type) {
    case NVAnnot::TYPE_RECTANGLE:
    case NVAnnot::TYPE_ELLIPSE_REGION:
    case NVAnnot::TYPE_POLYGON:
    case NVAnnot::TYPE_FREEHAND: break;
    default: return nullptr;
    }
    ref_ptr<CVAnnot> shutter = CreateInstance(type, NVAnnot::ROI_SHUTTER);
    if (shutter && !shutter->ReadShutterFrom(iod)) return nullptr;
    // The shapes after the first hide what lies outside them too.
    auto* region = dynamic_cast<CAnnotROIBase*>(shutter.get());
    for (int i = 1; region && i < shapes.GetSize(); ++i) {
        if (std::find(shapes.begin(), shapes.begin() + i, shapes[i]) != shapes.begin() + i) continue;
        const NVAnnot::EType further = ShutterTypeOf(shapes[i]);
        if (further == NVAnnot::TYPE_UNKNOWN) continue;
        const ref_ptr<CVAnnot> made = CreateInstance(further, NVAnnot::ROI_SHUTTER);
        auto* furtherRegion = dynamic_cast<CAnnotROIBase*>(made.get());
        if (furtherRegion && furtherRegion->ReadShutterShapeFrom(iod, shapes[i]))
            region->AddFurtherShape(ref_ptr<CAnnotROIBase>(furtherRegion));
    }
    return shutter;
}

bool CFactory::CreateAnnotsFromLegacyImage(CDImage* image, int frame, RGR<CVAnnot>* annots) {
    CreateLegacyAnnots(image, frame, annots);
    return true;
}

} // namespace NAnnot
