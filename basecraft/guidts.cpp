/*
 * Defines the transfer syntax constants declared in the header. That include is needed for
 * linking: a const object at namespace scope is local to its file unless an extern declaration
 * comes first.
 */
#include "basecraft/guidts.h"

// Defined in one file, in table order, so that they are made in that order
// when the library loads.
namespace NDcm {

// This text is also the beginning of the other standard UIDs below, so a syntax must be matched as
// a whole and not by prefix.
const CGUID uidTSImplicitLittleEndian(L"1.2.840.10008.1.2");
const CGUID uidTSExplicitLittleEndian(L"1.2.840.10008.1.2.1");
const CGUID uidTSExplicitBigEndian(L"1.2.840.10008.1.2.2");
const CGUID uidTSDeflatedExplicitLittleEndian(L"1.2.840.10008.1.2.1.99");
const CGUID uidTSJPEG8BitDefault(L"1.2.840.10008.1.2.4.50");
const CGUID uidTSJPEG12BitDefault(L"1.2.840.10008.1.2.4.51");
const CGUID uidTSJPEGProcess3_5(L"1.2.840.10008.1.2.4.52");
const CGUID uidTSJPEGProcess6_8(L"1.2.840.10008.1.2.4.53");
const CGUID uidTSJPEGProcess7_9(L"1.2.840.10008.1.2.4.54");
const CGUID uidTSJPEGProcess10_12(L"1.2.840.10008.1.2.4.55");
const CGUID uidTSJPEGProcess11_13(L"1.2.840.10008.1.2.4.56");
const CGUID uidTSJPEGProcess14(L"1.2.840.10008.1.2.4.57");
const CGUID uidTSJPEGProcess15(L"1.2.840.10008.1.2.4.58");
const CGUID uidTSJPEGProcess16_18(L"1.2.840.10008.1.2.4.59");
const CGUID uidTSJPEGProcess17_19(L"1.2.840.10008.1.2.4.60");
const CGUID uidTSJPEGProcess20_22(L"1.2.840.10008.1.2.4.61");
const CGUID uidTSJPEGProcess21_23(L"1.2.840.10008.1.2.4.62");
const CGUID uidTSJPEGProcess24_26(L"1.2.840.10008.1.2.4.63");
const CGUID uidTSJPEGProcess25_27(L"1.2.840.10008.1.2.4.64");
const CGUID uidTSJPEGProcess28(L"1.2.840.10008.1.2.4.65");
const CGUID uidTSJPEGProcess29(L"1.2.840.10008.1.2.4.66");
// Also JPEG process 14, like .57 above, but limited to first-order prediction (selection value 1);
// the two UIDs are not interchangeable.
const CGUID uidTSJPEGLosslessDefault(L"1.2.840.10008.1.2.4.70");
const CGUID uidTSJPEG2000Lossless(L"1.2.840.10008.1.2.4.90");
// Unlike .90, this syntax may carry lossy or lossless data, so the UID alone does not show that
// pixels are exact.
const CGUID uidTSJPEG2000(L"1.2.840.10008.1.2.4.91");
const CGUID uidTSMPEG2MainProfileMainLevel(L"1.2.840.10008.1.2.4.100");
// Table order is not operator< order: with 19 characters this sorts before the 22-character JPEG
// entries above it.
const CGUID uidTSRLELossless(L"1.2.840.10008.1.2.5");
// The private entries start with the same root as the UIDs made in guidgen.cpp.
const CGUID uidTSOstrelWavelet(L"1.2.999.31.4107.4.1.1.1");
const CGUID uidTSOstrelWaveletProgressive(L"1.2.999.31.4107.4.1.1.2");
const CGUID uidTSOstrelWaveletDensivaLossless(L"1.2.999.31.4107.4.1.2.1");
const CGUID uidTSOstrelWaveletDensivaLossy(L"1.2.999.31.4107.4.1.2.2");
const CGUID uidTSOstrelJpeg8(L"1.2.999.31.4107.4.2.1.1");
const CGUID uidTSOstrelJpeg12(L"1.2.999.31.4107.4.2.1.2");
const CGUID uidTSOstrelImplicitBigEndian(L"1.2.999.31.4107.4.3.1");
const CGUID uidTSOstrelZlib(L"1.2.999.31.4107.4.4.1");
const CGUID uidTSOstrelClarivo(L"1.2.999.31.4107.4.5.27.1");
// The one private entry under a different root, so a test for the system's root does not find it.
const CGUID uidTSPressivo(L"2.16.840.1.999903.1.2.2");
const CGUID uidTSOstrelPressivo20(L"1.2.999.31.4107.4.5.20.20");
const CGUID uidTSOstrelPressivo21(L"1.2.999.31.4107.4.5.20.21");
const CGUID uidTSOstrelPressivo22(L"1.2.999.31.4107.4.5.20.22");
const CGUID uidTSOstrelPressivo23(L"1.2.999.31.4107.4.5.20.23");
const CGUID uidTSOstrelPressivo29(L"1.2.999.31.4107.4.5.20.29");

} // namespace NDcm
