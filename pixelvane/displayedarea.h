// CVDisplayedArea: the part of an image a presentation shows and how it is
// sized. Only its place in the loading order exists yet; its reading and
// writing come with the display settings.
#pragma once

class CVDisplayedArea {
public:
    CVDisplayedArea() = default;
};
