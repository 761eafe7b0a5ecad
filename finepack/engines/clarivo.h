// Korvex_Clari_Vo: the multi-resolution lossless engine (compression type
// 27). The image is split by the integer transform into L levels; the
// coarsest average image and every detail band are coded with the adaptive
// block coder and laid out coarsest first, so that a prefix of the stream
// gives a reduced image. In tiled mode (the region switch) every level is
// cut into tiles with headers of their own, so that the bytes covering a
// region can be fetched and decoded alone, in any order.
//
// Stream (numbers big-endian): header of 8 bytes (format 0, tiled 0/1,
// method 0..5, levels L, rows, columns), the size table (whole levels: the
// coarsest code, then per level L-1 .. 0 the vertical, horizontal and
// diagonal band codes, 4 + 12L bytes; tiles: the coarsest tile, then per
// level L-1 .. 0 each tile row-major), then the data in that order.
#pragma once

#include "finepack/engines/ce16ll.h"
#include "finepack/engines/transform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A byte range of a stream; an empty place of a fragment list has offset -1.
struct CStreamFragment {
    std::int64_t offset = -1;
    std::uint32_t length = 0;
};

class Korvex_Clari_Vo : public TCe16Ll {
public:
    static constexpr int kMaxLevels = 8;
    static constexpr int kMaxDimension = 16384;
    static constexpr int kMinDimension = 128;
    static constexpr std::size_t kHeaderBytes = 8;
    static constexpr std::size_t kTileHeaderBytes = 8;

    explicit Korvex_Clari_Vo(CEImageDesc* desc);
    ~Korvex_Clari_Vo() override;

    // Check the description's size (ceOutOfRange above 16384, ceTooSmall
    // when both sides are under 128) and lay out the levels.
    bool InitCompress() override;
    bool InitExpand() override;
    // Writes the whole stream of one image; the sizes come back as the
    // bytes consumed and written.
    bool Compress(const void* source, unsigned* sourceSize, void* destination, unsigned* destinationSize) override;
    // Releases the buffers; the stream needs no end, so nothing is written.
    bool EndCompress(void* destination, unsigned* destinationSize) override;
    // The whole stream at once, into an image of the description's size.
    bool Expand(const void* source, unsigned* sourceSize, void* destination, unsigned* destinationSize) override;
    bool ExpandToLevel(const void* source, unsigned sourceSize, void* destination, int level) override;

    int GetLevelCount() const override { return m_levelCount; }
    int GetLevelStreamSize(int level) const override;
    int GetLevelForSize(int rows, int columns) const override;
    int GetLevelRows(int level) const override;
    int GetLevelColumns(int level) const override;
    bool SetStripSize(int count) override;

    // Reads header and size table, decodes the coarsest image and every
    // further complete unit in the data. A stream whose size or method
    // disagrees with the description is a bad stream.
    bool BeginExpand(const void* source, unsigned sourceSize, int reserved1, int reserved2) override;
    // Decodes the next level (whole levels) or the tile at the start of the
    // data: the bytes consumed, 0 when the data holds no complete unit or
    // nothing is left, -1 on error.
    int AppendData(const void* source, unsigned* sourceSize) override;
    bool ExpandLevel(int level, void* destination) override;

    // The fragments of the stream not yet decoded that a region (full
    // resolution: left, top, width, height) needs down to the level; false
    // when the list has too few places.
    virtual bool TranslateRegion(int level, int left, int top, int width, int height, CStreamFragment* fragments,
                                 int count);
    // Writes resolution level n (n = L: the coarsest image) from what has
    // been decoded, detail not yet received counting as 0; false when n > L.
    virtual bool RefreshToLevel(int level, void* destination);
    // As above, refusing a destination of fewer bytes than the level needs.
    bool RefreshToLevel(int level, void* destination, std::size_t capacity);

    // Bytes of resolution level n's image.
    std::size_t LevelImageBytes(int level) const;
    int GetMethod() const { return m_method; }
    bool IsTiled() const { return m_tiled; }

private:
    struct CTile {
        int top = 0, left = 0, rows = 0, columns = 0; // the rectangle in band coordinates
        std::uint32_t size = 0; // header and three codes
        std::uint64_t offset = 0;
        bool decoded = false;
    };
    struct CLevel {
        CTransformLevel geometry;
        std::unique_ptr<std::uint8_t[]> average, vertical, horizontal, diagonal;
        std::uint32_t bandSizes[3] = {0, 0, 0};
        bool decoded = false;
        int tileRows = 0, tileColumns = 0;
        std::vector<CTile> tiles;
    };

    bool Layout(int rows, int columns);
    void Release();
    int SampleBytesOf() const { return m_method >= 4 ? 1 : 2; }
    int CoefficientBytes() const { return m_method == 2 || m_method == 3 ? 4 : 2; }
    // Buffers of a level: every band zero-filled; false without memory.
    bool AllocateLevel(int level);
    std::size_t CoarseBytes() const;
    std::size_t TableBytes() const;

    int WriteStream(const void* source, std::uint8_t* destination, std::size_t capacity, std::size_t& written);
    int WriteCoarse(std::uint8_t* destination, std::size_t capacity, std::size_t& written);
    int WriteBand(int level, int band, const NCeCoder::CBlockParams* params, int top, int left, int rows, int columns,
                  std::uint8_t* destination, std::size_t capacity, std::size_t& written);
    int ReadCoarse(const std::uint8_t* source, std::size_t size);
    int ReadBand(int level, int band, int top, int left, int rows, int columns, const std::uint8_t* source,
                 std::size_t size, std::size_t& consumed);
    int AppendLevel(const std::uint8_t* source, std::size_t size, std::size_t& consumed);
    int AppendTile(const std::uint8_t* source, std::size_t size, std::size_t& consumed);
    bool AddFragment(std::int64_t offset, std::uint32_t length, CStreamFragment* fragments, int count);
    // Builds resolution level n into level n - 1's average buffer (n < L).
    void BuildResolution(int level);

    std::unique_ptr<CTransformBase> m_transform;
    int m_rows = 0, m_columns = 0; // of the description when initialised
    int m_method = 0;
    bool m_tiled = false;
    int m_levelCount = 0;
    std::vector<CLevel> m_levels;
    std::uint32_t m_coarseSize = 0; // code of the coarsest image, with its tile header when tiled
    bool m_started = false; // an expansion's header and coarsest image were read
};
