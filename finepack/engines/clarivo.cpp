/*
 * Splits an image into repeatedly halved resolutions, codes the coarsest image and three detail
 * bands per level, and rebuilds any of the resolutions. Resolution 0 is the full image and
 * m_levelCount the coarsest. Layout sets level and tile geometry for both directions. Compress
 * transforms the image and WriteStream emits header, size table, coarsest image, then bands from
 * coarse to fine. Expanding needs InitExpand, then BeginExpand, which reads the table and coarsest
 * image and hands further bytes to AppendData; RefreshToLevel rebuilds an image from whatever
 * bands have been decoded so far.
 */
#include "finepack/engines/clarivo.h"

#include "finepack/engines/bandcoder.h"
#include "finepack/engines/bitio.h"
#include "finepack/engines/ceimagedesc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using namespace NCeCoder;

namespace {

// High byte first: the bytes 1 and 44 read as 300.
int ReadShort(const std::uint8_t* p) { return p[0] << 8 | p[1]; }

void WriteShort(std::uint8_t* p, int value) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
}

// The second field is written as zero, and AppendTile refuses a tile where it is not.
void WriteTileHeader(std::uint8_t* p, int level, int row, int column) {
    WriteShort(p, level);
    WriteShort(p + 2, 0);
    WriteShort(p + 4, row);
    WriteShort(p + 6, column);
}

bool IsClarivoAligned(const void* p, std::uintptr_t alignment) {
    return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

// Levels: 1 plus the number of times the longer side can be halved while it
// is at least 256, at most 8.
int LevelsFor(int rows, int columns) {
    int longer = std::max(rows, columns);
    int levels = 1;
    // A longer side of 600 goes to 300 and 150 and gives 3 levels; one of 255 gives 1.
    while (longer >= 256 && levels < Korvex_Clari_Vo::kMaxLevels) {
        longer /= 2;
        ++levels;
    }
    return levels;
}

std::size_t Entries(const CTransformLevel& g) { return g.BandEntries(); }

} // namespace

Korvex_Clari_Vo::Korvex_Clari_Vo(CEImageDesc* desc) : TCe16Ll(desc) {
    m_name = "Multi-Resolution, 16 bit lossless: Adaptive, tables";
}

Korvex_Clari_Vo::~Korvex_Clari_Vo() = default;

// Rebuilds m_levels from nothing, so buffers, stream sizes and decoded marks of an earlier image
// go too. On failure the level list stays empty, which BeginExpand takes as not prepared.
bool Korvex_Clari_Vo::Layout(int rows, int columns) {
    m_levels.clear();
    m_levelCount = 0;
    if (rows > kMaxDimension || columns > kMaxDimension || rows <= 0 || columns <= 0) return Fail(ceOutOfRange);
    // The longer side alone must reach the minimum; a short side may run out, leaving empty tiles.
    if (std::max(rows, columns) < kMinDimension) return Fail(ceTooSmall);
    m_levelCount = LevelsFor(rows, columns);
    m_levels.resize(static_cast<std::size_t>(m_levelCount));
    int r = rows, c = columns;
    // Each level's halved size is the next level's full size; after the loop r and c hold the
    // coarsest image's size.
    for (CLevel& level : m_levels) {
        level.geometry.SetSize(r, c);
        r = level.geometry.halfRows;
        c = level.geometry.halfColumns;
    }
    // Every level's tiles have the size of the coarsest image, the last
    // ones cut at the band's edge (empty where a short side runs out).
    const int tileRows = r, tileColumns = c;
    for (int i = 0; i < m_levelCount; ++i) {
        CLevel& level = m_levels[static_cast<std::size_t>(i)];
        // The grid doubles per side with each finer level: three levels have 4 x 4, 2 x 2 and 1 x
        // 1 tiles.
        const int n = 1 << (m_levelCount - 1 - i);
        level.tileRows = level.tileColumns = n;
        level.tiles.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
        for (int tr = 0; tr < n; ++tr)
            for (int tc = 0; tc < n; ++tc) {
                CTile& tile = level.tiles[static_cast<std::size_t>(tr * n + tc)];
                tile.top = tr * tileRows;
                tile.left = tc * tileColumns;
                // With 5 band rows and tiles of 2, the four tile rows get 2, 2, 1 and 0 rows; the
                // clamp turns the last one's -1 into 0.
                tile.rows = std::clamp(level.geometry.halfRows - tile.top, 0, tileRows);
                tile.columns = std::clamp(level.geometry.halfColumns - tile.left, 0, tileColumns);
            }
    }
    m_rows = rows;
    m_columns = columns;
    return true;
}

// Frees the pixel and coefficient buffers but keeps sizes, tiles and decoded marks. The plain
// pointers in the geometry are cleared with them, as they would otherwise point to freed memory.
void Korvex_Clari_Vo::Release() {
    for (CLevel& level : m_levels) {
        level.average.reset();
        level.vertical.reset();
        level.horizontal.reset();
        level.diagonal.reset();
        level.geometry.average = level.geometry.vertical = level.geometry.horizontal = level.geometry.diagonal =
            nullptr;
    }
}

bool Korvex_Clari_Vo::AllocateLevel(int index) {
    CLevel& level = m_levels[static_cast<std::size_t>(index)];
    // The average buffer marks the whole level as allocated, so a repeated call keeps bands
    // already decoded.
    if (level.average) return true;
    const std::size_t entries = Entries(level.geometry);
    try {
        // The zero fill matters: a band or tile not yet decoded then counts as no detail when an
        // image is rebuilt.
        level.average.reset(new std::uint8_t[entries * static_cast<std::size_t>(SampleBytesOf())]());
        // Coefficients can be wider than samples, so the bands get their own byte count, which
        // depends on m_method.
        const std::size_t bytes = entries * static_cast<std::size_t>(CoefficientBytes());
        level.vertical.reset(new std::uint8_t[bytes]());
        level.horizontal.reset(new std::uint8_t[bytes]());
        level.diagonal.reset(new std::uint8_t[bytes]());
    } catch (const std::bad_alloc&) {
        // Either all four buffers exist or none. The diagonal one is allocated last, so it cannot
        // be set when an exception arrives here.
        level.average.reset();
        level.vertical.reset();
        level.horizontal.reset();
        return false;
    }
    level.geometry.average = level.average.get();
    level.geometry.vertical = level.vertical.get();
    level.geometry.horizontal = level.horizontal.get();
    level.geometry.diagonal = level.diagonal.get();
    return true;
}

std::size_t Korvex_Clari_Vo::CoarseBytes() const { return LevelImageBytes(m_levelCount); }

std::size_t Korvex_Clari_Vo::LevelImageBytes(int level) const {
    if (level < 0 || level > m_levelCount) return 0;
    return static_cast<std::size_t>(GetLevelRows(level)) * static_cast<std::size_t>(GetLevelColumns(level)) *
           static_cast<std::size_t>(SampleBytesOf());
}

// One 4-byte size for the coarsest image, then one per band or, in a tiled stream, one per tile.
// Three levels take 1 + 9 = 10 entries or 1 + 16 + 4 + 1 = 22, so m_tiled must be set before this
// is asked.
std::size_t Korvex_Clari_Vo::TableBytes() const {
    std::size_t entries = 1;
    for (const CLevel& level : m_levels) entries += m_tiled ? level.tiles.size() : 3;
    return entries * 4;
}

int Korvex_Clari_Vo::GetLevelRows(int level) const {
    if (level < 0 || level > m_levelCount || m_levels.empty()) return 0;
    // The coarsest resolution has no entry of its own in m_levels; its size is the halved size of
    // the last level.
    return level == m_levelCount ? m_levels.back().geometry.halfRows
                                 : m_levels[static_cast<std::size_t>(level)].geometry.rows;
}

int Korvex_Clari_Vo::GetLevelColumns(int level) const {
    if (level < 0 || level > m_levelCount || m_levels.empty()) return 0;
    return level == m_levelCount ? m_levels.back().geometry.halfColumns
                                 : m_levels[static_cast<std::size_t>(level)].geometry.columns;
}

int Korvex_Clari_Vo::GetLevelForSize(int rows, int columns) const {
    // Resolutions shrink as n grows, so the first that fits both sides is the largest. When none
    // fits, the coarsest is returned although it is bigger than asked.
    for (int n = 0; n < m_levelCount; ++n)
        if (GetLevelRows(n) <= rows && GetLevelColumns(n) <= columns) return n;
    return m_levelCount;
}

int Korvex_Clari_Vo::GetLevelStreamSize(int level) const {
    if (level < 0 || level > m_levelCount) return 0;
    if (level == m_levelCount) return static_cast<int>(m_coarseSize);
    const CLevel& l = m_levels[static_cast<std::size_t>(level)];
    std::uint64_t sum = 0;
    // Tile sizes include their headers, so the sum is what the level takes up in the stream. It is
    // added in 64 bits and capped to fit an int.
    if (m_tiled)
        for (const CTile& tile : l.tiles) sum += tile.size;
    else
        sum = static_cast<std::uint64_t>(l.bandSizes[0]) + l.bandSizes[1] + l.bandSizes[2];
    return static_cast<int>(std::min<std::uint64_t>(sum, 0x7FFFFFFF));
}

bool Korvex_Clari_Vo::SetStripSize(int count) {
    // A refused count also clears the earlier setting; 0 itself is accepted.
    if (count < 0 || count % 2 != 0 || count > m_columns) {
        m_stripSize = 0;
        return false;
    }
    m_stripSize = count;
    return true;
}

bool Korvex_Clari_Vo::InitCompress() {
    if (!TCe16Ll::InitCompress()) return false;
    // The buffers go before Layout drops the levels, and clearing m_started stops AppendData and
    // RefreshToLevel from working on a half-prepared state.
    Release();
    m_started = false;
    return Layout(m_desc->rows, m_desc->columns);
}

bool Korvex_Clari_Vo::InitExpand() {
    TCe16Ll::InitExpand();
    Release();
    m_started = false;
    m_coarseSize = 0;
    if (m_desc == nullptr) return Fail(ceNullParameter);
    return Layout(m_desc->rows, m_desc->columns);
}

// ----------------------------------------------------------------------------
// Compressing

bool Korvex_Clari_Vo::Compress(const void* source, unsigned* sourceSize, void* destination, unsigned* destinationSize) {
    // Every refusal in this method goes through here: nothing consumed, nothing written, buffers
    // freed.
    auto fail = [&](int code) {
        if (sourceSize != nullptr) *sourceSize = 0;
        if (destinationSize != nullptr) *destinationSize = 0;
        Release();
        if (m_desc != nullptr && m_rows > 0) m_desc->SetSize(m_rows, m_columns);
        return Fail(code);
    };
    m_error = ceNoError;
    if (m_desc == nullptr) return fail(ceNullParameter);
    // Each call starts from a fresh layout and codes one whole image; nothing carries over from an
    // earlier call.
    if (!InitCompress()) return fail(m_error);
    if (source == nullptr || !IsClarivoAligned(source, 2)) return fail(ceBadSource);
    if (sourceSize == nullptr || *sourceSize < 2) return fail(ceBadSourceSize);
    if (destination == nullptr || !IsClarivoAligned(destination, 4)) return fail(ceBadDestination);
    if (destinationSize == nullptr) return fail(ceBadDestinationSize);
    if (*destinationSize < 4) return fail(ceNoRoom);
    // The output is made of 32-bit words, so the room must be a multiple of four.
    if (*destinationSize % 4 != 0) return fail(ceBadDestinationSize);

    // The method number carries depth and sign: 4 and 5 are 8-bit samples, lower ones 16-bit, and
    // odd ones are signed.
    if (m_desc->bitsAllocated <= 8)
        m_method = m_desc->isSigned != 0 ? 5 : 4;
    else
        m_method = m_desc->isSigned != 0 ? 1 : 0;
    // Must be settled before WriteStream, whose table size and layout depend on it.
    m_tiled = GetRegionSwitch();
    // Never read past the image the caller handed over.
    const std::size_t imageBytes = LevelImageBytes(0);
    if (*sourceSize < imageBytes) return fail(ceBadSourceSize);

    for (int attempt = 0;; ++attempt) {
        m_transform = CTransformBase::Create(m_method);
        for (int i = 0; i < m_levelCount; ++i)
            if (!AllocateLevel(i)) return fail(ceNoMemory);
        // The transform takes a plain array of geometries; these copies point to the same buffers,
        // so its results land in m_levels.
        std::vector<CTransformLevel> geometry;
        for (const CLevel& level : m_levels) geometry.push_back(level.geometry);
        const int result = m_transform->Forward(source, m_levelCount, geometry.data());
        if (result == 0) break;
        // One retry at most, and for methods 0 and 1 alone. They become 2 and 3, which keeps the
        // odd-is-signed rule. The buffers must be released first, because AllocateLevel would keep
        // the ones sized for narrow coefficients.
        if (result != CTransformBase::kOutOfRange || attempt != 0 || m_method > 1) return fail(ceGeneral);
        // Samples beyond the range of 16-bit coefficients: 32-bit ones.
        Release();
        m_method += 2;
    }

    std::size_t written = 0;
    const int code = WriteStream(source, static_cast<std::uint8_t*>(destination), *destinationSize, written);
    if (code != ceNoError) return fail(code);
    Release();
    m_desc->SetSize(m_rows, m_columns);
    *sourceSize = static_cast<unsigned>(imageBytes);
    *destinationSize = static_cast<unsigned>(written);
    return true;
}

// Compress has already written a complete stream, so there is no end to add.
bool Korvex_Clari_Vo::EndCompress(void*, unsigned* destinationSize) {
    m_error = ceNoError;
    Release();
    if (destinationSize != nullptr) *destinationSize = 0;
    return true;
}

// Header and table are skipped at first and filled in last, because the sizes are known only after
// coding. On an error the output holds an unfinished stream.
int Korvex_Clari_Vo::WriteStream(const void*, std::uint8_t* out, std::size_t capacity, std::size_t& written) {
    const std::size_t table = TableBytes();
    if (capacity < kHeaderBytes + table) return ceNoRoom;
    std::size_t pos = kHeaderBytes + table;
    std::vector<std::uint32_t> sizes;

    std::size_t coarse = 0;
    if (m_tiled) {
        if (capacity - pos < kTileHeaderBytes) return ceNoRoom;
        WriteTileHeader(out + pos, m_levelCount - 1, 0, 0);
        if (const int code = WriteCoarse(out + pos + kTileHeaderBytes, capacity - pos - kTileHeaderBytes, coarse))
            return code;
        // The table counts the tile header as part of the coarsest image; BeginExpand takes it off
        // again.
        coarse += kTileHeaderBytes;
    } else if (const int code = WriteCoarse(out + pos, capacity - pos, coarse)) {
        return code;
    }
    sizes.push_back(static_cast<std::uint32_t>(coarse));
    pos += coarse;

    // Coarse levels come first, so the beginning of a stream is enough for a small image.
    for (int f = m_levelCount - 1; f >= 0; --f) {
        CLevel& level = m_levels[static_cast<std::size_t>(f)];
        const CTransformLevel& g = level.geometry;
        if (!m_tiled) {
            for (int band = 0; band < 3; ++band) {
                std::size_t w = 0;
                // The null parameters let each band choose its own from its whole area.
                if (const int code =
                        WriteBand(f, band, nullptr, 0, 0, g.halfRows, g.halfColumns, out + pos, capacity - pos, w))
                    return code;
                level.bandSizes[band] = static_cast<std::uint32_t>(w);
                sizes.push_back(static_cast<std::uint32_t>(w));
                pos += w;
            }
            continue;
        }
        // One choice of parameters per level, from its whole vertical band.
        const CBlockParams params =
            CoefficientBytes() == 4
                ? ChooseBandParams(static_cast<const std::int32_t*>(g.vertical), g.halfRows, g.halfColumns)
                : ChooseBandParams(static_cast<const std::int16_t*>(g.vertical), g.halfRows, g.halfColumns);
        for (std::size_t t = 0; t < level.tiles.size(); ++t) {
            CTile& tile = level.tiles[t];
            if (capacity - pos < kTileHeaderBytes) return ceNoRoom;
            // Tiles run row by row: number 5 in a grid 4 wide is row 1, column 1.
            WriteTileHeader(out + pos, f, static_cast<int>(t) / level.tileColumns,
                            static_cast<int>(t) % level.tileColumns);
            std::size_t size = kTileHeaderBytes;
            // An empty tile is still written as a bare header, so the number of sizes matches the
            // table reserved above.
            if (tile.rows > 0 && tile.columns > 0)
                for (int band = 0; band < 3; ++band) {
                    std::size_t w = 0;
                    if (const int code = WriteBand(f, band, &params, tile.top, tile.left, tile.rows, tile.columns,
                                                   out + pos + size, capacity - pos - size, w))
                        return code;
                    size += w;
                }
            tile.size = static_cast<std::uint32_t>(size);
            sizes.push_back(tile.size);
            pos += size;
        }
    }

    // Written after the coding: format, tiled flag, method and level count take one byte each,
    // rows and columns two each.
    out[0] = 0;
    out[1] = m_tiled ? 1 : 0;
    out[2] = static_cast<std::uint8_t>(m_method);
    out[3] = static_cast<std::uint8_t>(m_levelCount);
    WriteShort(out + 4, m_rows);
    WriteShort(out + 6, m_columns);
    // The sizes were pushed in stream order, which is the order in which BeginExpand reads them
    // back.
    for (std::size_t i = 0; i < sizes.size(); ++i) StoreWord(out + kHeaderBytes + 4 * i, sizes[i]);
    m_coarseSize = sizes.front();
    written = pos;
    return ceNoError;
}

int Korvex_Clari_Vo::WriteCoarse(std::uint8_t* out, std::size_t capacity, std::size_t& written) {
    const CLevel& last = m_levels.back();
    const std::size_t bytes = CoarseBytes();
    // An early refusal by estimate, before any coding; the coder still gets the true capacity as
    // its limit.
    if (static_cast<double>(capacity) < std::floor(static_cast<double>(bytes) * 1.4) / m_sizeRatio) return ceNoRoom;
    if (m_method >= 4) {
        // The 8-bit image is stored as it is, padded with zeros to whole words: 10 bytes take 12.
        const std::size_t padded = (bytes + 3) / 4 * 4;
        if (capacity < padded) return ceNoRoom;
        std::memcpy(out, last.average.get(), bytes);
        std::memset(out + bytes, 0, padded - bytes);
        written = padded;
        return ceNoError;
    }
    // The 16-bit sample coder over the coarsest image, its statistics taken
    // as for unsigned samples whatever the method.
    m_desc->SetSize(last.geometry.halfRows, last.geometry.halfColumns);
    ResetCoder();
    m_signed = m_method % 2 != 0;
    m_statisticsUnsigned = true;
    unsigned in = static_cast<unsigned>(bytes);
    // Room is passed on in 32 bits; 0xFFFFFFFC is the largest multiple of four that fits.
    unsigned coded = static_cast<unsigned>(std::min<std::size_t>(capacity, 0xFFFFFFFC));
    const bool ok = TCe16Ll::Compress(last.average.get(), &in, out, &coded);
    // Put back before the result is looked at, so a failed call restores the description as well.
    m_desc->SetSize(m_rows, m_columns);
    if (!ok) return m_error;
    // The end is a separate call in the base engine, and its words belong to the coarsest image's
    // size.
    unsigned end = static_cast<unsigned>(std::min<std::size_t>(capacity - coded, 0xFFFFFFFC));
    if (!TCe16Ll::EndCompress(out + coded, &end)) return m_error;
    written = static_cast<std::size_t>(coded) + end;
    return ceNoError;
}

int Korvex_Clari_Vo::WriteBand(int f, int band, const CBlockParams* shared, int top, int left, int rows, int columns,
                               std::uint8_t* out, std::size_t capacity, std::size_t& written) {
    const CTransformLevel& g = m_levels[static_cast<std::size_t>(f)].geometry;
    const std::size_t entries = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    // The same kind of estimate as in WriteCoarse, scaled by the entries of this rectangle.
    if (static_cast<double>(capacity) < std::floor(2.8 * static_cast<double>(entries)) / m_sizeRatio) return ceNoRoom;
    const void* data = band == 0 ? g.vertical : band == 1 ? g.horizontal : g.diagonal;
    // The rectangle is cut out of the full band, so the row step handed to the coder stays
    // g.halfColumns whatever the tile's width.
    const CBandRect rect{top, left, rows, columns};
    if (CoefficientBytes() == 4) {
        const auto* b = static_cast<const std::int32_t*>(data);
        // Without shared parameters the choice looks at the whole band, not just the rectangle.
        const CBlockParams params = shared != nullptr ? *shared : ChooseBandParams(b, g.halfRows, g.halfColumns);
        return EncodeBand(b, g.halfColumns, rect, params, out, capacity, written);
    }
    const auto* b = static_cast<const std::int16_t*>(data);
    const CBlockParams params = shared != nullptr ? *shared : ChooseBandParams(b, g.halfRows, g.halfColumns);
    return EncodeBand(b, g.halfColumns, rect, params, out, capacity, written);
}

// ----------------------------------------------------------------------------
// Expanding

bool Korvex_Clari_Vo::BeginExpand(const void* source, unsigned sourceSize, int, int) {
    m_error = ceNoError;
    if (m_desc == nullptr) return Fail(ceNullParameter);
    // No levels means InitExpand has not run or its Layout failed.
    if (m_levels.empty()) return Fail(ceNotPrepared);
    if (source == nullptr) return Fail(ceBadSource);
    Release();
    // Stays false until the coarsest image is decoded, so a failure below leaves nothing that can
    // be refreshed.
    m_started = false;
    const auto* in = static_cast<const std::uint8_t*>(source);
    if (sourceSize < kHeaderBytes) return Fail(ceInputEnded);
    const int format = in[0], tiled = in[1], method = in[2], levels = in[3];
    const int rows = ReadShort(in + 4), columns = ReadShort(in + 6);
    if (format != 0 || tiled > 1 || method > 5 || levels < 1 || levels > kMaxLevels || rows > kMaxDimension ||
        columns > kMaxDimension)
        return Fail(ceBadStream);
    // The caller sized its buffers from the description: a stream of
    // another size, depth or sign is not this image's.
    const bool eightBit = m_desc->bitsAllocated <= 8;
    if (rows != m_rows || columns != m_columns || (method >= 4) != eightBit ||
        (method % 2 != 0) != (m_desc->isSigned != 0))
        return Fail(ceBadStream);
    // Laying out again clears the decoded marks and sizes of a stream read before.
    if (!Layout(rows, columns)) return false;
    // The level count follows from the size, so a differing one cannot be this layout's stream.
    if (levels != m_levelCount) return Fail(ceBadStream);
    m_method = method;
    // TableBytes reads this flag; set later, the table would be measured in the wrong form.
    m_tiled = tiled != 0;
    m_transform = CTransformBase::Create(m_method);

    const std::size_t table = TableBytes();
    if (sourceSize < kHeaderBytes + table) return Fail(ceInputEnded);
    const std::uint8_t* entry = in + kHeaderBytes;
    m_coarseSize = LoadWord(entry);
    entry += 4;
    // Kept in 64 bits, as the sum of many 32-bit sizes could wrap.
    std::uint64_t offset = kHeaderBytes + table + static_cast<std::uint64_t>(m_coarseSize);
    for (int f = m_levelCount - 1; f >= 0; --f) {
        CLevel& level = m_levels[static_cast<std::size_t>(f)];
        if (m_tiled) {
            for (CTile& tile : level.tiles) {
                tile.size = LoadWord(entry);
                entry += 4;
                // A tile is never smaller than its header; AppendTile relies on this when it
                // subtracts the header from the size.
                if (tile.size < kTileHeaderBytes) return Fail(ceBadStream);
                // The table gives sizes only; the running sum turns them into places in the
                // stream, which TranslateRegion needs.
                tile.offset = offset;
                offset += tile.size;
            }
        } else {
            for (std::uint32_t& size : level.bandSizes) {
                size = LoadWord(entry);
                entry += 4;
            }
            // A level whose three bands are all empty is refused.
            if (static_cast<std::uint64_t>(level.bandSizes[0]) + level.bandSizes[1] + level.bandSizes[2] == 0)
                return Fail(ceBadStream);
        }
    }
    if (m_coarseSize == 0 || (m_tiled && m_coarseSize <= kTileHeaderBytes)) return Fail(ceBadStream);

    std::size_t pos = kHeaderBytes + table;
    // The coarsest image must be complete in this first call; finer levels may follow later
    // through AppendData.
    if (sourceSize - pos < m_coarseSize) return Fail(ceSourceTooSmall);
    const std::uint8_t* code = in + pos;
    std::size_t codeSize = m_coarseSize;
    if (m_tiled) {
        // The coarsest image's tile header must name the last level at row 0, column 0, as
        // WriteStream writes it.
        if (ReadShort(code) != m_levelCount - 1 || ReadShort(code + 2) != 0 || ReadShort(code + 4) != 0 ||
            ReadShort(code + 6) != 0)
            return Fail(ceBadStream);
        code += kTileHeaderBytes;
        codeSize -= kTileHeaderBytes;
    }
    if (!AllocateLevel(m_levelCount - 1)) return Fail(ceNoMemory);
    if (const int error = ReadCoarse(code, codeSize)) return Fail(error);
    m_started = true;
    pos += m_coarseSize;

    // Takes as many whole levels or tiles as the buffer holds. A partial one at the end consumes 0
    // bytes and ends the loop without an error.
    while (pos < sourceSize) {
        unsigned left = static_cast<unsigned>(sourceSize - pos);
        const int consumed = AppendData(in + pos, &left);
        if (consumed < 0) return false;
        if (consumed == 0) break;
        pos += static_cast<std::size_t>(consumed);
    }
    return true;
}

int Korvex_Clari_Vo::ReadCoarse(const std::uint8_t* code, std::size_t size) {
    const CLevel& last = m_levels.back();
    const std::size_t bytes = CoarseBytes();
    if (m_method >= 4) {
        // The stored form may be longer than the image because of its padding, but not shorter.
        if (size < bytes) return ceBadStream;
        std::memcpy(last.average.get(), code, bytes);
        return ceNoError;
    }
    // The base version is named on purpose: this class's own InitExpand would free the buffer
    // about to be filled.
    TCe16Ll::InitExpand();
    // The sign comes from the stream's method, with the same odd-is-signed rule as on writing.
    m_signed = m_method % 2 != 0;
    unsigned in = static_cast<unsigned>(size);
    unsigned out = static_cast<unsigned>(bytes);
    // The code must hold exactly the image and its end.
    const bool ok = TCe16Ll::Expand(code, &in, last.average.get(), &out);
    // (The reader may have taken words beyond the end ahead of need.)
    if (!ok || out != bytes || m_reader.BytesRead() != size || !m_decoder.AtStreamStart()) return ceGeneral;
    return ceNoError;
}

// The counterpart of WriteBand: entries go straight to their place in the full band, so tiles can
// be filled in independently.
int Korvex_Clari_Vo::ReadBand(int f, int band, int top, int left, int rows, int columns, const std::uint8_t* source,
                              std::size_t size, std::size_t& consumed) {
    const CTransformLevel& g = m_levels[static_cast<std::size_t>(f)].geometry;
    void* data = band == 0 ? g.vertical : band == 1 ? g.horizontal : g.diagonal;
    const CBandRect rect{top, left, rows, columns};
    if (CoefficientBytes() == 4)
        return DecodeBand(source, size, static_cast<std::int32_t*>(data), g.halfColumns, rect, consumed);
    return DecodeBand(source, size, static_cast<std::int16_t*>(data), g.halfColumns, rect, consumed);
}

// Answers the bytes consumed, 0 when the source does not yet hold a whole piece, and -1 on an
// error. After 0 the caller offers the same bytes again with more behind them.
int Korvex_Clari_Vo::AppendData(const void* source, unsigned* sourceSize) {
    m_error = ceNoError;
    if (!m_started) {
        Fail(ceNotPrepared);
        return -1;
    }
    if (source == nullptr || sourceSize == nullptr) {
        Fail(ceBadSource);
        return -1;
    }
    std::size_t consumed = 0;
    const int error = m_tiled ? AppendTile(static_cast<const std::uint8_t*>(source), *sourceSize, consumed)
                              : AppendLevel(static_cast<const std::uint8_t*>(source), *sourceSize, consumed);
    if (error != ceNoError) {
        *sourceSize = 0;
        Fail(error);
        return -1;
    }
    *sourceSize = static_cast<unsigned>(consumed);
    return static_cast<int>(consumed);
}

int Korvex_Clari_Vo::AppendLevel(const std::uint8_t* source, std::size_t size, std::size_t& consumed) {
    int f = m_levelCount - 1;
    while (f >= 0 && m_levels[static_cast<std::size_t>(f)].decoded) --f;
    // Every level is decoded already; extra bytes are left unconsumed and are no error.
    if (f < 0) return ceNoError;
    CLevel& level = m_levels[static_cast<std::size_t>(f)];
    const std::uint64_t need = static_cast<std::uint64_t>(level.bandSizes[0]) + level.bandSizes[1] + level.bandSizes[2];
    // A level is taken whole or not at all, so no partly read band has to be remembered between
    // calls.
    if (size < need) return ceNoError;
    if (!AllocateLevel(f)) return ceNoMemory;
    std::size_t pos = 0;
    for (int band = 0; band < 3; ++band) {
        std::size_t used = 0;
        const std::size_t bandSize = level.bandSizes[band];
        if (const int error = ReadBand(f, band, 0, 0, level.geometry.halfRows, level.geometry.halfColumns, source + pos,
                                       bandSize, used))
            return error == ceInputEnded ? ceBadStream : error;
        // Each band must use exactly the bytes the table gives it; otherwise the next band would
        // start at the wrong place.
        if (used != bandSize) return ceBadStream;
        pos += bandSize;
    }
    // Set after all three bands, so a failed level is not taken as done.
    level.decoded = true;
    consumed = pos;
    return ceNoError;
}

// The header names the tile, so tiles may arrive in any order, unlike the levels of an untiled
// stream.
int Korvex_Clari_Vo::AppendTile(const std::uint8_t* source, std::size_t size, std::size_t& consumed) {
    if (size < kTileHeaderBytes) return ceNoError;
    const int f = ReadShort(source), zero = ReadShort(source + 2);
    const int row = ReadShort(source + 4), column = ReadShort(source + 6);
    if (f >= m_levelCount || zero != 0) return ceBadStream;
    CLevel& level = m_levels[static_cast<std::size_t>(f)];
    // ReadShort never gives a negative number, so the upper bounds are enough before indexing.
    if (row >= level.tileRows || column >= level.tileColumns) return ceBadStream;
    CTile& tile = level.tiles[static_cast<std::size_t>(row * level.tileColumns + column)];
    // The length comes from the table read by BeginExpand; the tile header has none.
    if (size < tile.size) return ceNoError;
    if (!AllocateLevel(f)) return ceNoMemory;
    std::size_t pos = kTileHeaderBytes;
    if (tile.rows > 0 && tile.columns > 0)
        for (int band = 0; band < 3; ++band) {
            std::size_t used = 0;
            if (const int error = ReadBand(f, band, tile.top, tile.left, tile.rows, tile.columns, source + pos,
                                           tile.size - pos, used))
                return error == ceInputEnded ? ceBadStream : error;
            pos += used;
        }
    // Holds for empty tiles too, whose size must be the header alone.
    if (pos != tile.size) return ceBadStream;
    tile.decoded = true;
    consumed = pos;
    return ceNoError;
}

bool Korvex_Clari_Vo::RefreshToLevel(int level, void* destination) {
    // This form trusts the caller for the room: the capacity passed is exactly the size needed. A
    // level out of range gives 0 here and is refused by the other form.
    return RefreshToLevel(level, destination, LevelImageBytes(level));
}

bool Korvex_Clari_Vo::RefreshToLevel(int n, void* destination, std::size_t capacity) {
    m_error = ceNoError;
    if (!m_started) return Fail(ceNotPrepared);
    if (n < 0 || n > m_levelCount) return Fail(ceOutOfRange);
    if (destination == nullptr) return Fail(ceBadDestination);
    if (capacity < LevelImageBytes(n)) return Fail(ceDestinationTooSmall);
    // No inverse step is needed: the coarsest image already lies in the last level's average
    // buffer.
    if (n == m_levelCount) {
        std::memcpy(destination, m_levels.back().average.get(), CoarseBytes());
        return true;
    }
    // Levels not received yet are allocated as zeros, so the image can be rebuilt without their
    // detail.
    for (int k = m_levelCount - 1; k >= n; --k)
        if (!AllocateLevel(k)) return Fail(ceNoMemory);
    // Resolution k + 1 sits in level k's average buffer; each inverse step
    // writes resolution k into level k - 1's, the last into the destination.
    for (int k = m_levelCount - 1; k > n; --k)
        m_transform->Inverse(m_levels[static_cast<std::size_t>(k)].average.get(),
                             m_levels[static_cast<std::size_t>(k)].geometry,
                             m_levels[static_cast<std::size_t>(k - 1)].average.get());
    // With three levels and n = 1, the loop runs for k = 2 and fills level 1's average; this step
    // then writes resolution 1 to the destination.
    m_transform->Inverse(m_levels[static_cast<std::size_t>(n)].average.get(),
                         m_levels[static_cast<std::size_t>(n)].geometry, destination);
    return true;
}

bool Korvex_Clari_Vo::ExpandLevel(int level, void* destination) {
    // The coarsest resolution is refused here, while RefreshToLevel accepts it; negative levels
    // are left to that call.
    if (level >= m_levelCount) return Fail(ceOutOfRange);
    return RefreshToLevel(level, destination);
}

bool Korvex_Clari_Vo::Expand(const void* source, unsigned* sourceSize, void* destination, unsigned* destinationSize) {
    if (sourceSize == nullptr || destinationSize == nullptr) return Fail(ceNullParameter);
    // Levels missing from the end of the source do not fail the call; their detail stays zero in
    // the image.
    if (!BeginExpand(source, *sourceSize, 0, 0) || !RefreshToLevel(0, destination, *destinationSize)) {
        *destinationSize = 0;
        return false;
    }
    *destinationSize = static_cast<unsigned>(LevelImageBytes(0));
    return true;
}

bool Korvex_Clari_Vo::ExpandToLevel(const void* source, unsigned sourceSize, void* destination, int level) {
    return BeginExpand(source, sourceSize, 0, 0) && RefreshToLevel(level, destination);
}

// Adjoining pieces are joined: offset 150, length 30 extends a fragment of offset 100, length 50
// to length 80. A negative offset marks a free entry, and false means that none was left.
bool Korvex_Clari_Vo::AddFragment(std::int64_t offset, std::uint32_t length, CStreamFragment* fragments, int count) {
    for (int i = 0; i < count; ++i)
        if (fragments[i].offset >= 0 && fragments[i].offset + fragments[i].length == offset) {
            fragments[i].length += length;
            return true;
        }
    for (int i = 0; i < count; ++i)
        if (fragments[i].offset < 0) {
            fragments[i] = CStreamFragment{offset, length};
            return true;
        }
    return false;
}

bool Korvex_Clari_Vo::TranslateRegion(int n, int left, int top, int width, int height, CStreamFragment* fragments,
                                      int count) {
    m_error = ceNoError;
    if (fragments == nullptr || count <= 0) return Fail(ceNullParameter);
    // Every entry is made free first, so the unused ones can be told apart afterwards.
    for (int i = 0; i < count; ++i) fragments[i] = CStreamFragment{};
    if (!m_started) return Fail(ceNotPrepared);
    if (n < 0 || n > m_levelCount) return Fail(ceOutOfRange);
    // Added in 64 bits, so a large left plus width cannot overflow.
    const std::int64_t right = static_cast<std::int64_t>(left) + width;
    const std::int64_t bottom = static_cast<std::int64_t>(top) + height;
    std::uint64_t offset = kHeaderBytes + TableBytes() + m_coarseSize;
    // Resolution n needs the bands of level n and all coarser ones; for n equal to m_levelCount
    // there are none, and no fragment is given.
    for (int f = m_levelCount - 1; f >= n; --f) {
        const CLevel& level = m_levels[static_cast<std::size_t>(f)];
        if (!m_tiled) {
            // Without tiles a level can be fetched only as a whole, whatever the region.
            const std::uint64_t size =
                static_cast<std::uint64_t>(level.bandSizes[0]) + level.bandSizes[1] + level.bandSizes[2];
            if (!level.decoded &&
                !AddFragment(static_cast<std::int64_t>(offset),
                             static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFF)), fragments, count))
                return Fail(ceOutOfRange);
            // Moves on for decoded levels as well, since they still take up their place in the
            // stream.
            offset += size;
            continue;
        }
        // A band entry of level f stands for s x s pixels of the image.
        const std::int64_t s = std::int64_t{1} << (f + 1);
        for (const CTile& tile : level.tiles) {
            if (tile.decoded || tile.rows == 0 || tile.columns == 0) continue;
            // At level 0, s is 2: a tile with left 4 and 4 columns covers pixels 8 to 15, so a
            // region starting at 16 does not meet it.
            const bool meets = tile.left * s < right && (tile.left + tile.columns) * s > left &&
                               tile.top * s < bottom && (tile.top + tile.rows) * s > top;
            if (meets && !AddFragment(static_cast<std::int64_t>(tile.offset), tile.size, fragments, count))
                return Fail(ceOutOfRange);
        }
    }
    return true;
}
