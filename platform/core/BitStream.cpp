/*
 * Packs values of any bit width into a growing byte buffer and reads them back, filling each byte
 * from its lowest bit up. Reading and writing share one bit position; the end of the data is also
 * counted in bits, the capacity in bytes. Writers make room through Overflow, and readers ask
 * Underflow first, which IOBitStream answers by fetching more bytes from a source. IOBitStream
 * hands written bytes on only when Sync is called.
 */
#include "platform/core/BitStream.h"

#include <cstring>
#include <limits>

#include "platform/core/ErrorX.h"
#include "platform/core/Memory.h"

namespace zel {

BitStream::BitStream(std::size_t initialBytes) {
    if (initialBytes) {
        buf_ = static_cast<uint8_t*>(malloc_chk(initialBytes));
        std::memset(buf_, 0, initialBytes);
        cap_ = initialBytes;
    }
}

BitStream::BitStream(const void* data, std::size_t size) : BitStream(size) {
    if (size) std::memcpy(buf_, data, size);
    end_ = size * 8;
}

BitStream::~BitStream() {
    free_chk(buf_);
}

void BitStream::Overflow(std::size_t bits) {
    // Counts from the current position and rounds up to whole bytes: 8 bits at position 5 need (5
    // + 8 + 7) / 8 = 2 bytes. Capacity at least doubles, so repeated small writes seldom
    // reallocate.
    std::size_t need = (pos_ + bits + 7) / 8;
    if (need <= cap_) return;
    std::size_t cap = cap_ * 2 > need ? cap_ * 2 : need;
    buf_ = static_cast<uint8_t*>(realloc_chk(buf_, cap));
    // Fresh bytes start zero: writers OR bits into them.
    std::memset(buf_ + cap_, 0, cap - cap_);
    cap_ = cap;
}

bool BitStream::Underflow(std::size_t bits) {
    return pos_ + bits <= end_;
}

void BitStream::Reset(int mode) {
    pos_ = 0;
    mode_ = mode;
    // Write mode discards the data and zeroes the buffer; other modes only rewind and keep the
    // data for reading.
    if (mode == kWriteMode) {
        end_ = 0;
        if (buf_) std::memset(buf_, 0, cap_);
    }
}

void BitStream::Sync() {}

void BitStream::Replace32(std::size_t bitPos, uint32_t value) {
    // With the whole word inside the data, PutBits below neither grows the buffer nor moves the
    // end. The position is then put back, so writing can go on where it was.
    if (bitPos + 32 > end_) throw ErrorX("Bit stream: word to replace lies past the end of the data");
    std::size_t saved = pos_;
    pos_ = bitPos;
    PutBits(value, 32);
    pos_ = saved;
}

void BitStream::FailEnd(const char* what) const {
    throw ErrorX(cstring("Unexpected end of bit stream while reading ") << what);
}

void BitStream::PutBit(bool bit) {
    if ((pos_ >> 3) >= cap_) Overflow(1);
    uint8_t& b = buf_[pos_ >> 3];
    uint8_t m = uint8_t(1u << (pos_ & 7));
    // Clears as well as sets, so a bit written earlier can be overwritten.
    b = bit ? uint8_t(b | m) : uint8_t(b & ~m);
    if (++pos_ > end_) end_ = pos_;
}

bool BitStream::GetBit() {
    if (!Underflow(1)) FailEnd("a bit");
    bool bit = (buf_[pos_ >> 3] >> (pos_ & 7)) & 1u;
    ++pos_;
    return bit;
}

void BitStream::PutBits(uint32_t value, int n) {
    if (n <= 0) return;
    if (n > 32) throw ErrorX("Bit stream: a field wider than 32 bits");
    // Bits above the field are dropped. A width of 32 is left out because shifting a 32-bit value
    // by 32 is undefined.
    if (n < 32) value &= (1u << n) - 1;
    if (pos_ + std::size_t(n) > cap_ * 8) Overflow(std::size_t(n));
    // Byte by byte: the low bits of `value` go to the current byte from its current bit upwards.
    std::size_t p = pos_;
    int left = n;
    while (left > 0) {
        // Writing 13 (binary 1101) in 4 bits at position 6 puts the low 01 into bits 6 and 7 of
        // this byte, then 11 into bits 0 and 1 of the next.
        int shift = int(p & 7);
        int take = 8 - shift < left ? 8 - shift : left;
        uint8_t mask = uint8_t(((1u << take) - 1) << shift);
        uint8_t& b = buf_[p >> 3];
        b = uint8_t((b & ~mask) | ((value << shift) & mask));
        value >>= take;
        p += std::size_t(take);
        left -= take;
    }
    pos_ = p;
    if (pos_ > end_) end_ = pos_;
}

uint32_t BitStream::GetChecked(int n, const char* what) {
    if (n <= 0) return 0;
    // The whole field is checked before any bit is taken, and the position moves only at the end,
    // so a failed read leaves it where it was.
    if (!Underflow(std::size_t(n))) FailEnd(what);
    uint32_t value = 0;
    std::size_t p = pos_;
    int got = 0;
    while (got < n) {
        int shift = int(p & 7);
        int take = 8 - shift < n - got ? 8 - shift : n - got;
        uint32_t bits = (uint32_t(buf_[p >> 3]) >> shift) & ((1u << take) - 1);
        value |= bits << got;
        p += std::size_t(take);
        got += take;
    }
    pos_ = p;
    return value;
}

uint32_t BitStream::GetBits(int n) {
    if (n > 32) throw ErrorX("Bit stream: a field wider than 32 bits");
    char what[32];
    // Builds the field name for the error text in a local buffer: "an 8-bit field", "a 12-bit
    // field". After "a" the second space is overwritten by the first digit, and the 11 bytes
    // copied last include the closing zero.
    bool an = n == 8 || n == 11 || n == 18;
    std::memcpy(what, an ? "an " : "a  ", 3);
    int k = an ? 3 : 2;
    if (n >= 10) what[k++] = char('0' + n / 10);
    what[k++] = char('0' + n % 10);
    std::memcpy(what + k, "-bit field", 11);
    return GetChecked(n, what);
}

void BitStream::PutFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutBits(bits, 32);
}

float BitStream::GetFloat() {
    uint32_t bits = GetChecked(32, "a float");
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void BitStream::PutString(strptr text) {
    // GetString passes the length on as an int, so longer texts are refused here.
    if (text.size() > std::size_t(std::numeric_limits<int32_t>::max()))
        throw ErrorX("Bit stream: text too long to write");
    PutBits(uint32_t(text.size()), 32);
    PutBytes(text.data(), text.size());
}

cstring BitStream::GetString() {
    std::size_t start = pos_;
    uint32_t n = GetChecked(32, "a string length");
    // Check the whole text before allocating: a corrupt count must not ask for gigabytes.
    if (!Underflow(std::size_t(n) * 8)) {
        // Back to before the length, so that a failed read consumes nothing.
        pos_ = start;
        FailEnd("string characters");
    }
    cstring s;
    s.SetLength(int(n));
    GetBytes(s.Chars(), n);
    return s;
}

void BitStream::PutBytes(const void* data, std::size_t size) {
    if (size == 0) return;
    if (pos_ + size * 8 > cap_ * 8) Overflow(size * 8);
    const uint8_t* src = static_cast<const uint8_t*>(data);
    // On a byte boundary a plain copy gives the same layout as writing 8 bits at a time.
    if ((pos_ & 7) == 0) {
        std::memcpy(buf_ + (pos_ >> 3), src, size);
        pos_ += size * 8;
        if (pos_ > end_) end_ = pos_;
        return;
    }
    for (std::size_t i = 0; i < size; ++i)
        PutBits(src[i], 8);
}

void BitStream::GetBytes(void* data, std::size_t size) {
    if (size == 0) return;
    // Checked for the full size up front, so the byte-wise loop cannot fail halfway.
    if (!Underflow(size * 8)) FailEnd("raw bytes");
    uint8_t* dst = static_cast<uint8_t*>(data);
    if ((pos_ & 7) == 0) {
        std::memcpy(dst, buf_ + (pos_ >> 3), size);
        pos_ += size * 8;
        return;
    }
    for (std::size_t i = 0; i < size; ++i)
        dst[i] = uint8_t(GetChecked(8, "raw bytes"));
}

void BitStream::SetBitPos(std::size_t pos) {
    // The end itself is a valid position; there is just nothing left to read there.
    if (pos > end_) throw ErrorX("Bit stream: position past the end of the data");
    pos_ = pos;
}

IOBitStream::IOBitStream(std::size_t bufferBytes)
    : BitStream(bufferBytes), chunk_(bufferBytes ? bufferBytes : 4096) {}

bool IOBitStream::Underflow(std::size_t bits) {
    // Loops because a source may deliver less than asked. When it runs dry the answer is false,
    // but the bytes already fetched stay in the buffer.
    while (pos_ + bits > end_) {
        // Refilled bytes go after the data, which is whole bytes while reading.
        std::size_t endByte = (end_ + 7) / 8;
        // One chunk at a time, however much is wanted: the buffer grows with what the source
        // delivers, so a corrupt count cannot make it ask for gigabytes of room up front.
        std::size_t ask = chunk_;
        if (endByte + ask > cap_) {
            std::size_t saved = pos_;
            // Overflow measures from the current position, so that is moved to the end of the data
            // for the call. The target address is computed afterwards, as the buffer may have
            // moved.
            pos_ = endByte * 8;
            Overflow(ask * 8);
            pos_ = saved;
        }
        std::size_t got = Refill(ask, buf_ + endByte);
        if (got == 0) return false;
        if (got > ask) got = ask; // never trust a source beyond the room it was given
        end_ = (endByte + got) * 8;
    }
    return true;
}

void IOBitStream::Reset(int mode) {
    BitStream::Reset(mode);
    if (mode == kWriteMode) flushed_ = 0;
}

void IOBitStream::Sync() {
    std::size_t n = GetByteCount();
    // Only bytes added since the last Sync go out, and the mark advances only once all of them
    // were taken.
    if (n <= flushed_) return;
    std::size_t taken = WriteOut(n - flushed_, buf_ + flushed_);
    if (taken != n - flushed_)
        throw ErrorX("Cannot write the bit stream: the output took fewer bytes than given");
    flushed_ = n;
}

std::size_t IOBitStream::Refill(std::size_t, void*) {
    // By default there is no source, so reads end with the data at hand. WriteOut below likewise
    // accepts everything and stores nothing.
    return 0;
}

std::size_t IOBitStream::WriteOut(std::size_t n, const void*) {
    return n;
}

void WriteString(BitStream& stream, const char* text, int mode) {
    if (mode != 0) throw ErrorX("WriteString: unknown mode");
    // A null text is written like an empty one, as a single zero byte.
    std::size_t n = text ? std::strlen(text) : 0;
    stream.PutBytes(text, n);
    stream.PutBits(0, 8);
}

void ReadString(BitStream& stream, cstring& text, int mode) {
    if (mode != 0) throw ErrorX("ReadString: unknown mode");
    std::size_t start = stream.GetBitPos();
    // Collected in a local string, so on failure `text` is unchanged and the position returns to
    // the start.
    cstring s;
    for (;;) {
        // Underflow, not BitsLeft: a stream over a source fetches the next byte on demand.
        if (!stream.Underflow(8)) {
            stream.SetBitPos(start);
            throw ErrorX("Unexpected end of bit stream while reading a zero-terminated string");
        }
        uint32_t c = stream.GetBits(8);
        if (c == 0) break;
        s.Add(char(c));
    }
    text = std::move(s);
}

} // namespace zel
