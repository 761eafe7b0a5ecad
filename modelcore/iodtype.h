// NDDicomIOD::EType: the kind of a DICOM object of the object model, one bit
// per kind, so that savers can combine kinds into one mask.
#pragma once

namespace NDDicomIOD {

enum EType {
    typeImage = 0x10,
    typePresentationState = 0x20,
    typeStructuredReport = 0x40,
    typeKeyNote = 0x80,
    typeOther = 0x100, // any other object, and a view over a bare data set
};

} // namespace NDDicomIOD
