// Test support for the region and polyline tests: the vertices as text, a
// graphic item of given points and an empty presentation state to hold
// shutter attributes.
#pragma once

#include "inkmarks/annotimpl.h"
#include "inkmarks/annottags.h"
#include "modelcore/presentationstate.h"
#include "tagstream/set.h"

#include <cstdio>
#include <memory>
#include <string>

namespace NTest {

// The image positions of the vertices, "x,y x,y ...".
inline std::string Vertices(const CAnnotImpl& a) {
    std::string out;
    for (int i = 0; i < a.GetVertexCount(); ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%s%g,%g", i ? " " : "", a.GetImagePosition(i).x, a.GetImagePosition(i).y);
        out += text;
    }
    return out;
}

// A POLYLINE graphic item of the points, x and y alternating, in PIXEL units.
inline std::unique_ptr<NDcm::CSet> PolylineItem(const RG<double>& data) {
    auto item = std::make_unique<NDcm::CSet>();
    item->InsertValue(NAnnot::tagGraphicAnnotationUnits, L"PIXEL");
    item->InsertValue(NAnnot::tagGraphicDimensions, 2);
    item->InsertValue(NAnnot::tagNumberOfGraphicPoints, data.GetSize() / 2);
    item->InsertValue(NAnnot::tagGraphicData, data);
    item->InsertValue(NAnnot::tagGraphicType, CString(L"POLYLINE"));
    return item;
}

// A grey-scale softcopy presentation state with nothing but its identity.
inline std::unique_ptr<CDPresentationState> EmptyState(const wchar_t* instance) {
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NDcm::CTag(0x0008, 0x0016), CGUID(L"1.2.840.10008.5.1.4.1.1.11.1"));
    set->InsertValue(NDcm::CTag(0x0008, 0x0018), CGUID(CString(instance)));
    return std::make_unique<CDPresentationState>(std::move(set));
}

} // namespace NTest
