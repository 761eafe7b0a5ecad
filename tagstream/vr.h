// NDcm::EVR: a DICOM value representation as the 16-bit number of its two
// ASCII letters, the first letter in the low byte, as an explicit-VR
// little-endian stream carries it. 0 means no VR.
#pragma once

namespace NDcm {

enum EVR : unsigned short {
    EVR_NONE = 0,
    EVR_AE = 0x4541,
    EVR_AS = 0x5341,
    EVR_AT = 0x5441,
    EVR_CS = 0x5343,
    EVR_DA = 0x4144,
    EVR_DS = 0x5344,
    EVR_DT = 0x5444,
    EVR_FD = 0x4446,
    EVR_FL = 0x4C46,
    EVR_IS = 0x5349,
    EVR_LO = 0x4F4C,
    EVR_LT = 0x544C,
    EVR_OB = 0x424F,
    EVR_OF = 0x464F,
    EVR_OW = 0x574F,
    EVR_PN = 0x4E50,
    EVR_SH = 0x4853,
    EVR_SL = 0x4C53,
    EVR_SQ = 0x5153,
    EVR_SS = 0x5353,
    EVR_ST = 0x5453,
    EVR_TM = 0x4D54,
    EVR_UI = 0x4955,
    EVR_UL = 0x4C55,
    EVR_UN = 0x4E55,
    EVR_US = 0x5355,
    EVR_UT = 0x5455,
    // Added to the standard after the first 27 VRs.
    EVR_OD = 0x444F,
    EVR_OL = 0x4C4F,
    EVR_OV = 0x564F,
    EVR_SV = 0x5653,
    EVR_UC = 0x4355,
    EVR_UR = 0x5255,
    EVR_UV = 0x5655,
};

} // namespace NDcm
