// Attributes that images read from a PACS stream often lack and that the
// viewing side expects: High Bit, the Pixel Representation of RGB images,
// Number of Frames of single-frame US, XA and NM images, and the laterality,
// view and view-modifier labels of mammography images, made from their
// SNOMED 3 view codes.
#pragma once

#include "platform/cstring.h"

class CDDicomIOD;
class CDImage;

namespace NPacs {

void CompleteImageAttributes(CDImage* image);
// Inserts (4109,1001) to (4109,1003); a missing mandatory view attribute is
// logged and no label written.
void MapMammographyView(CDDicomIOD* image);

CString MammoViewLaterality(const CString& laterality, const CString& view, const CString& modifier);
CString MammoViewName(const CString& laterality, const CString& view, const CString& modifier);
CString MammoViewModifier(const CString& modifier);

} // namespace NPacs
