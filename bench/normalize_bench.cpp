// Decoded frames normalised to the display's form: a 4096 x 4096 frame of
// 12 bits stored in 16 (high bit 11, noise in the unused bits) to masked
// 16-bit samples, and a 1920 x 1080 YBR_FULL_422 frame to RGB. Beside each,
// in the same run, DCMTK's DicomImage making its intermediate
// representation of the same frame from a data set in memory.
#include "codec/codec.h"
#include "codec/codecmetadata.h"
#include "modelcore/pixeldata.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

// One frame held twice: meta and data feed CDPixelData, dataset feeds DicomImage. Both sides
// measure the same pixels only while the two descriptions agree, so a change to one must be made
// to the other.
struct SFrame {
    CCodecMetaData meta;
    CFileStore data;
    DcmDataset dataset;
};

// A frame of random bytes with its description, and a data set that holds
// the same pixels.
SFrame* MakeFrame(EPhotoInterp photo, int columns, int rows) {
    // Allocated here and not deleted: the accessors below keep the pointer in a static, so the
    // frame lasts for the whole process.
    auto* frame = new SFrame;
    CCodecMetaData& meta = frame->meta;
    meta.m_ePhotoInterp = photo;
    meta.m_size = CSize(columns, rows);
    const bool grey = photo == PI_MONOCHROME2;
    meta.m_nSamplesPerPixel = grey ? 1 : 3;
    meta.m_nBitsAllocated = grey ? 16 : 8;
    meta.m_nBitsStored = grey ? 12 : 8;
    // The high bit is one less than the bits stored, so samples sit at the low end of the word. In
    // the grey frame a word of 0xF123 carries the sample 0x123, and its top four bits are noise to
    // be masked off.
    meta.m_nHighBit = grey ? 11 : 7;
    const UINT bytes = static_cast<UINT>(meta.GetByteSize());
    frame->data = CFileStore::CreateMemory(bytes);
    // The fixed seed gives the same bytes in every run, so timings from different runs compare.
    std::mt19937 random(35);
    for (UINT i = 0; i < bytes; ++i) frame->data.GetData()[i] = static_cast<BYTE>(random());

    DcmDataset& set = frame->dataset;
    set.putAndInsertString(DCM_PhotometricInterpretation, grey ? "MONOCHROME2" : "YBR_FULL_422");
    set.putAndInsertUint16(DCM_SamplesPerPixel, static_cast<Uint16>(meta.m_nSamplesPerPixel));
    set.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(rows));
    set.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(columns));
    set.putAndInsertUint16(DCM_BitsAllocated, static_cast<Uint16>(meta.m_nBitsAllocated));
    set.putAndInsertUint16(DCM_BitsStored, static_cast<Uint16>(meta.m_nBitsStored));
    set.putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(meta.m_nHighBit));
    set.putAndInsertUint16(DCM_PixelRepresentation, 0);
    // Planar configuration applies only to more than one sample per pixel; 0 means the samples are
    // interleaved.
    if (!grey) set.putAndInsertUint16(DCM_PlanarConfiguration, 0);
    // The 16-bit call counts words, not bytes: 4096 x 4096 x 2 = 33,554,432 bytes make 16,777,216
    // words.
    if (grey)
        set.putAndInsertUint16Array(DCM_PixelData, reinterpret_cast<const Uint16*>(frame->data.GetData()), bytes / 2);
    else
        set.putAndInsertUint8Array(DCM_PixelData, frame->data.GetData(), bytes);
    return frame;
}

// Made on the first call and reused after that. The call is an argument to the benchmark body, so
// making the frame falls outside the timed loop.
const SFrame& Grey() {
    static const SFrame* frame = MakeFrame(PI_MONOCHROME2, 4096, 4096);
    return *frame;
}

const SFrame& Ybr422() {
    static const SFrame* frame = MakeFrame(PI_YBR_FULL_422, 1920, 1080);
    return *frame;
}

void Lumivue(benchmark::State& state, const SFrame& frame) {
    for (auto _ : state) {
        // Built anew each iteration so that Normalize starts from the stored frame; the
        // construction is timed with it.
        CDPixelData pixels(frame.meta, frame.data, CPixelPadding(), CDPixelData::CreateIdentityCodec());
        if (!pixels.Normalize()) {
            state.SkipWithError("not normalised");
            return;
        }
        benchmark::DoNotOptimize(pixels.GetFileStore().GetData());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frame.data.GetLength());
}

void Dcmtk(benchmark::State& state, const SFrame& frame) {
    // DicomImage takes a non-const data set, hence the cast.
    auto& dataset = const_cast<DcmDataset&>(frame.dataset);
    for (auto _ : state) {
        // The constructor does the conversion being timed. Colour frames need the diregist.h
        // include, which registers DCMTK's colour support.
        DicomImage image(&dataset, EXS_LittleEndianExplicit);
        if (image.getStatus() != EIS_Normal) {
            state.SkipWithError(DicomImage::getString(image.getStatus()));
            return;
        }
        benchmark::DoNotOptimize(image.getInterData());
    }
    // Counts stored input bytes, as Lumivue does, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frame.data.GetLength());
}

void LumivueGrey12In16(benchmark::State& state) { Lumivue(state, Grey()); }
void DcmtkGrey12In16(benchmark::State& state) { Dcmtk(state, Grey()); }
void LumivueYbrFull422(benchmark::State& state) { Lumivue(state, Ybr422()); }
void DcmtkYbrFull422(benchmark::State& state) { Dcmtk(state, Ybr422()); }

BENCHMARK(LumivueGrey12In16)->Unit(benchmark::kMillisecond);
BENCHMARK(DcmtkGrey12In16)->Unit(benchmark::kMillisecond);
BENCHMARK(LumivueYbrFull422)->Unit(benchmark::kMillisecond);
BENCHMARK(DcmtkYbrFull422)->Unit(benchmark::kMillisecond);

} // namespace
