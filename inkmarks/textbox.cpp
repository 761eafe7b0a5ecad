/*
 * Works out the two corners of a text's box from its position, extent, font orientation and
 * justification, and reads orientation and position back from such corners. The order of the
 * corners carries the orientation, so a box must not be normalised on the way. OnePixelBox maps a
 * unit box into the display's orientation, and the two reading functions exchange the axes back
 * before they compare or measure.
 */
#include "inkmarks/textbox.h"

#include <cmath>
#include <utility>

namespace NAnnot {

namespace {

double Offset(NVAnnot::EJustify justify, double length) {
    switch (justify) {
    case NVAnnot::JUSTIFY_CENTER: return length / 2;
    case NVAnnot::JUSTIFY_RIGHT: return length;
    default: return 0;
    }
}

void Exchange(NVTransform::CPointImg* p) { std::swap(p->x, p->y); }

} // namespace

CBoxCorners TextBoxCorners(int orientation, NVAnnot::EJustify justify, double x, double y, double w, double h) {
    const double e = Offset(justify, w);
    // The first corner is where the text starts; the second lies w along its direction and h
    // across it, with y growing downwards. A right-justified 40 by 12 text at (100, 50) turned by
    // 1800 has e = 40 and runs from (140, 50) to (100, 38).
    switch (orientation) {
    case 900: return {{x, y - e}, {x + h, y - e - w}};
    case 1800: return {{x + e, y}, {x + e - w, y - h}};
    case 2700: return {{x, y + e}, {x - h, y + e + w}};
    default: return {{x - e, y}, {x - e + w, y + h}};
    }
}

CBoxCorners OnePixelBox(int orientation, NVAnnot::EJustify justify, const CVOrient& display,
                        const NVTransform::CPointImg& p) {
    CBoxCorners box = TextBoxCorners(orientation, justify, 0, 0, 1, 1);
    // The swaps must precede the exchange of axes, since OrientationFromBox undoes the exchange
    // first. The position is added last so that neither step alters it.
    if (display.GetSwapY()) std::swap(box.first.y, box.second.y);
    if (display.GetSwapX()) std::swap(box.first.x, box.second.x);
    if (display.IsQuarterTurned()) {
        Exchange(&box.first);
        Exchange(&box.second);
    }
    box.first = {box.first.x + p.x, box.first.y + p.y};
    box.second = {box.second.x + p.x, box.second.y + p.y};
    return box;
}

int OrientationFromBox(const CBoxCorners& box, const CVOrient& display) {
    NVTransform::CPointImg tl = box.first, br = box.second;
    if (display.IsQuarterTurned()) {
        Exchange(&tl);
        Exchange(&br);
    }
    const bool swapX = display.GetSwapX(), swapY = display.GetSwapY();
    // The comparisons here and below are strict, so a box without extent reads as 0.
    const bool xReversed = (swapX ? tl.x : br.x) < (swapX ? br.x : tl.x);
    const double g = swapY ? tl.y : br.y, h = swapY ? br.y : tl.y;
    if (xReversed) return g > h ? 2700 : 1800;
    return g < h ? 900 : 0;
}

NVTransform::CPointImg PositionFromBox(const CBoxCorners& box, int orientation, NVAnnot::EJustify justify,
                                       const CVOrient& display) {
    NVTransform::CPointImg tl = box.first, br = box.second;
    const bool turned = display.IsQuarterTurned();
    if (turned) {
        Exchange(&tl);
        Exchange(&br);
    }
    // The justification's offset runs along the text: along x for upright
    // and upside-down texts, along y for those turned a quarter.
    const bool upright = orientation == 0 || orientation == 1800;
    const double d = Offset(justify, upright ? std::fabs(br.x - tl.x) : std::fabs(br.y - tl.y));
    NVTransform::CPointImg offset{0, 0};
    switch (orientation) {
    case 900: offset = {0, d}; break;
    case 1800: offset = {-d, 0}; break;
    case 2700: offset = {0, -d}; break;
    default: offset = {d, 0}; break;
    }
    // The offset was found on exchanged axes, while box.first still holds the stored ones.
    if (turned) Exchange(&offset);
    return {box.first.x + offset.x, box.first.y + offset.y};
}

} // namespace NAnnot
