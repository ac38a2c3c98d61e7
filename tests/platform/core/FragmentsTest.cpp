// Data types as named fragments, and bit streams over outside sources and sinks.
#include "platform/core/Fragments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/core/ErrorX.h"

namespace zel {
namespace {

// A data type with a number and a text; a third fragment "strict" reads past its own data.
class Pair : public WithFragments {
public:
    void* CastTo(const GUID& iid) override { return iid == IID_WithFragments ? this : nullptr; }
    bool Read(FragmentRecord& f) override {
        if (f.name == "number") {
            number = f.stream->Get32();
            return true;
        }
        if (f.name == "text") {
            text = f.stream->GetString();
            return true;
        }
        if (f.name == "strict") {
            f.stream->Get32();
            f.stream->Get32();
            return true;
        }
        return false;
    }
    void Write(FragmentList& out) override {
        out.Add("number").data.Put32(number);
        out.Add("text").data.PutString(text);
        if (extra) out.Add(extra).data.PutBits(5, 3);
    }
    uint32_t number = 0;
    cstring text;
    const char* extra = nullptr;
};

class Unregistered : public Pair {};

struct Registration {
    Registration() {
        GetWithFragmentsFactory().Register([]() -> WithFragments* { return new Pair; }, "TestPair");
        GetWithFragmentsFactory().Register([]() -> WithFragments* { return new Pair; }, "TestPairAlias");
    }
} g_registration;

std::unique_ptr<Pair> RoundTrip(Pair& p) {
    BitStream s;
    s.PutBit(1); // off alignment
    WriteDataType(s, &p);
    s.SetBitPos(1);
    WithFragments* back = ReadDataType(s);
    EXPECT_EQ(s.GetBitPos(), s.GetBitCount());
    return std::unique_ptr<Pair>(static_cast<Pair*>(back));
}

TEST(DataType, RoundTripsThroughTheFactory) {
    Pair p;
    p.number = 0xDEADBEEF;
    p.text = "camera";
    std::unique_ptr<Pair> back = RoundTrip(p);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->number, 0xDEADBEEFu);
    EXPECT_EQ(back->text, "camera");
    EXPECT_STREQ(GetWithFragmentsFactory().FindName(p), "TestPair"); // the first name of the class
}

// The framing of FORMAT.md in bytes, written by our own writer: presence word, class name, fragment
// count, then per fragment its name, its length in bits and its bits (here 3 bits, not padded until
// the stream's last byte).
TEST(DataType, FramingInFrozenBytes) {
    Pair p;
    p.number = 0x04030201;
    p.text = "ab";
    p.extra = "x"; // 3 bits: 101
    BitStream s;
    WriteDataType(s, &p);
    const std::vector<uint8_t> expected = {
        0x01, 0x00, 0x00, 0x00,                                         // an object
        0x08, 0x00, 0x00, 0x00, 'T', 'e', 's', 't', 'P', 'a', 'i', 'r', // its class name
        0x03, 0x00, 0x00, 0x00,                                         // three fragments
        0x06, 0x00, 0x00, 0x00, 'n', 'u', 'm', 'b', 'e', 'r',           // "number"
        0x20, 0x00, 0x00, 0x00,                                         // 32 bits
        0x01, 0x02, 0x03, 0x04,                                         // the word
        0x04, 0x00, 0x00, 0x00, 't', 'e', 'x', 't',                     // "text"
        0x30, 0x00, 0x00, 0x00,                                         // 48 bits
        0x02, 0x00, 0x00, 0x00, 'a', 'b',                               // the string
        0x01, 0x00, 0x00, 0x00, 'x',                                    // "x"
        0x03, 0x00, 0x00, 0x00,                                         // 3 bits
        0x05,                                                           // 101, then zero padding
    };
    EXPECT_EQ(std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetByteCount()), expected);
    EXPECT_EQ(s.GetBitCount(), expected.size() * 8 - 5);

    BitStream null;
    WriteDataType(null, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(null.GetData(), null.GetData() + null.GetByteCount()),
              (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(DataType, NullAndUnknownFragments) {
    BitStream s;
    WriteDataType(s, nullptr);
    s.SetBitPos(0);
    EXPECT_EQ(ReadDataType(s), nullptr);
    Pair p;
    p.extra = "future"; // a fragment the reader does not take: skipped
    p.number = 4;
    std::unique_ptr<Pair> back = RoundTrip(p);
    EXPECT_EQ(back->number, 4u);
}

TEST(DataType, FailuresRaiseErrorX) {
    Unregistered u;
    BitStream s;
    EXPECT_THROW(WriteDataType(s, &u), ErrorX);

    BitStream unknown;
    unknown.Put32(1);
    unknown.PutString("NoSuchClass");
    unknown.Put32(0);
    unknown.SetBitPos(0);
    try {
        ReadDataType(unknown);
        FAIL();
    } catch (const ErrorX& e) {
        EXPECT_EQ(e.GetMessage(), "Unknown data type \"NoSuchClass\"");
    }

    Pair strict;
    strict.extra = "strict"; // its reader wants 64 bits of a 3-bit fragment
    BitStream t;
    WriteDataType(t, &strict);
    t.SetBitPos(0);
    EXPECT_THROW(ReadDataType(t), ErrorX);

    BitStream bad;
    bad.Put32(7);
    bad.SetBitPos(0);
    EXPECT_THROW(ReadDataType(bad), ErrorX);
}

TEST(DataType, EveryTruncatedPrefixRaisesErrorX) {
    Pair p;
    p.number = 17;
    p.text = "a text";
    BitStream full;
    WriteDataType(full, &p);
    for (std::size_t k = 0; k < full.GetByteCount(); ++k) {
        BitStream in(full.GetData(), k);
        EXPECT_THROW(delete ReadDataType(in), ErrorX) << k;
    }
}

TEST(DataType, ACorruptFragmentLengthIsCaughtBeforeCopying) {
    BitStream s;
    s.Put32(1);
    s.PutString("TestPair");
    s.Put32(1);
    s.PutString("number");
    s.Put32(0xFFFFFFF0u); // far more bits than follow
    s.Put32(5);
    s.SetBitPos(0);
    try {
        ReadDataType(s);
        FAIL();
    } catch (const ErrorX& e) {
        EXPECT_NE(e.GetMessage().Find("fragment \"number\""), -1) << e.what();
    }
}

// A source that hands out its bytes a few at a time, and a sink that collects them.
class ChunkedStream : public IOBitStream {
public:
    ChunkedStream(std::vector<uint8_t> source, std::size_t step)
        : IOBitStream(4), source_(std::move(source)), step_(step) {}
    std::size_t Refill(std::size_t n, void* buffer) override {
        std::size_t k = std::min({n, step_, source_.size() - next_});
        std::memcpy(buffer, source_.data() + next_, k);
        next_ += k;
        return k;
    }
    std::size_t WriteOut(std::size_t n, const void* buffer) override {
        const auto* b = static_cast<const uint8_t*>(buffer);
        sink.insert(sink.end(), b, b + n);
        return refuse ? n - 1 : n;
    }
    std::vector<uint8_t> sink;
    bool refuse = false;

private:
    std::vector<uint8_t> source_;
    std::size_t step_;
    std::size_t next_ = 0;
};

TEST(IOBitStream, RefillsOnDemandAndFailsOnlyWhenTheSourceEnds) {
    BitStream m;
    m.PutBit(1);
    for (uint32_t i = 0; i < 50; ++i)
        m.Put32(i * 977);
    m.PutString("tail text");
    std::vector<uint8_t> bytes(m.GetData(), m.GetData() + m.GetByteCount());
    ChunkedStream in(bytes, 3);
    in.Reset(BitStream::kReadMode);
    EXPECT_TRUE(in.GetBit());
    for (uint32_t i = 0; i < 50; ++i)
        ASSERT_EQ(in.Get32(), i * 977);
    EXPECT_EQ(in.GetString(), "tail text");
    EXPECT_THROW(in.GetBits(8), ErrorX);
}

// Data types and counted texts come through a source that hands out a few bytes at a time; a count
// that the source cannot back raises ErrorX without room being made for it.
TEST(IOBitStream, ReadsDataTypesAndRefusesCountsBeyondTheSource) {
    Pair p;
    p.number = 77;
    p.text = "through a source";
    BitStream m;
    WriteDataType(m, &p);
    ChunkedStream in(std::vector<uint8_t>(m.GetData(), m.GetData() + m.GetByteCount()), 3);
    in.Reset(BitStream::kReadMode);
    std::unique_ptr<Pair> back(static_cast<Pair*>(ReadDataType(in)));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->number, 77u);
    EXPECT_EQ(back->text, "through a source");

    BitStream lying;
    lying.Put32(0xFFFFFFF0u); // a text of nearly 4 GiB, then 6 bytes
    lying.PutBytes("short", 6);
    ChunkedStream src(std::vector<uint8_t>(lying.GetData(), lying.GetData() + lying.GetByteCount()), 3);
    src.Reset(BitStream::kReadMode);
    EXPECT_THROW(src.GetString(), ErrorX);
    EXPECT_LT(src.GetCapacityBytes(), 1024u);
}

// Zero-terminated texts are read byte by byte as the source delivers them; a source that ends
// before the zero byte raises ErrorX.
TEST(IOBitStream, ReadsZeroTerminatedTextsFromTheSource) {
    BitStream m;
    WriteString(m, "first");
    WriteString(m, "");
    WriteString(m, "cut");
    std::vector<uint8_t> bytes(m.GetData(), m.GetData() + m.GetByteCount() - 1); // no last zero
    ChunkedStream in(bytes, 1);
    in.Reset(BitStream::kReadMode);
    cstring text;
    ReadString(in, text);
    EXPECT_EQ(text, "first");
    ReadString(in, text);
    EXPECT_EQ(text, "");
    std::size_t before = in.GetBitPos();
    EXPECT_THROW(ReadString(in, text), ErrorX);
    EXPECT_EQ(in.GetBitPos(), before);
    EXPECT_EQ(text, "");
}

TEST(IOBitStream, SyncHandsOutEachByteOnceAndReportsAShortWrite) {
    ChunkedStream out({}, 1);
    out.Reset(BitStream::kWriteMode);
    out.Put32(0x04030201);
    out.Sync();
    out.PutBits(0x0605, 16);
    out.Sync();
    out.Sync();
    EXPECT_EQ(out.sink, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    out.refuse = true;
    out.Put32(0);
    EXPECT_THROW(out.Sync(), ErrorX);
}

} // namespace
} // namespace zel
