// Readers of the core stand-in's outside data, chosen by the first byte (modulo 4).
// 0 and 2: reads the rest as a bit-stream program: 3-bit opcodes, each followed by the field it names. Every
// read past the end must raise ErrorX (never crash or read made-up bits), and the values read, written again
// by the same operations, must give back exactly the bits they were read from. 1: reads data types (fragment
// framing) until ErrorX, with one registered class that reads whatever its fragments hold. 3: reads the rest
// as a registry file; what it accepts must rewrite to a text that reads back to the same text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/Fragments.h"
#include "platform/core/RegKey.h"

using namespace zel;

namespace {

[[noreturn]] void Mismatch() {
    std::abort();
}

// Takes every fragment and reads a word and a string from it, as a careless reader might.
class Greedy : public WithFragments {
public:
    void* CastTo(const GUID&) override { return nullptr; }
    bool Read(FragmentRecord& f) override {
        f.stream->Get32();
        f.stream->GetString();
        return true;
    }
    void Write(FragmentList&) override {}
};

void ReadDataTypes(const uint8_t* data, std::size_t size) {
    static bool registered = [] {
        GetWithFragmentsFactory().Register([]() -> WithFragments* { return new Greedy; }, "Greedy");
        return true;
    }();
    (void)registered;
    BitStream in(data, size);
    try {
        for (;;)
            delete ReadDataType(in);
    } catch (const ErrorX&) {
    }
}

void ReadRegistryText(const uint8_t* data, std::size_t size) {
    cstring once, twice, error;
    if (!RewriteRegistryText(strptr(reinterpret_cast<const char*>(data), size), once, error)) return;
    if (!RewriteRegistryText(once, twice, error) || twice != once) Mismatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* whole, std::size_t wholeSize) {
    if (wholeSize == 0) return 0;
    if ((whole[0] & 3) == 1) {
        ReadDataTypes(whole + 1, wholeSize - 1);
        return 0;
    }
    if ((whole[0] & 3) == 3) {
        ReadRegistryText(whole + 1, wholeSize - 1);
        return 0;
    }
    const uint8_t* data = whole + 1;
    std::size_t size = wholeSize - 1;
    BitStream in(data, size);
    BitStream out;
    std::size_t good = 0; // bits consumed by complete operations
    try {
        for (;;) {
            uint32_t op = in.GetBits(3);
            switch (op) {
            case 0: {
                bool bit = in.GetBit(); // read first: a failed read writes nothing
                out.PutBits(op, 3), out.PutBit(bit);
                break;
            }
            case 1: {
                uint32_t n = in.GetBits(5) + 1; // 1..32
                uint32_t v = in.GetBits(int(n));
                out.PutBits(op, 3), out.PutBits(n - 1, 5), out.PutBits(v, int(n));
                break;
            }
            case 2: {
                uint32_t v = in.bit_get_32();
                out.PutBits(op, 3), out.bit_put_32(v);
                break;
            }
            case 3: {
                int32_t v = in.GetSig32();
                out.PutBits(op, 3), out.PutSig32(v);
                break;
            }
            case 4: {
                cstring s = in.GetString();
                out.PutBits(op, 3), out.PutString(s);
                break;
            }
            case 5: {
                cstring s;
                ReadString(in, s, 0);
                out.PutBits(op, 3);
                WriteString(out, s.c_str(), 0);
                break;
            }
            case 6: {
                float f = in.GetFloat();
                out.PutBits(op, 3), out.PutFloat(f);
                break;
            }
            default: {
                uint8_t bytes[7];
                uint32_t n = in.GetBits(3);
                in.GetBytes(bytes, n);
                out.PutBits(op, 3), out.PutBits(n, 3), out.PutBytes(bytes, n);
            }
            }
            good = in.GetBitPos();
        }
    } catch (const ErrorX&) {
        // The expected end of every input.
    }
    if (out.GetBitCount() != good) Mismatch();
    // Compare the rewritten bits with the consumed prefix of the input.
    std::size_t full = good / 8;
    if (full && std::memcmp(out.GetData(), data, full) != 0) Mismatch();
    if (good % 8) {
        uint8_t mask = uint8_t((1u << (good % 8)) - 1);
        if ((out.GetData()[full] & mask) != (data[full] & mask)) Mismatch();
    }
    return 0;
}
