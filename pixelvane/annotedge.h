// NVAnnotViewport::EEdge: the places around an image where viewport texts
// stand; the orientation letters use the four edges.
#pragma once

namespace NVAnnotViewport {
enum EEdge : int { EDGE_LEFT = 1, EDGE_RIGHT = 2, EDGE_TOP = 3, EDGE_BOTTOM = 6 };
} // namespace NVAnnotViewport
