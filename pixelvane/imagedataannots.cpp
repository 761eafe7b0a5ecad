#include "pixelvane/annotviewport.h"
#include "pixelvane/imagedata.h"

RGQ<CVAnnotViewport>& CVImageData::GetViewportAnnots(EVAnnotLevel level) {
    // The corner texts of an image are made by the viewport-annotation
    // templates when first asked for.
    const EVAnnotLevel kept = level == ANNOT_LEVEL_BASIC ? ANNOT_LEVEL_BASIC : ANNOT_LEVEL_FULL;
    RGQ<CVAnnotViewport>& annots = kept == ANNOT_LEVEL_BASIC ? m_basicAnnots : m_fullAnnots;
    if (annots.IsEmpty() && m_image) CVAnnotViewport::CreateAnnots(&annots, m_image, kept);
    return annots;
}
