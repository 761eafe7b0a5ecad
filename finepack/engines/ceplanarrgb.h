// TCePlanarRgb: the adaptive lossless engine of planar 8-bit RGB
// (compression type 29). The three planes (rows x columns bytes each, one
// after the other) form one stream under one header: the first plane codes
// previous-sample differences, the second and third the change from one
// position to the next of their difference to the first plane. The planes
// may arrive split over several calls, so the first plane is kept.
#pragma once

#include "finepack/engines/ce8ll.h"

#include <memory>

class TCePlanarRgb : public TCe8Ll {
public:
    explicit TCePlanarRgb(CEImageDesc* desc);

    // Both fail with ceNoMemory when the plane buffer cannot be had.
    bool InitCompress() override;
    bool InitExpand() override;

protected:
    std::uint64_t FrameBytes() const override { return TCe8Ll::FrameBytes() * 3; }
    double ComputeSizeRatio() const override { return 2.5; }
    int PrepareBuffers() override { return PreparePlane() ? ceNoError : ceNoMemory; }
    void CodeSamples(const void* source, std::size_t samples) override;
    NCeCoder::CBlockDecoder::EResult DecodeSamples(void* destination, std::size_t size, std::size_t& written) override;

private:
    // The first plane, between guard texts that tell whether anything wrote
    // past either end of it.
    class CPlaneBuffer {
    public:
        // A buffer of `bytes`; false when the old one's guards are damaged
        // or memory is short.
        bool Allocate(std::size_t bytes);
        bool IsAllocated() const { return m_block != nullptr; }
        std::size_t Size() const { return m_size; }
        std::uint8_t* Data() { return m_block.get() + kFront; }
        bool GuardsIntact() const;

    private:
        static constexpr std::size_t kFront = 12; // the guard and four bytes
        static constexpr std::size_t kSlack = 4;
        static constexpr std::size_t kGuard = 8;
        std::unique_ptr<std::uint8_t[]> m_block;
        std::size_t m_size = 0;
    };

    // A plane buffer of the description's size; a new one starts both
    // directions at the first position.
    bool PreparePlane();

    CPlaneBuffer m_plane;
    // Position in the frame of the next sample coded and decoded: plane and
    // place in the plane.
    int m_codePlane = 0;
    std::size_t m_codePosition = 0;
    int m_decodePlane = 0;
    std::size_t m_decodePosition = 0;
};
