// The areas of a layout: equal division of an area among the children of a
// node, and what the hit test and the miniature ask of one area. Areas are
// divided in doubles and rounded only when a CRect is made of them.
#pragma once

#include "pixelvane/area.h"
#include "platform/cstring.h"
#include "platform/geometry.h"

#include <vector>

class CDC;

namespace NVArea {

// Edges included.
bool Contains(const CVArea& area, const CPoint& point);
// Each edge rounded half up.
CRect GetRect(const CVArea& area);
// False, the area unchanged, when the border leaves nothing of it; then,
// with `error`, logs 10687 and gives the user's message.
bool SubtractBorder(CVArea* area, const CRect& border, CString* error);
// Fills `rect` when it lies wholly inside the area.
bool FillIfInside(const CVArea& area, CDC* dc, const CRect& rect, unsigned long colour);

// i/n of the way from a to b; exactly a at 0 and b at n.
double Interpolate(double a, double b, int i, int n);
// `count` equal parts side by side (splitHorizontal) or one above the other;
// neighbours share their edge exactly.
void SplitArea(std::vector<CVArea>* parts, const CVArea& area, bool splitHorizontal, int count);

} // namespace NVArea
