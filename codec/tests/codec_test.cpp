// The codec interface: descriptions and exceptions, decoding and encoding
// through DecodeX and EncodeX, codec types, the factory of this process
// (whose folder holds the codec library alone) and the built-in codecs.
#include "codec/codec.h"

#include "basecraft/guidts.h"
#include "codec/codecexception.h"
#include "codec/codecfactory.h"
#include "codec/codecnil.h"
#include "codec/codecstate.h"
#include "codec/codectype.h"
#include "codec_test_util.h"
#include "platform/exception.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Narrow text compares with plain literals and prints readably when a test fails. Wide stream
// results convert to CString on the way in.
std::string U(const CString& text) { return text.ToUtf8(); }

using NCodecTest::Bytes;
using NCodecTest::Store;

// Bytes in rows of 8-bit monochrome samples.
CCodecMetaData Mono8(int width, int height = 1) {
    // One byte per pixel, so Mono8(4) describes exactly the four bytes of "abcd".
    return NCodecTest::Describe(PI_MONOCHROME2, 1, 8, 8, 7, width, height);
}

// A codec of the tests that writes into the destination DecodeX prepared
// (each byte plus one), or misbehaves as told.
class CTestCodec : public CCodec {
public:
    // YbrToRgb changes only the decoded description; its bytes are still raised by one, as for
    // Add.
    enum EBehaviour { Add, Shorten, ThrowFileException, YbrToRgb };
    CTestCodec(const CCodecInfo& info, EBehaviour behaviour) : CCodec(info), m_behaviour(behaviour) {}

    std::unique_ptr<CCodec> Clone() const override { return std::make_unique<CTestCodec>(*this); }
    bool CanEncodePixelData(const CCodecMetaData&) const override { return true; }
    bool CanEncodeImage(const CCodecMetaData&) const override { return true; }
    CCodecMetaData GetDecodedMetaData(const CCodecMetaData& encoded) const override {
        CCodecMetaData decoded = encoded;
        // The sample count stays 3, so the decoded size does not change with the interpretation.
        if (m_behaviour == YbrToRgb && decoded.m_ePhotoInterp == PI_YBR_FULL) decoded.m_ePhotoInterp = PI_RGB;
        return decoded;
    }

    // Mutable because DecodeImpl is const. It stays null as long as no decoding gets as far as
    // writing, which DecodingFailures relies on.
    mutable const BYTE* m_destination = nullptr; // where the last decoding wrote

protected:
    CFileStore EncodeImpl(const CFileStore&, const CCodecMetaData&, CPixelPadding, CString) const override {
        // Thrown as a pointer to a new object, the way MFC does it, so that the wrapping in
        // EncodeX is put to the test.
        if (m_behaviour == ThrowFileException) throw new CFileException(CFileException::diskFull);
        return CFileStore();
    }
    void DecodeImpl(CFileStore* plain, const CFileStore& encoded, const CCodecMetaData&, CCodecState*) const override {
        if (m_behaviour == ThrowFileException) throw new CFileException(CFileException::endOfFile);
        // Swaps the prepared store for one a byte shorter, which gives the size check in DecodeX
        // something to refuse.
        if (m_behaviour == Shorten) {
            *plain = CFileStore::CreateMemory(plain->GetLength() - 1);
            return;
        }
        m_destination = plain->GetData();
        // Bounded by both lengths, since the tests also pass more encoded bytes than the
        // destination holds.
        for (DWORD i = 0; i < plain->GetLength() && i < encoded.GetLength(); ++i)
            plain->GetData()[i] = static_cast<BYTE>(encoded.GetData()[i] + 1);
    }

private:
    EBehaviour m_behaviour;
};

// Codecs refer to this object instead of copying it, as the address comparison in
// PrototypesInOrder shows, so it must outlive them. The first false makes it lossy.
const CCodecInfo g_testInfo(L"JPEG8", L"1.2", false, CGUID(L"1.2.999.31.4107.99.17.10"),
                            CCodecInfo::CAPABILITY_STANDARD, false);

class CodecLog : public testing::Test {
protected:
    NTest::CTempDir m_dir;
    // Must be declared after m_dir: its path is built from the directory, and members are
    // destroyed in reverse order, so the capture ends first.
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST(Codec, DescriptionsAndTheirTexts) {
    EXPECT_EQ(U(g_testInfo.ToString()), "JPEG8 v1.2 (lossy)");
    const CTestCodec codec(g_testInfo, CTestCodec::Add);
    std::wostringstream os;
    os << codec;
    EXPECT_EQ(U(os.str()), "JPEG8 v1.2 (lossy)");
    EXPECT_TRUE(codec.IsLossy());
    EXPECT_FALSE(codec.IsLossless());
    EXPECT_FALSE(codec.IsIdentity());
    // Pins the number behind CAPABILITY_STANDARD.
    EXPECT_EQ(codec.GetInfo().GetCapability(), 2);
    EXPECT_TRUE(codec.GetTransferSyntax() == CGUID(L"1.2.999.31.4107.99.17.10"));
    // What the base answers for codecs that have nothing to add.
    EXPECT_EQ(codec.GetQualityString(L"75"), L"");
    EXPECT_EQ(codec.GetEstimatedCompressionRatio(Mono8(4), L"75"), 1.0);
    EXPECT_TRUE(codec.GetEncodedMetaData(Mono8(4)) == Mono8(4));
}

TEST(Codec, ExceptionTexts) {
    const CTestCodec codec(g_testInfo, CTestCodec::Add);
    const CCodecArgumentException argument(&codec, L"abc", L"R");
    EXPECT_EQ(U(argument.ToString()), "class CCodecArgumentException: JPEG8 v1.2 (lossy): \"abc\": R");
    std::unique_ptr<CGException> copy(argument.CreateCopy());
    // The text starts with the class name, so equality shows that the copy made through the base
    // pointer kept its derived type.
    EXPECT_EQ(copy->ToString(), argument.ToString());
    // An exception may be made without a codec; the text then says so in place of the description.
    EXPECT_EQ(U(CCodecException(nullptr, L"lost").ToString()), "class CCodecException: NULL Codec: lost");
    try {
        // The default codec is the identity codec, which refuses any parameter text.
        CCodec::CreateDefault()->EncodeX(Store("x"), Mono8(1), CPixelPadding(), L"x");
        ADD_FAILURE() << "parameters accepted";
    } catch (const CCodecArgumentException& e) {
        EXPECT_EQ(U(e.ToString()),
                  "class CCodecArgumentException: Identity v1.0 (lossless): \"x\": no arguments expected");
    }
}

TEST(Codec, DecodingPreparesTheDestination) {
    const CTestCodec codec(g_testInfo, CTestCodec::Add);
    const CFileStore encoded = Store("abcd");

    // An empty destination gets a store of the decoded size.
    CFileStore plain;
    // The steps of this test build on one another: the store made here is the one the next call
    // must reuse.
    codec.DecodeX(&plain, encoded, Mono8(4), nullptr);
    EXPECT_EQ(Bytes(plain), "bcde");

    // A destination of the right size that nobody else holds is reused.
    const BYTE* reused = plain.GetData();
    codec.DecodeX(&plain, Store("ABCD"), Mono8(4), nullptr);
    EXPECT_EQ(plain.GetData(), reused);
    EXPECT_EQ(Bytes(plain), "BCDE");

    // One that somebody else holds too is left as it is.
    const CFileStore other = plain;
    // The copy above shares the bytes of plain, so writing in place would change other as well.
    // DecodeX has to give plain a new store.
    codec.DecodeX(&plain, encoded, Mono8(4), nullptr);
    EXPECT_NE(plain.GetData(), other.GetData());
    EXPECT_EQ(Bytes(other), "BCDE");
    EXPECT_EQ(Bytes(plain), "bcde");

    // So is one of another size.
    CFileStore small = Store("xy");
    codec.DecodeX(&small, encoded, Mono8(4), nullptr);
    EXPECT_EQ(Bytes(small), "bcde");

    // The size is that of the decoded description.
    CCodecMetaData ybr = Mono8(1);
    ybr.m_ePhotoInterp = PI_YBR_FULL;
    ybr.m_nSamplesPerPixel = 3;
    const CTestCodec rgb(g_testInfo, CTestCodec::YbrToRgb);
    CFileStore pixels;
    // One pixel of three samples makes a store of 3 bytes, so the fourth encoded byte is ignored
    // and "bcd" results.
    rgb.DecodeX(&pixels, encoded, ybr, nullptr);
    EXPECT_EQ(Bytes(pixels), "bcd");
}

TEST(Codec, DecodingFailures) {
    CFileStore plain;
    try {
        // Four bytes are described but the codec leaves three.
        CTestCodec(g_testInfo, CTestCodec::Shorten).DecodeX(&plain, Store("abcd"), Mono8(4), nullptr);
        ADD_FAILURE() << "short data accepted";
    } catch (const CCodecException& e) {
        EXPECT_EQ(U(e.ToString()),
                  "class CCodecException: JPEG8 v1.2 (lossy): Decompression error: pixeldata too small.");
    }

    // A framework exception from inside a codec comes out wrapped.
    const CTestCodec throwing(g_testInfo, CTestCodec::ThrowFileException);
    // The codec throws a pointer to a CFileException, yet callers see a CGExceptionWrapMFC, for
    // decoding and encoding alike.
    EXPECT_THROW(throwing.DecodeX(&plain, Store("abcd"), Mono8(4), nullptr), CGExceptionWrapMFC);
    EXPECT_THROW(throwing.EncodeX(Store("abcd"), Mono8(4), CPixelPadding(), L""), CGExceptionWrapMFC);

    // A description no store can hold is refused before anything is allocated.
    const CTestCodec codec(g_testInfo, CTestCodec::Add);
    // 65535 x 65535 is 4294836225 and still fits 32 bits; the four samples per pixel set below
    // raise it to 17179344900, which does not.
    CCodecMetaData huge = Mono8(65535, 65535);
    huge.m_ePhotoInterp = PI_ARGB;
    huge.m_nSamplesPerPixel = 4;
    EXPECT_THROW(codec.DecodeX(&plain, Store("abcd"), huge, nullptr), CCodecException);
    // Null proves that the refusal came before DecodeImpl wrote anything.
    EXPECT_EQ(codec.m_destination, nullptr);
    // A negative width is refused in the same way as a size that is too large.
    EXPECT_THROW(codec.DecodeX(&plain, Store("abcd"), Mono8(-4), nullptr), CCodecException);
}

TEST(Codec, IdentityCodecsShareTheBytes) {
    for (const CGUID& syntax :
         {NDcm::uidTSExplicitLittleEndian, NDcm::uidTSImplicitLittleEndian, NDcm::uidTSExplicitBigEndian}) {
        const std::unique_ptr<CCodec> codec = CCodec::CreateInstanceX(syntax);
        EXPECT_TRUE(codec->IsIdentity());
        EXPECT_TRUE(codec->IsLossless());
        EXPECT_TRUE(codec->GetTransferSyntax() == syntax);
        EXPECT_EQ(U(codec->GetInfo().ToString()), "Identity v1.0 (lossless)");
        EXPECT_TRUE(codec->CanEncodeImage(Mono8(1)));
        EXPECT_TRUE(codec->CanEncodePixelData(Mono8(1)));
        EXPECT_FALSE(CCodec::IsLossyX(syntax));

        const CFileStore plain = Store("abcd");
        // The padding is given on purpose: the identity codec must hand the bytes on unchanged all
        // the same.
        const CFileStore encoded = codec->EncodeX(plain, Mono8(4), CPixelPadding{true, 7}, L"");
        // An assertion that ends the test, because the write below makes sense only if both stores
        // share one buffer.
        ASSERT_EQ(encoded.GetData(), plain.GetData());
        plain.GetData()[0] = 'A';
        EXPECT_EQ(Bytes(encoded), "Abcd");

        // Big endian words are not swapped: the pixel data's reader did that.
        CFileStore decoded = Store("old!");
        // The old destination already has the right size of 4 bytes, yet it is not filled:
        // decoding makes it share the encoded bytes.
        codec->DecodeX(&decoded, encoded, Mono8(2, 2), nullptr);
        EXPECT_EQ(decoded.GetData(), plain.GetData());
        // Longer data (a pad byte) is accepted, shorter refused.
        codec->DecodeX(&decoded, encoded, Mono8(3), nullptr);
        // Three bytes are described and four are kept: the surplus is not cut off.
        EXPECT_EQ(decoded.GetLength(), 4u);
        try {
            codec->DecodeX(&decoded, encoded, Mono8(5), nullptr);
            ADD_FAILURE() << "short data accepted";
        } catch (const CCodecException& e) {
            EXPECT_EQ(U(e.ToString()),
                      "class CCodecException: Identity v1.0 (lossless): Decompression error: pixeldata too small.");
        }
    }
    EXPECT_TRUE(CCodec::CreateDefault()->GetTransferSyntax() == NDcm::uidTSExplicitLittleEndian);
}

TEST_F(CodecLog, ASyntaxWithoutCodecFailsClearly) {
    // JPEG 2000: no codec module serves it.
    const CGUID jpeg = NDcm::uidTSJPEG2000;
    const std::unique_ptr<CCodec> codec = CCodec::CreateInstanceX(jpeg);
    EXPECT_EQ(m_log.Logged(13522),
              std::vector<std::string>{"1.2.840.10008.1.2.4.91: codec for transfer syntax not found"});
    // A missing codec yields a CCodecNil rather than null, so callers can use the result without a
    // test and fail only on decoding or encoding.
    ASSERT_NE(dynamic_cast<CCodecNil*>(codec.get()), nullptr);
    EXPECT_EQ(U(codec->GetInfo().ToString()), "invalid codec v0.0 (lossy)");
    EXPECT_FALSE(codec->GetTransferSyntax().IsValid());
    EXPECT_FALSE(codec->IsIdentity());
    EXPECT_FALSE(codec->CanEncodeImage(Mono8(1)));
    EXPECT_FALSE(codec->CanEncodePixelData(Mono8(1)));
    EXPECT_TRUE(CCodec::IsLossyX(jpeg));

    // Neither decoding nor encoding yields bytes that nobody coded.
    const std::string refusal = "class CCodecException: invalid codec v0.0 (lossy): no codec for transfer syntax "
                                "1.2.840.10008.1.2.4.91";
    CFileStore plain = Store("keep");
    try {
        // Decoding through a clone shows that the clone carries the requested syntax along, since
        // the text must match.
        codec->Clone()->DecodeX(&plain, Store("abcd"), Mono8(4), nullptr);
        ADD_FAILURE() << "decoded without a codec";
    } catch (const CCodecException& e) {
        EXPECT_EQ(U(e.ToString()), refusal);
    }
    // A failed decoding must leave the caller's destination as it was.
    EXPECT_EQ(Bytes(plain), "keep");
    try {
        codec->EncodeX(Store("abcd"), Mono8(4), CPixelPadding(), L"");
        ADD_FAILURE() << "encoded without a codec";
    } catch (const CCodecException& e) {
        EXPECT_EQ(U(e.ToString()), refusal);
    }
}

TEST(CodecType, PrototypesInOrder) {
    // Serves the same syntax as g_testInfo, so only the order of the prototypes can decide between
    // them.
    const CCodecInfo second(L"Second", L"1.0", true, CGUID(L"1.2.999.31.4107.99.17.10"),
                            CCodecInfo::CAPABILITY_STANDARD, false);
    std::unique_ptr<CCodec> prototypes[] = {std::make_unique<CTestCodec>(g_testInfo, CTestCodec::Add),
                                            std::make_unique<CTestCodec>(second, CTestCodec::Add), nullptr};
    const CCodecType type(L"Tests", prototypes);
    // The type has taken the codecs over, which leaves the array entries empty.
    EXPECT_EQ(prototypes[0], nullptr);
    EXPECT_EQ(prototypes[1], nullptr);
    EXPECT_EQ(type.GetName(), L"Tests");
    // The first prototype of a syntax wins; the codec is a new clone.
    const std::unique_ptr<CCodec> codec = type.CreateInstance(CGUID(L"1.2.999.31.4107.99.17.10"));
    ASSERT_NE(codec, nullptr);
    // Compares addresses, which tells exactly which of the two prototypes was cloned.
    EXPECT_EQ(&codec->GetInfo(), &g_testInfo);
    EXPECT_EQ(type.CreateInstance(NDcm::uidTSExplicitLittleEndian), nullptr);

    const CCodecType single(L"Single", std::make_unique<CTestCodec>(second, CTestCodec::Add));
    // The clone is gone at the end of this statement, but the address stays good because it is
    // that of second.
    EXPECT_EQ(&single.CreateInstance(CGUID(L"1.2.999.31.4107.99.17.10"))->GetInfo(), &second);
}

TEST(CodecFactory, TypesAddedFollowTheScannedOnes) {
    // All of these are static because the factory is shared by the whole process and the added
    // type stays registered after this test.
    static const CCodecInfo added(L"Added", L"1.0", true, CGUID(L"1.2.999.31.4107.99.17.11"),
                                  CCodecInfo::CAPABILITY_STANDARD, false);
    // Claims a syntax that the identity codec already serves, to show at the end that an added
    // type does not displace it.
    static const CCodecInfo shadow(L"Shadow", L"1.0", true, NDcm::uidTSExplicitLittleEndian,
                                   CCodecInfo::CAPABILITY_STANDARD, false);
    static std::unique_ptr<CCodec> prototypes[] = {std::make_unique<CTestCodec>(added, CTestCodec::Add),
                                                   std::make_unique<CTestCodec>(shadow, CTestCodec::Add), nullptr};
    static const CCodecType type(L"Added", prototypes);
    CCodecFactory::Instance()->Add(type);
    EXPECT_EQ(U(CCodec::CreateInstance(CGUID(L"1.2.999.31.4107.99.17.11"))->GetInfo().ToString()),
              "Added v1.0 (lossless)");
    EXPECT_TRUE(CCodec::CreateInstance(NDcm::uidTSExplicitLittleEndian)->IsIdentity());
}

TEST(CodecState, BaseStateDecodesAtFullResolution) {
    // This behaviour changes the interpretation, which makes it visible below that the state asks
    // the codec for the decoded description.
    const CTestCodec codec(g_testInfo, CTestCodec::YbrToRgb);
    const ref_ptr<CCodecState> state = codec.CreateState(Mono8(4), Store("abcd"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->GetLevel(), 0);
    CSize size(64, 32);
    EXPECT_EQ(state->GetSuggestedLevel(0.25, &size), 0);
    EXPECT_TRUE(size == CSize(64, 32));
    // Null is allowed here only because the base writes nothing.
    EXPECT_TRUE(state->RefreshToLevel(nullptr));
    EXPECT_TRUE(state->AppendData(Store("ef")));
    const CBufferFragment fragment = state->TranslateROIToFragment(1, CRect(0, 0, 8, 8));
    EXPECT_EQ(fragment.m_length, 0u);
    EXPECT_EQ(fragment.m_offset, 0u);
    CCodecMetaData ybr = Mono8(1);
    ybr.m_ePhotoInterp = PI_YBR_FULL;
    EXPECT_EQ(state->GetDecodedMetaData(&codec, ybr).m_ePhotoInterp, PI_RGB);
    state->SetLevel(2);
    EXPECT_EQ(state->GetLevel(), 2);

    CFileStore plain;
    // The state is still at level 2, but this codec ignores it and decodes all four bytes.
    codec.DecodeX(&plain, Store("abcd"), Mono8(4), state.get());
    EXPECT_EQ(Bytes(plain), "bcde");
}

} // namespace
