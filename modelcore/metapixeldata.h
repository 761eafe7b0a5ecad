// CDMetaPixelData: the description of an image's pixel data as its image
// pixel module holds it, read from and written to a DICOM object, with the
// repair of descriptions that do not add up.
#pragma once

#include "codec/codecmetadata.h"

class CDDataExchange;
class CDDicomIOD;

class CDMetaPixelData : public CCodecMetaData {
public:
    CDMetaPixelData() = default;
    explicit CDMetaPixelData(const CCodecMetaData& meta) : CCodecMetaData(meta) {}

    void AssignCodecMetaData(const CCodecMetaData& meta) { static_cast<CCodecMetaData&>(*this) = meta; }
    // Neither MONOCHROME1 nor MONOCHROME2.
    bool IsColor() const { return m_ePhotoInterp != PI_MONOCHROME1 && m_ePhotoInterp != PI_MONOCHROME2; }
    // Whether the description is valid afterwards; a failed exchange leaves
    // it invalid, one that does not add up is repaired where it can be.
    bool ReadFrom(const CDDicomIOD* object);
    // False, writing nothing, for an invalid description.
    bool WriteTo(CDDicomIOD* object) const;
    void SetPaletteColor();

    // The text form of the description, for messages.
    CString ToString() const;

private:
    void DoDataExchange(CDDataExchange* dx);
    void Repair();
};
