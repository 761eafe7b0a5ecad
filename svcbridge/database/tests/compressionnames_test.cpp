// Compression names, kinds and transfer modes.
#include "svcbridge/database/compressionnames.h"

#include <gtest/gtest.h>

namespace {

using namespace NSLUtil;

// Kind and parameters are read independently: "WAVELET:60 1024" has no kind but still gives its
// parameters. The parameters run from the first colon to the second, so "JPEG:50:7" gives "50" and
// "JPEG::LL" gives none, though its kind is lossless. Case matters, as "jpeg" shows.
TEST(CompressionNames, NamesReadAsKindAndParameters) {
    struct SCase {
        const wchar_t* name;
        ECompressionType type;
        const wchar_t* parameters;
    } cases[] = {
        {L"JPEG:50", ctJpegLossy, L"50"},
        {L"JPEG", ctJpegLossy, L""},
        {L"JPEG::LL", ctJpegLossless, L""},
        // What JPEG lossless is written as reads back as lossy with "LL".
        {L"JPEG:LL", ctJpegLossy, L"LL"},
        {L"jpeg", ctUnspecified, L""},
        {L"JPEG2000LL:9 x", ctJpeg2000Lossless, L"9 x"},
        {L"JPEG2000", ctJpeg2000Lossy, L""},
        {L"JPEG2000:", ctJpeg2000Lossy, L""},
        {L"CLARIVO", ctTrevaneClarivo, L""},
        {L"WAVELET:60 1024", ctUnspecified, L"60 1024"},
        {L"JPEG:50:7", ctJpegLossy, L"50"},
        {L":JPEG", ctUnspecified, L"JPEG"},
        {L"", ctUnspecified, L""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        EXPECT_EQ(GetCompressionType(c.name), c.type);
        EXPECT_EQ(GetCompressionParameters(c.name), CString(c.parameters));
    }
}

// Of the kinds tried with parameters, only the lossy JPEG ones write them into the name; the
// lossless kinds and CLARIVO drop them. Kinds without a name give an empty string.
TEST(CompressionNames, KindsGiveTheirNames) {
    struct SCase {
        int type;
        const wchar_t* parameters;
        const wchar_t* name;
    } cases[] = {
        {ctJpegLossy, L"50", L"JPEG:50"},
        {ctOstrelJpegRetired, L"", L"JPEG"},
        {ctOstrelJpegRetired, L"70", L"JPEG:70"},
        {ctJpegLossless, L"", L"JPEG:LL"},
        {ctJpegLossless, L"50", L"JPEG:LL"},
        {ctTrevaneClarivo, L"50", L"CLARIVO"},
        {ctJpeg2000Lossless, L"x", L"JPEG2000LL"},
        {ctJpeg2000Lossy, L"", L"JPEG2000"},
        {ctUnspecified, L"50", L""},
        {ctZlib, L"", L""},
        {ctMpeg2, L"", L""},
        {99, L"", L""},
        {-1, L"", L""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.type);
        // The table holds plain integers so that 99 and -1, which no case names, can be passed
        // too.
        EXPECT_EQ(FromCompressionType(static_cast<ECompressionType>(c.type), c.parameters), CString(c.name));
    }
    // A named kind other than JPEG lossless reads back as itself.
    for (ECompressionType type : {ctJpegLossy, ctTrevaneClarivo, ctJpeg2000Lossless, ctJpeg2000Lossy})
        EXPECT_EQ(GetCompressionType(FromCompressionType(type, L"")), type);
}

// Higher bits are ignored: 0x1050 and 0x050 both give "JPEG:50". The quality is read from the
// hexadecimal digits, so 0x195 means 95. For -1 the low bits are 0xFFF, which has no name.
TEST(CompressionNames, TransferModesByTheirLowTwelveBits) {
    struct SCase {
        int mode;
        const wchar_t* name;
    } cases[] = {
        {0x010, L"JPEG:10"},
        {0x050, L"JPEG:50"},
        {0x090, L"JPEG:90"},
        {0x1050, L"JPEG:50"},
        {0x2090, L"JPEG:90"},
        {0x7FFFF080, L"JPEG:80"},
        {0x160, L"WAVELET:60 1024"},
        {0x195, L"WAVELET:95 1024"},
        {0x199, L"WAVELET:99 1024"},
        {0x3199, L"WAVELET:99 1024"},
        {0x100, L""},
        {0, L""},
        {0x1000, L""},
        {0x2000, L""},
        {0x0A0, L""},
        {0x055, L""},
        {0x150, L""},
        {0x1A0, L""},
        {0x260, L""},
        {-1, L""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(FromTransferMode(c.mode), CString(c.name));
    }
    // Every quality of the table, and nothing between them.
    int named = 0;
    // The loop runs through each value of the low twelve bits once, so a mode added to or removed
    // from the table changes the count below.
    for (int mode = 0; mode < 0x1000; ++mode)
        if (!FromTransferMode(mode).IsEmpty()) ++named;
    EXPECT_EQ(named, 15);
}

} // namespace
