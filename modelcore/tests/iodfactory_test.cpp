// The object factory over pydicom's and DCMTK's files, and the compression
// kinds with their codecs.
#include "dcmtkstudy.h"
#include "filetest.h"
#include "modeltest.h"

#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "modelcore/compressorfactory.h"
#include "modelcore/loadiod.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

namespace {

using namespace NTest;

// Goes through a loader instead of a ready set, so the object can fetch its values later. The
// result is null when the file cannot be read, so callers test it before use.
std::unique_ptr<CDDicomIOD> FromFile(const std::string& path) {
    return CDDicomIOD::CreateInstance(std::make_unique<CDLoadIODFromFile>(CString::FromUtf8(path), nullptr));
}

TEST(ObjectFactory, FilesBecomeTheObjectOfTheirClass) {
    // Must outlive the loop below: the last two cases read files that belong to this study, picked
    // by their position in its list.
    CDcmtkStudy study;
    ASSERT_EQ(study.Error(), "");
    // The expected type depends on the SOP class in the file. Plans and waveforms have no type of
    // their own here and become typeOther.
    const struct {
        std::string path;
        NDDicomIOD::EType type;
    } cases[] = {
        {kPydicomFiles + "CT_small.dcm", NDDicomIOD::typeImage},
        {kPydicomFiles + "MR_small.dcm", NDDicomIOD::typeImage},
        {kPydicomFiles + "SC_rgb_dcmtk_+eb+cr.dcm", NDDicomIOD::typeImage},
        {kPydicomFiles + "test-SR.dcm", NDDicomIOD::typeStructuredReport},
        {kPydicomFiles + "reportsi.dcm", NDDicomIOD::typeStructuredReport},
        {kPydicomFiles + "rtplan.dcm", NDDicomIOD::typeOther},
        {kPydicomFiles + "waveform_ecg.dcm", NDDicomIOD::typeOther},
        {study.Files()[4], NDDicomIOD::typePresentationState},
        {study.Files()[3], NDDicomIOD::typeStructuredReport},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::unique_ptr<CDDicomIOD> object = FromFile(c.path);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetType(), c.type);
        // Only the two UIDs are in memory; everything else waits for the file.
        EXPECT_EQ(object->GetLoadState(), CDDicomIOD::loadNone);
        EXPECT_EQ(object->GetDataStatus(), NDcm::dataUnchanged);
        EXPECT_EQ(object->GetSet()->GetSize(), 2);
        // Modality is not among the two values in memory, so asking for it makes the object read
        // its file. The checks around this line show the load state before and after, and dcmdump
        // supplies the expected text independently.
        EXPECT_EQ(object->GetString(NDcm::tagModality).ToUtf8(), DumpValue(c.path, "0008,0060"));
        EXPECT_NE(object->GetLoadState(), CDDicomIOD::loadNone);
        // Values brought in by loading do not count as a change, so merely reading an object gives
        // no reason to save it.
        EXPECT_EQ(object->GetDataStatus(), NDcm::dataUnchanged);
    }
}

TEST(ObjectFactory, ClassChosenBySetAndTransferSyntaxKeptByImagesOnly) {
    const struct {
        const wchar_t* sopClass;
        NDDicomIOD::EType type;
    } cases[] = {
        {L"1.2.840.10008.5.1.4.1.1.2", NDDicomIOD::typeImage},
        {L"1.2.840.10008.5.1.4.1.1.11.1", NDDicomIOD::typePresentationState},
        {L"1.2.840.10008.5.1.4.1.1.88.11", NDDicomIOD::typeStructuredReport},
        {L"1.2.840.10008.5.1.4.1.1.88.59", NDDicomIOD::typeKeyNote},
        {L"1.2.840.10008.5.1.4.1.1.481.5", NDDicomIOD::typeOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.sopClass).ToUtf8());
        // No file is involved: the class is chosen from the SOP Class UID in the set. The same
        // JPEG syntax is passed for every case, though only the image is asked for it afterwards.
        auto object = CDDicomIOD::CreateInstance(
            MakeSet({{NDcm::tagSOPClassUID, c.sopClass}, {NDcm::tagSOPInstanceUID, L"2.25.7"}}),
            NDcm::uidTSJPEG8BitDefault);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetType(), c.type);
        // An object made from a set counts as newly created, unlike one read from a file, which
        // starts as unchanged.
        EXPECT_EQ(object->GetDataStatus(), NDcm::dataCreated);
        if (auto* image = dynamic_cast<CDImage*>(object.get())) {
            EXPECT_EQ(image->GetTransferSyntax(), NDcm::uidTSJPEG8BitDefault);
        }
    }
}

TEST(ObjectFactory, OtherObjectsFromAPathReadOnDemand) {
    // Constructed directly, without the factory. The type is known at once, while modality and
    // patient name are read from the file when asked for.
    CDOtherIOD plan{CString::FromUtf8(kPydicomFiles + "rtplan.dcm")};
    EXPECT_EQ(plan.GetType(), NDDicomIOD::typeOther);
    EXPECT_EQ(plan.GetLoadState(), CDDicomIOD::loadNone);
    EXPECT_EQ(plan.GetModality(), L"RTPLAN");
    // Without a study every value is the object's own.
    bool found = true;
    // The flag starts as true, so the check below proves that the call itself sets it to false and
    // does not just leave it alone.
    EXPECT_EQ(plan.FindParentOverride(NDcm::tagPatientName, &found), nullptr);
    EXPECT_FALSE(found);
    EXPECT_EQ(plan.GetString(NDcm::tagPatientName).ToUtf8(), DumpValue(kPydicomFiles + "rtplan.dcm", "0010,0010"));
}

TEST(ObjectFactory, RefusesSetsWithoutKnownClass) {
    CTempDir dir;
    // Has to exist before the calls whose messages it is to catch. Its file lies in the temporary
    // directory, which is declared first and therefore outlives it.
    CLogCapture log(dir / "log.txt");
    // Two different refusals: a set without a class UID logs message 10219, one with a UID that
    // has no record type logs 10220. Both return null instead of throwing.
    EXPECT_EQ(CDDicomIOD::CreateInstance(MakeSet({{NDcm::tagSOPInstanceUID, L"2.25.7"}}), CGUID()), nullptr);
    EXPECT_EQ(log.Logged(10219).size(), 1u);
    EXPECT_EQ(CDDicomIOD::CreateInstance(MakeSet({{NDcm::tagSOPClassUID, L"2.25.999"}}), CGUID()), nullptr);
    ASSERT_EQ(log.Logged(10220).size(), 1u);
    EXPECT_EQ(log.Logged(10220)[0], "2.25.999: no record type for class UID in dicomdir.xml: persistence impossible");
    // A loader whose file cannot be read gives no object either.
    EXPECT_EQ(FromFile(dir / "missing.dcm"), nullptr);
}

TEST(CompressionTypes, TextsRoundTripExactly) {
    // The numbers are written out instead of the enumerators, so renumbering the enumeration fails
    // here. The values 18 and -1 lie outside the known kinds and must give an empty text.
    const std::pair<int, const char*> texts[] = {{0, "Unspecified"},
                                                 {1, "Ostrel None Retired"},
                                                 {2, "Ostrel JPEG Retired"},
                                                 {3, "None"},
                                                 {4, "ZLIB"},
                                                 {5, "WaveletDensivaLossy Retired"},
                                                 {6, "JPEG Lossy"},
                                                 {7, "Wavelet Classic Retired"},
                                                 {8, "JPEG Lossless"},
                                                 {9, "Wavelet Retired"},
                                                 {10, "Run length encoding"},
                                                 {11, "WaveletDensivaLossless Retired"},
                                                 {12, "Trevane Clarivo"},
                                                 {13, "Pressivo"},
                                                 {14, "ClarivoI"},
                                                 {15, "JPEG 2000 Lossless"},
                                                 {16, "JPEG 2000 Lossy"},
                                                 {17, "MPEG2"},
                                                 {18, ""},
                                                 {-1, ""}};
    for (const auto& [value, text] : texts) {
        const auto type = static_cast<ECompressionType>(value);
        EXPECT_EQ(NDCompressorFactory::GetDescription(type).ToUtf8(), text) << value;
        // An empty text is shared by several values, so it cannot be turned back into one kind and
        // is left out of the return trip.
        if (*text) {
            EXPECT_EQ(NDCompressorFactory::GetCompressionType(CString::FromUtf8(text)), type);
        }
    }
    // The match is exact in case and blanks. A text that does not match gives ctUnspecified, the
    // same answer as the text "Unspecified", so callers cannot tell the two apart by the result.
    EXPECT_EQ(NDCompressorFactory::GetCompressionType(L"jpeg lossy"), ctUnspecified);
    EXPECT_EQ(NDCompressorFactory::GetCompressionType(L"Pressivo "), ctUnspecified);
}

// The high bit follows from the stored bits: 12 stored bits put it at bit 11, so the sample fills
// the low end of its 16 allocated bits.
CCodecMetaData Grey(int allocated, int stored, bool isSigned = false) {
    CCodecMetaData meta;
    meta.m_nBitsAllocated = allocated;
    meta.m_nBitsStored = stored;
    meta.m_nHighBit = stored - 1;
    meta.m_bSigned = isSigned;
    meta.m_size = CSize(64, 64);
    meta.m_nSamplesPerPixel = 1;
    return meta;
}

TEST(CompressionTypes, CodecsByKindAndDescription) {
    CCodecMetaData rgb = Grey(8, 8);
    rgb.m_ePhotoInterp = PI_RGB;
    rgb.m_nSamplesPerPixel = 3;
    // The JPEG lossy cases show how the pixel format picks the syntax: 8 bits give the 8-bit
    // default for grey and RGB, 12 unsigned bits the 12-bit default, and 16 stored bits or signed
    // samples fall through to uidTSOstrelJpeg12.
    const struct {
        ECompressionType type;
        CCodecMetaData meta;
        const CGUID* syntax; // null: no codec
    } cases[] = {
        {ctNone, Grey(8, 8), nullptr},
        {ctTrevaneClarivo, Grey(16, 12), nullptr},
        {ctPressivo, Grey(16, 12), nullptr},
        {ctJpegLossy, Grey(8, 8), &NDcm::uidTSJPEG8BitDefault},
        {ctJpegLossy, rgb, &NDcm::uidTSJPEG8BitDefault},
        {ctJpegLossy, Grey(16, 12), &NDcm::uidTSJPEG12BitDefault},
        // Signed and 16 bits stored the standard syntaxes refuse.
        {ctJpegLossy, Grey(16, 16), &NDcm::uidTSOstrelJpeg12},
        {ctJpegLossy, Grey(16, 12, true), &NDcm::uidTSOstrelJpeg12},
        // No codec module serves these syntaxes here.
        {ctJpegLossless, Grey(8, 8), nullptr},
        {ctRunLengthEncoding, Grey(8, 8), nullptr},
        {ctJpeg2000Lossless, Grey(16, 12), nullptr},
        {ctJpeg2000Lossy, Grey(8, 8), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(NDCompressorFactory::GetDescription(c.type).ToUtf8());
        // Each kind is tried with both values of the flag. A kind without a codec must give null
        // for both, so the flag cannot conjure one up.
        for (bool pixelData : {true, false}) {
            std::unique_ptr<CCodec> codec = NDCompressorFactory::CreateCodec(c.type, c.meta, pixelData);
            if (!c.syntax) {
                EXPECT_EQ(codec, nullptr);
                continue;
            }
            ASSERT_NE(codec, nullptr);
            // Asked whether it takes an image at all, a JPEG codec answers
            // that it can decode one: the first entry of the kind wins.
            const CGUID& expected = pixelData ? *c.syntax : NDcm::uidTSJPEG8BitDefault;
            // Compared as text so that a failure prints readable UIDs.
            EXPECT_EQ(codec->GetTransferSyntax().ToString().ToUtf8(), expected.ToString().ToUtf8()) << pixelData;
        }
    }
    // Both codecs are alive at the same time, so different addresses prove that each call makes an
    // object of its own and not a shared one.
    auto first = NDCompressorFactory::CreateCodec(ctJpegLossy, Grey(8, 8), true);
    auto second = NDCompressorFactory::CreateCodec(ctJpegLossy, Grey(8, 8), true);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
}

} // namespace
