// CVArea: a rectangle in screen pixels kept as doubles, so that areas cut
// into equal parts do not gather rounding errors before they are drawn.
#pragma once

class CVArea {
public:
    constexpr CVArea() = default;
    constexpr CVArea(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}

    friend constexpr bool operator==(const CVArea&, const CVArea&) = default;

    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};
