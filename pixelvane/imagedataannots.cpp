#include "pixelvane/annotviewport.h"
#include "pixelvane/imagedata.h"

RGQ<CVAnnotViewport>& CVImageData::GetViewportAnnots(EVAnnotLevel level) {
    // The corner texts of an image are made by the viewport-annotation
    // templates when first asked for.
    return level == ANNOT_LEVEL_BASIC ? m_basicAnnots : m_fullAnnots;
}
