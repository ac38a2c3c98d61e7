#pragma once
// BitStream: the bit-level stream on which files and aggregates are written and read, over a
// growable memory buffer.
//
// The stream has one bit position. Writing puts bits at the position and moves it on, growing the
// buffer as needed (to the larger of twice its size and the size needed); reading takes bits at the
// position. Reading past the end of the written (or given) data raises ErrorX that names what was
// being read ("Unexpected end of bit stream while reading a 32-bit word"); it never makes up bits,
// and the position is left where the failed read began.
// The bit order and encodings are fixed in FORMAT.md:
// - bit p of the stream is bit p % 8 (least significant first) of byte p / 8;
// - an n-bit field puts its value's bit j at position p + j, so an aligned 32-bit word reads as a
//   little-endian uint32;
// - signed words are two's complement 32-bit words; floats their IEEE-754 bits as 32-bit words;
// - PutString: a 32-bit byte count, then the bytes as 8-bit fields;
// - WriteString(stream, text, 0): the bytes as 8-bit fields followed by one zero byte.
// Not thread-safe.

#include <cstddef>
#include <cstdint>

#include "platform/core/CString.h"

namespace zel {

class BitStream {
public:
    static constexpr int kReadMode = 10;
    static constexpr int kWriteMode = 11;

    // An empty stream for writing, with room for `initialBytes`.
    explicit BitStream(std::size_t initialBytes = 0);
    // A stream over a copy of `size` bytes, positioned at bit 0, for reading (writing is allowed and
    // overwrites or extends).
    BitStream(const void* data, std::size_t size);
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    // Hooks for streams over other storage, in this order. Overflow makes room for `bits` more bits
    // at the position; Underflow answers whether `bits` more bits can be read at the position.
    virtual void Overflow(std::size_t bits);
    virtual bool Underflow(std::size_t bits);
    // Position 0 and the open mode: kWriteMode (11) also drops the data, to write anew; any other
    // mode (kReadMode 10, or 0) keeps it, to read it from the start.
    virtual void Reset(int mode = 0);
    // Nothing to flush for a memory stream.
    virtual void Sync();
    virtual ~BitStream();
    // Overwrites the 32-bit word at bit position `bitPos` without moving; ErrorX when the word does
    // not lie within the data.
    virtual void Replace32(std::size_t bitPos, uint32_t value);

    // Single bits.
    void PutBit(bool bit);
    bool GetBit();
    // n-bit fields, 0 <= n <= 32 (a wider field raises ErrorX; PutBits keeps the low n bits of the
    // value).
    void PutBits(uint32_t value, int n);
    uint32_t GetBits(int n);
    // 32-bit words.
    void bit_put_32(uint32_t value) { PutBits(value, 32); }
    uint32_t bit_get_32() { return GetBits32("a 32-bit word"); }
    void Put32(uint32_t value) { PutBits(value, 32); }
    uint32_t Get32() { return GetBits32("a 32-bit word"); }
    void PutSig32(int32_t value) { PutBits(uint32_t(value), 32); }
    int32_t GetSig32() { return int32_t(GetBits32("a signed 32-bit word")); }
    void PutFloat(float value);
    float GetFloat();
    // Text as a 32-bit byte count and the bytes.
    void PutString(strptr text);
    cstring GetString();
    // Raw bytes as 8-bit fields (any bit position).
    void PutBytes(const void* data, std::size_t size);
    void GetBytes(void* data, std::size_t size);

    // Bit position; SetBitPos may go anywhere up to the end of the data (ErrorX beyond it).
    std::size_t GetBitPos() const { return pos_; }
    void SetBitPos(std::size_t pos);
    // Bits of data (the furthest bit ever written, or the size given).
    std::size_t GetBitCount() const { return end_; }
    std::size_t BitsLeft() const { return end_ > pos_ ? end_ - pos_ : 0; }
    // The data bytes (the last byte is padded with zero bits).
    const uint8_t* GetData() const { return buf_; }
    std::size_t GetByteCount() const { return (end_ + 7) / 8; }
    std::size_t GetCapacityBytes() const { return cap_; }
    // The mode of the last Reset (0 before any).
    int GetMode() const { return mode_; }

protected:
    // Reads n bits after checking; `what` names the value in the error message.
    uint32_t GetChecked(int n, const char* what);
    uint32_t GetBits32(const char* what) { return GetChecked(32, what); }
    [[noreturn]] void FailEnd(const char* what) const;

    uint8_t* buf_ = nullptr;
    std::size_t cap_ = 0; // bytes
    std::size_t pos_ = 0; // bits
    std::size_t end_ = 0; // bits
    int mode_ = 0;
};

// A memory bit stream (the same as BitStream; the name callers of the file format use).
using MemBitStream = BitStream;

// IOBitStream: a bit stream over an outside source or sink, which a subclass supplies.
// Reading asks Refill for more bytes, one chunk (bufferBytes, or 4096) at a time, whenever the data
// runs short (a read fails with ErrorX only when Refill delivers nothing); the bytes read stay in
// memory, so positions are absolute, and the buffer grows only with what the source delivered.
// Writing keeps the data in memory; Sync hands the bytes not yet handed out to WriteOut (call it
// once writing is done: bytes already handed out are not handed out again, also when changed).
// Added virtual operations, after those of BitStream: Refill, WriteOut.
class IOBitStream : public BitStream {
public:
    explicit IOBitStream(std::size_t bufferBytes = 10240);

    bool Underflow(std::size_t bits) override;
    void Reset(int mode = 0) override;
    // Hands the pending bytes to WriteOut; ErrorX when it takes fewer.
    void Sync() override;
    // Delivers up to `n` bytes into `buffer`; answers how many (0: the source is exhausted).
    virtual std::size_t Refill(std::size_t n, void* buffer);
    // Takes `n` bytes from `buffer`; answers how many it took.
    virtual std::size_t WriteOut(std::size_t n, const void* buffer);

private:
    std::size_t chunk_;
    std::size_t flushed_ = 0; // bytes handed to WriteOut
};

// Text as bytes ending with a zero byte (mode 0; other modes are not defined and raise ErrorX).
void WriteString(BitStream& stream, const char* text, int mode = 0);
// Reads a text written by WriteString; ErrorX at the end of the data before the zero byte.
void ReadString(BitStream& stream, cstring& text, int mode = 0);

} // namespace zel
