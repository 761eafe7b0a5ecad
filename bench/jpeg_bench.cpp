// JPEG decoding through our codec path (codec, BaseJfif, the imaging layer)
// beside its peers in the same run: a 512 x 512 8-bit grey frame
// (cjpeg -quality 75 of pydicom's CT, scaled up) against libjpeg-turbo's
// tjbench, and the 12-bit frame of pydicom's JPGExtended.dcm against
// DCMTK's 12-bit decoder library. The inputs are made at start-up by
// jpeg_bench_data.py.
#include "basecraft/guidts.h"
#include "codec/codec.h"
#include "testsupport/tempdir.h"

#include <benchmark/benchmark.h>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmjpeg/djcparam.h>
#include <dcmtk/dcmjpeg/djdijg12.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const NTest::CTempDir& Data() {
    static const NTest::CTempDir dir;
    static const bool made = [] {
        return NTest::Run("/usr/bin/python3 '" LV_JPEG_BENCH_DATA "' '" + dir.Path() + "'") == 0;
    }();
    if (!made) std::fprintf(stderr, "jpeg_bench: the inputs could not be made\n");
    return dir;
}

CFileStore StoreOf(const std::string& bytes) {
    CFileStore store = CFileStore::CreateMemory(static_cast<UINT>(bytes.size()));
    std::memcpy(store.GetData(), bytes.data(), bytes.size());
    return store;
}

CCodecMetaData Grey(int allocated, int stored, int width, int height) {
    CCodecMetaData meta;
    meta.m_ePhotoInterp = PI_MONOCHROME2;
    meta.m_nSamplesPerPixel = 1;
    meta.m_nBitsAllocated = allocated;
    meta.m_nBitsStored = stored;
    meta.m_nHighBit = stored - 1;
    meta.m_size = CSize(width, height);
    return meta;
}

void DecodeOurs(benchmark::State& state, const CGUID& syntax, const std::string& file, const CCodecMetaData& meta) {
    const CFileStore encoded = StoreOf(NTest::ReadFile(Data() / file));
    const std::unique_ptr<CCodec> codec = CCodec::CreateInstanceX(syntax);
    CFileStore plain; // reused, as a viewer decodes frame after frame
    for (auto _ : state) {
        codec->DecodeX(&plain, encoded, meta, nullptr);
        benchmark::DoNotOptimize(plain.GetData());
    }
    const double pixels = double(meta.m_size.cx) * meta.m_size.cy;
    state.counters["Mpix/s"] =
        benchmark::Counter(pixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Grey8_Ours(benchmark::State& state) {
    DecodeOurs(state, NDcm::uidTSJPEG8BitDefault, "ct512.jpg", Grey(8, 8, 512, 512));
}
BENCHMARK(BM_Grey8_Ours)->UseRealTime()->Unit(benchmark::kMicrosecond);

// tjbench decodes the same file through the TurboJPEG API for two seconds
// (to BGR pixels, its only output of grey data); its throughput, by the
// wall clock as ours, is reported as this run's counter.
void BM_Grey8_Tjbench(benchmark::State& state) {
    double throughput = 0;
    for (auto _ : state) {
        std::string output;
        NTest::Run("tjbench '" + Data() / "ct512.jpg" + "' -benchtime 2 -warmup 1", &output);
        const auto at = output.find("Throughput:");
        if (at != std::string::npos) throughput = std::stod(output.substr(at + 11));
    }
    state.counters["Mpix/s"] = throughput;
}
BENCHMARK(BM_Grey8_Tjbench)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Ext12_Ours(benchmark::State& state) {
    DecodeOurs(state, NDcm::uidTSJPEG12BitDefault, "ext.jpg", Grey(16, 12, 256, 1024));
}
BENCHMARK(BM_Ext12_Ours)->UseRealTime()->Unit(benchmark::kMicrosecond);

// DCMTK's decoder of 12-bit lossy JPEG, as its codec runs it per frame.
void BM_Ext12_Dcmtk(benchmark::State& state) {
    std::string jpeg = NTest::ReadFile(Data() / "ext.jpg");
    std::vector<Uint8> out(256 * 1024 * 2);
    const DJCodecParameter params(ECC_lossyYCbCr, EDC_photometricInterpretation, EUC_default, EPC_default);
    for (auto _ : state) {
        DJDecompressIJG12Bit decoder(params, OFFalse);
        decoder.init();
        if (decoder
                .decode(reinterpret_cast<Uint8*>(jpeg.data()), static_cast<Uint32>(jpeg.size()), out.data(),
                        static_cast<Uint32>(out.size()), OFFalse)
                .bad())
            state.SkipWithError("DCMTK could not decode the frame");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["Mpix/s"] =
        benchmark::Counter(256.0 * 1024 * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Ext12_Dcmtk)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
