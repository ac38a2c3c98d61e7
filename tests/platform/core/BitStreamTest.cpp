/*
 * Checks that a bit stream writes a fixed byte layout, gives back what was put in, and fails
 * cleanly when data runs out. A table of small writes is compared byte by byte. Random records are
 * built as two parallel lists of closures, one writing and one reading, so the reads must run in
 * the order of the writes. The same records are then cut at each byte length, and a second table
 * checks the exact error text and the position after a failed read.
 */
#include "platform/core/BitStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "platform/core/ErrorX.h"
#include "tests/support/CaseNames.h"

namespace zel {
namespace {

// Copies whole bytes, so a last byte that is only partly filled is included with its unused high
// bits.
std::vector<uint8_t> Bytes(const BitStream& s) {
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetByteCount());
}

struct FrozenCase {
    const char* name;
    std::function<void(BitStream&)> write;
    std::vector<uint8_t> bytes;
};

void PrintTo(const FrozenCase& c, std::ostream* os) {
    *os << c.name;
}

class BitStreamFrozen : public ::testing::TestWithParam<FrozenCase> {};

// The bytes of FORMAT.md: a change here breaks every stored file.
TEST_P(BitStreamFrozen, WritesTheDocumentedBytes) {
    BitStream s;
    GetParam().write(s);
    EXPECT_EQ(Bytes(s), GetParam().bytes);
}

// Bits fill each byte from the lowest up: 1, 0, 1 gives 0x05. In UnalignedWord the leading bit
// shifts the word by one, so its bit 0 lands in bit 1 of the first byte (0x03) and its bit 31 in
// bit 0 of the fifth (0x01). In Field, 5 takes bits 0 to 2 and nine ones take bits 3 to 11, giving
// 0xFD and 0x0F. PutString stores a 32-bit length first; WriteString with 0 stores an end byte
// instead.
INSTANTIATE_TEST_SUITE_P(
    Table, BitStreamFrozen,
    ::testing::Values(
        FrozenCase{"Bits", [](BitStream& s) { s.PutBit(1), s.PutBit(0), s.PutBit(1); }, {0x05}},
        FrozenCase{"Word", [](BitStream& s) { s.Put32(0x12345678); }, {0x78, 0x56, 0x34, 0x12}},
        FrozenCase{"UnalignedWord",
                   [](BitStream& s) { s.PutBit(1), s.Put32(0x80000001u); },
                   {0x03, 0x00, 0x00, 0x00, 0x01}},
        FrozenCase{"Signed", [](BitStream& s) { s.PutSig32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        FrozenCase{"String", [](BitStream& s) { s.PutString("ab"); }, {0x02, 0x00, 0x00, 0x00, 0x61, 0x62}},
        FrozenCase{"ZeroTerminated", [](BitStream& s) { WriteString(s, "ab", 0); }, {0x61, 0x62, 0x00}},
        FrozenCase{"Field", [](BitStream& s) { s.PutBits(5, 3), s.PutBits(0x1FF, 9); }, {0xFD, 0x0F}},
        FrozenCase{"Float", [](BitStream& s) { s.PutFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}}),
    zel::test::CaseName());

// A record of every kind of field at changing bit offsets; written and read by the same list.
struct Record {
    std::vector<std::function<void(BitStream&)>> write;
    std::vector<std::function<void(BitStream&)>> read; // each checks what it reads
};

// Draws 40 fields from a seeded generator, so a seed names one repeatable record. Each case pushes
// one writer and one reader, which keeps both lists the same length and in step. The closures
// capture by value because they run after the loop variables are gone.
Record MakeRecord(unsigned seed) {
    std::mt19937 rng(seed);
    Record r;
    for (int i = 0; i < 40; ++i) {
        uint32_t v = rng();
        switch (rng() % 7) {
        case 0:
            r.write.push_back([v](BitStream& s) { s.PutBit(v & 1); });
            r.read.push_back([v](BitStream& s) { EXPECT_EQ(s.GetBit(), bool(v & 1)); });
            break;
        case 1: {
            int n = int(v % 33);
            // The width runs from 0 to 32. Shifting a 32-bit one by 32 is undefined, so the full
            // width skips the mask; a width of 3 keeps v & 7, and a width of 0 expects 0.
            uint32_t masked = n == 32 ? v : (v & ((1u << n) - 1));
            // Passes the unmasked value, so the test also proves that PutBits drops the bits above
            // the width.
            r.write.push_back([v, n](BitStream& s) { s.PutBits(v, n); });
            r.read.push_back([masked, n](BitStream& s) { EXPECT_EQ(s.GetBits(n), masked); });
            break;
        }
        case 2:
            r.write.push_back([v](BitStream& s) { s.bit_put_32(v); });
            r.read.push_back([v](BitStream& s) { EXPECT_EQ(s.bit_get_32(), v); });
            break;
        case 3:
            r.write.push_back([v](BitStream& s) { s.PutSig32(int32_t(v)); });
            r.read.push_back([v](BitStream& s) { EXPECT_EQ(s.GetSig32(), int32_t(v)); });
            break;
        case 4: {
            cstring text;
            for (uint32_t k = 0; k < v % 12; ++k)
                text.Add(char(rng() & 0xFF)); // any byte, zero included
            r.write.push_back([text](BitStream& s) { s.PutString(text); });
            r.read.push_back([text](BitStream& s) { EXPECT_EQ(s.GetString(), text); });
            break;
        }
        case 5: {
            cstring text;
            // Letters only: a zero byte inside the text would end it early when read back.
            for (uint32_t k = 0; k < v % 9; ++k)
                text.Add(char('a' + rng() % 26));
            r.write.push_back([text](BitStream& s) { WriteString(s, text.c_str(), 0); });
            r.read.push_back([text](BitStream& s) {
                // Starts with old text to show that ReadString replaces the target and does not
                // append to it.
                cstring got("old");
                ReadString(s, got, 0);
                EXPECT_EQ(got, text);
            });
            break;
        }
        default: {
            float f;
            // Any bit pattern may come up here, NaN included. NaN is unequal to itself, so the
            // reader compares the 32 bits and not the float values.
            std::memcpy(&f, &v, 4);
            r.write.push_back([f](BitStream& s) { s.PutFloat(f); });
            r.read.push_back([v](BitStream& s) {
                float g = s.GetFloat();
                uint32_t bits;
                std::memcpy(&bits, &g, 4);
                EXPECT_EQ(bits, v);
            });
        }
        }
    }
    return r;
}

class BitStreamRecord : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        // Runs before each test body, so both tests start from a stream that already holds the
        // whole record.
        record = MakeRecord(GetParam());
        for (auto& w : record.write)
            w(written);
    }
    Record record;
    BitStream written{3}; // small: the buffer grows many times
};

TEST_P(BitStreamRecord, RoundTripsEveryField) {
    // This stream knows only a byte count, so up to 7 padding bits may remain after the last
    // field. A record of 1001 bits, for example, takes 126 bytes, or 1008 bits, and leaves 7.
    BitStream in(written.GetData(), written.GetByteCount());
    for (auto& r : record.read)
        r(in);
    EXPECT_LT(written.GetBitCount() - in.GetBitPos(), 8u);
    // Reads the original stream again from its start. It knows its exact bit count, so here the
    // position must match to the bit.
    written.Reset(0);
    for (auto& r : record.read)
        r(written);
    EXPECT_EQ(written.GetBitPos(), written.GetBitCount());
}

// The last byte holds at least one written bit, so dropping even that byte must make some read run
// out. Fields in front of the cut must still read correctly, since each reader checks its value.
TEST_P(BitStreamRecord, EveryTruncatedPrefixRaisesErrorX) {
    std::size_t n = written.GetByteCount();
    for (std::size_t k = 0; k < n; ++k) {
        BitStream in(written.GetData(), k);
        bool raised = false;
        try {
            for (auto& r : record.read)
                r(in);
        } catch (const ErrorX& e) {
            raised = true;
            // Searches for the common start of the message only, because the field that hits the
            // end changes with the cut.
            EXPECT_NE(e.GetMessage().Find("Unexpected end of bit stream while reading "), -1) << e.what();
        }
        EXPECT_TRUE(raised) << "prefix of " << k << " bytes read without error";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, BitStreamRecord, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u),
                         [](const ::testing::TestParamInfo<unsigned>& i) {
                             // Test names may hold only letters, digits and underscores, hence a
                             // plain name such as Seed3.
                             return "Seed" + std::to_string(i.param);
                         });

struct ShortCase {
    std::vector<uint8_t> data;
    std::function<void(BitStream&)> read;
    const char* message;
};

// googletest calls this to print a parameter; without it the case would show up as raw bytes.
void PrintTo(const ShortCase& c, std::ostream* os) {
    *os << c.message;
}

class BitStreamShort : public ::testing::TestWithParam<ShortCase> {};

// Each case starts at bit 0 and must be back there after the error. This matters most for reads in
// several steps: with four 0xFF bytes and one character, GetString gets through the length and
// fails on the characters, yet the position must be 0 and not 32.
TEST_P(BitStreamShort, NamesWhatWasReadAndKeepsThePosition) {
    BitStream s(GetParam().data.data(), GetParam().data.size());
    try {
        GetParam().read(s);
        // FAIL returns from the test body, so the position check below runs only after an error
        // was caught.
        FAIL() << "no error";
    } catch (const ErrorX& e) {
        EXPECT_EQ(e.GetMessage(), GetParam().message);
    }
    EXPECT_EQ(s.GetBitPos(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BitStreamShort,
    ::testing::Values(
        ShortCase{{}, [](BitStream& s) { s.GetBit(); }, "Unexpected end of bit stream while reading a bit"},
        ShortCase{{1, 2, 3},
                  [](BitStream& s) { s.bit_get_32(); },
                  "Unexpected end of bit stream while reading a 32-bit word"},
        ShortCase{{1},
                  [](BitStream& s) { s.GetBits(9); },
                  "Unexpected end of bit stream while reading a 9-bit field"},
        ShortCase{{},
                  [](BitStream& s) { s.GetBits(8); },
                  "Unexpected end of bit stream while reading an 8-bit field"},
        ShortCase{{1, 2},
                  [](BitStream& s) { s.GetSig32(); },
                  "Unexpected end of bit stream while reading a signed 32-bit word"},
        ShortCase{
            {1}, [](BitStream& s) { s.GetFloat(); }, "Unexpected end of bit stream while reading a float"},
        ShortCase{{0xFF, 0xFF, 0xFF, 0xFF, 'a'},
                  [](BitStream& s) { s.GetString(); },
                  "Unexpected end of bit stream while reading string characters"},
        ShortCase{{5, 0},
                  [](BitStream& s) { s.GetString(); },
                  "Unexpected end of bit stream while reading a string length"},
        ShortCase{{'a', 'b'},
                  [](BitStream& s) {
                      cstring text;
                      ReadString(s, text, 0);
                  },
                  "Unexpected end of bit stream while reading a zero-terminated string"},
        ShortCase{{1, 2},
                  [](BitStream& s) {
                      // Room for all three bytes asked for, although the stream holds two.
                      uint8_t b[3];
                      s.GetBytes(b, 3);
                  },
                  "Unexpected end of bit stream while reading raw bytes"}),
    zel::test::PrintedName());

TEST(BitStream, ReplaceAndPositionsStayInsideTheData) {
    BitStream s;
    s.PutBit(1);
    s.Put32(0);
    s.Put32(7);
    // Overwrites the first word, bits 1 to 32, in place. The position stays at 65, which is 1 + 32
    // + 32, and the second word must still read as 7.
    s.Replace32(1, 0xDEADBEEF);
    EXPECT_EQ(s.GetBitPos(), 65u);
    s.SetBitPos(1);
    EXPECT_EQ(s.Get32(), 0xDEADBEEFu);
    EXPECT_EQ(s.Get32(), 7u);
    // The data ends at bit 65, so 66 is one past it. Replacing 32 bits at 40 would reach bit 71,
    // and a single field holds at most 32 bits.
    EXPECT_THROW(s.SetBitPos(66), ErrorX);
    EXPECT_THROW(s.Replace32(40, 1), ErrorX);
    EXPECT_THROW(s.GetBits(33), ErrorX);
    EXPECT_THROW(s.PutBits(1, 33), ErrorX);
    BitStream big(16);
    // 1000 words of 4 bytes are far more than the initial size, so the buffer has to grow while
    // keeping the words already written.
    for (int i = 0; i < 1000; ++i)
        big.Put32(uint32_t(i));
    EXPECT_EQ(big.GetByteCount(), 4000u);
    EXPECT_GE(big.GetCapacityBytes(), 4000u);
    big.Reset(BitStream::kReadMode); // keeps the data, from the start
    EXPECT_EQ(big.GetBitPos(), 0u);
    EXPECT_EQ(big.Get32(), 0u);
    EXPECT_EQ(big.Get32(), 1u);
    big.Reset(BitStream::kWriteMode); // drops it
    EXPECT_EQ(big.GetMode(), BitStream::kWriteMode);
    EXPECT_EQ(big.GetBitCount(), 0u);
    EXPECT_THROW(big.GetBit(), ErrorX);
    big.PutBit(1);
    EXPECT_EQ(big.GetData()[0], 1); // no stale bits of the old data
}

} // namespace
} // namespace zel
