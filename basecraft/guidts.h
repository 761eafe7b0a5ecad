// The transfer syntaxes that the DICOM toolkit and the codecs know by name:
// the standard ones and the system's private ones.
#pragma once

#include "basecraft/guid.h"

namespace NDcm {

// These are declarations only; a new constant needs a line here and a definition in guidts.cpp.
// The objects are built at run time, so they cannot serve as case labels, and a global in another
// source file of the same library must not read them in its own initialiser, where they may not be
// constructed yet.
extern const CGUID uidTSImplicitLittleEndian;
extern const CGUID uidTSExplicitLittleEndian;
extern const CGUID uidTSExplicitBigEndian;
extern const CGUID uidTSDeflatedExplicitLittleEndian;
extern const CGUID uidTSJPEG8BitDefault;
extern const CGUID uidTSJPEG12BitDefault;
// The two numbers name a pair of JPEG processes, here 3 and 5, not a range from 3 to 5.
extern const CGUID uidTSJPEGProcess3_5;
extern const CGUID uidTSJPEGProcess6_8;
extern const CGUID uidTSJPEGProcess7_9;
extern const CGUID uidTSJPEGProcess10_12;
extern const CGUID uidTSJPEGProcess11_13;
extern const CGUID uidTSJPEGProcess14;
extern const CGUID uidTSJPEGProcess15;
extern const CGUID uidTSJPEGProcess16_18;
extern const CGUID uidTSJPEGProcess17_19;
extern const CGUID uidTSJPEGProcess20_22;
extern const CGUID uidTSJPEGProcess21_23;
extern const CGUID uidTSJPEGProcess24_26;
extern const CGUID uidTSJPEGProcess25_27;
extern const CGUID uidTSJPEGProcess28;
extern const CGUID uidTSJPEGProcess29;
extern const CGUID uidTSJPEGLosslessDefault;
extern const CGUID uidTSJPEG2000Lossless;
extern const CGUID uidTSJPEG2000;
extern const CGUID uidTSMPEG2MainProfileMainLevel;
extern const CGUID uidTSRLELossless;
extern const CGUID uidTSOstrelWavelet;
extern const CGUID uidTSOstrelWaveletProgressive;
extern const CGUID uidTSOstrelWaveletDensivaLossless;
extern const CGUID uidTSOstrelWaveletDensivaLossy;
extern const CGUID uidTSOstrelJpeg8;
extern const CGUID uidTSOstrelJpeg12;
// DICOM defines no standard syntax for implicit VR in big-endian order, so this one exists only
// under a private UID.
extern const CGUID uidTSOstrelImplicitBigEndian;
extern const CGUID uidTSOstrelZlib;
extern const CGUID uidTSOstrelClarivo;
extern const CGUID uidTSPressivo;
extern const CGUID uidTSOstrelPressivo20;
extern const CGUID uidTSOstrelPressivo21;
extern const CGUID uidTSOstrelPressivo22;
extern const CGUID uidTSOstrelPressivo23;
extern const CGUID uidTSOstrelPressivo29;

} // namespace NDcm
