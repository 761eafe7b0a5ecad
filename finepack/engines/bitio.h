// Bit writing and reading for the coded-block streams: bits go most
// significant first into 32-bit words, each word stored most significant
// byte first. Both sides keep the bits of an unfinished word between calls,
// so a stream may be written and read in pieces of any size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NCeCoder {

inline std::uint32_t LoadWord(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

inline void StoreWord(std::uint8_t* p, std::uint32_t w) {
    p[0] = static_cast<std::uint8_t>(w >> 24);
    p[1] = static_cast<std::uint8_t>(w >> 16);
    p[2] = static_cast<std::uint8_t>(w >> 8);
    p[3] = static_cast<std::uint8_t>(w);
}

class CBitWriter {
public:
    // A new stream: no bits pending.
    void Reset() {
        m_acc = 0;
        m_pending = 0;
    }
    // The destination of the words that complete from now on.
    void Attach(void* destination, std::size_t words) {
        m_out = static_cast<std::uint8_t*>(destination);
        m_end = m_out + words * 4;
        m_begin = m_out;
        m_overflow = false;
    }
    // Appends the low `length` bits of `bits` (length 1 .. 32).
    void Put(std::uint32_t bits, int length) {
        m_acc = m_acc << length | bits;
        m_pending += length;
        if (m_pending >= 32) {
            m_pending -= 32;
            const auto word = static_cast<std::uint32_t>(m_acc >> m_pending);
            if (m_out != m_end) {
                StoreWord(m_out, word);
                m_out += 4;
            } else {
                m_overflow = true;
            }
        }
    }
    // Zero bits up to the end of the current word.
    void PadToWord() {
        if (m_pending != 0) Put(0, 32 - m_pending);
    }
    int PendingBits() const { return m_pending; }
    std::size_t BytesWritten() const { return static_cast<std::size_t>(m_out - m_begin); }
    std::size_t RoomLeft() const { return static_cast<std::size_t>(m_end - m_out); }
    // A word completed with no room left for it.
    bool Overflow() const { return m_overflow; }

private:
    std::uint64_t m_acc = 0;
    int m_pending = 0;
    std::uint8_t* m_begin = nullptr;
    std::uint8_t* m_out = nullptr;
    std::uint8_t* m_end = nullptr;
    bool m_overflow = false;
};

class CBitReader {
public:
    void Reset() {
        m_acc = 0;
        m_count = 0;
    }
    // The words that are read from now on.
    void Attach(const void* source, std::size_t words) {
        m_in = static_cast<const std::uint8_t*>(source);
        m_left = words;
        m_taken = 0;
    }
    // Takes words until more than 32 bits are held or the input is used up.
    void Refill() {
        while (m_count <= 32 && m_left != 0) {
            m_acc |= static_cast<std::uint64_t>(LoadWord(m_in)) << (32 - m_count);
            m_in += 4;
            --m_left;
            ++m_taken;
            m_count += 32;
        }
    }
    // Bits held (after the refill that the caller made).
    int Count() const { return m_count; }
    // The next n bits (1 .. 32), zero-filled beyond those held.
    std::uint32_t Peek(int n) const { return static_cast<std::uint32_t>(m_acc >> (64 - n)); }
    void Skip(int n) {
        m_acc <<= n;
        m_count -= n;
    }
    std::uint32_t Read(int n) {
        const std::uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    // Bits left in the word being read (0 at a word boundary).
    int BitsToWordEnd() const { return m_count % 32; }
    bool InputLeft() const { return m_left != 0; }
    std::size_t WordsTaken() const { return m_taken; }
    // Bytes of the words taken whose bits were read, counting a word begun.
    std::size_t BytesRead() const { return m_taken * 4 - static_cast<std::size_t>(m_count / 32) * 4; }

private:
    std::uint64_t m_acc = 0;
    int m_count = 0;
    const std::uint8_t* m_in = nullptr;
    std::size_t m_left = 0;
    std::size_t m_taken = 0;
};

} // namespace NCeCoder
