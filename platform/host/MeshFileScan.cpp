// Structural checks of PLY and OFF files before the parser sees them. The parser trusts the counts of a
// file (it reserves room for them, reads list lengths as given and clamps bad indices), so every count
// and index is checked here against what the file really holds, in one pass over the bytes.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/host/MeshFileParse.h"

namespace zel::meshfile {
namespace {

// The carriage return counts as space because Lines below leaves it at the end of a line.
constexpr std::string_view kSpace = " \t\r";
constexpr const char* kTooMany = "the header declares more elements than the file holds";

// Takes words off the front of the view without copying: "  3 0 1" yields "3" and leaves " 0 1".
// The result points into the caller's bytes.
std::string_view NextWord(std::string_view& line) {
    std::size_t b = line.find_first_not_of(kSpace);
    if (b == std::string_view::npos) {
        line = {};
        return {};
    }
    std::size_t e = line.find_first_of(kSpace, b);
    std::string_view w = line.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
    line.remove_prefix(e == std::string_view::npos ? line.size() : e);
    return w;
}

// The whole word must be used up, so "1.5x" fails while "1e999" passes. from_chars takes no
// leading '+', hence its removal.
bool NumberQ(std::string_view w) {
    if (!w.empty() && w[0] == '+') w.remove_prefix(1);
    double d = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), d);
    // Out of range still is a number (the parser's check of finite values names it).
    return (ec == std::errc() || ec == std::errc::result_out_of_range) && end == w.data() + w.size();
}

// Refuses "3.0", since parsing stops at the dot, and values beyond 64 bits. After a refusal `out`
// may still have been written, so callers must test the result first.
bool IntegerQ(std::string_view w, int64_t& out) {
    if (!w.empty() && w[0] == '+') w.remove_prefix(1);
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && end == w.data() + w.size();
}

// Lines of a text, numbered from 1.
class Lines {
public:
    Lines(const char* bytes, std::size_t size) : rest_(bytes, size) {}
    // "a\n" gives one line and "a\n\n" gives two, the second empty. The number goes up with each
    // line handed out, so messages refer to the line last read.
    bool Next(std::string_view& line) {
        if (rest_.empty()) return false;
        std::size_t e = rest_.find('\n');
        line = rest_.substr(0, e);
        rest_.remove_prefix(e == std::string_view::npos ? rest_.size() : e + 1);
        ++number_;
        return true;
    }
    std::size_t Number() const { return number_; }
    // Once the last header line has been read, this is the first byte of the body, which is where
    // ScanBinary starts.
    std::size_t Offset(const char* base) const { return std::size_t(rest_.data() - base); }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
};

// --- PLY -------------------------------------------------------------------------------------------

enum class PlyFormat { Ascii, LittleEndian, BigEndian };

// One column of an element's rows. A scalar has a fixed width of `size` bytes; a list is a count
// of `countSize` bytes followed by that many items of `size` bytes.
struct PlyProperty {
    std::string name;
    bool list = false;
    int countSize = 0; // bytes of the list's count (lists only)
    bool countSigned = false;
    int size = 0; // bytes of the value, or of each list item
    bool isFloat = false;
    bool itemSigned = false;
};

// Elements and their properties keep header order, because the body stores rows and values in that
// order with nothing to name them.
struct PlyElement {
    std::string name;
    uint64_t count = 0;
    std::vector<PlyProperty> properties;
    // Picks the lists whose items are checked against the vertex count. Items of other lists are
    // only checked as numbers in ASCII and stepped over in binary.
    bool faceIndices(const PlyProperty& p) const {
        return name == "face" && p.list && (p.name == "vertex_indices" || p.name == "vertex_index");
    }
};

// The size, float-ness and sign of a PLY type name; false for an unknown one.
bool PlyType(std::string_view t, int& size, bool& isFloat, bool& isSigned) {
    struct Row {
        const char* a;
        const char* b;
        int size;
        bool isFloat, isSigned;
    };
    // Both spellings of a type share a row: "uchar" and "uint8" each give one unsigned byte. The
    // only 8-byte type is a floating-point one.
    static constexpr Row kTypes[] = {
        {"char", "int8", 1, false, true},    {"uchar", "uint8", 1, false, false},
        {"short", "int16", 2, false, true},  {"ushort", "uint16", 2, false, false},
        {"int", "int32", 4, false, true},    {"uint", "uint32", 4, false, false},
        {"float", "float32", 4, true, true}, {"double", "float64", 8, true, true},
    };
    for (const Row& r : kTypes)
        if (t == r.a || t == r.b) {
            size = r.size, isFloat = r.isFloat, isSigned = r.isSigned;
            return true;
        }
    return false;
}

class PlyScanner {
public:
    // Keeps the pointer and a reference to the name, not copies; both must outlive the scanner.
    // Scan is meant to run once, as it uses up lines_.
    PlyScanner(const char* bytes, std::size_t size, const std::string& name)
        : bytes_(bytes), size_(size), name_(name), lines_(bytes, size) {}

    void Scan() {
        ReadHeader();
        // Done after the whole header because a face element may be declared before the vertices.
        // Without a vertex element the count stays 0 and every face index is refused.
        for (const PlyElement& e : elements_)
            if (e.name == "vertex") vertexCount_ = e.count;
        if (format_ == PlyFormat::Ascii)
            ScanAscii();
        else
            ScanBinary();
    }

private:
    // For text, where the line last read is the one at fault. ScanBinary names the element and row
    // instead, since its body has no lines.
    [[noreturn]] void FailLine(const std::string& what) {
        Fail(name_, "line " + std::to_string(lines_.Number()) + ": " + what);
    }

    // Fills format_, elements_ and body_ up to end_header. The row checks at the end have to wait
    // until then, as they need the format, all properties and the start of the body.
    void ReadHeader() {
        std::string_view line;
        bool first = true, ended = false, formatSeen = false;
        while (!ended && lines_.Next(line)) {
            std::string_view rest = line;
            const std::string_view key = NextWord(rest);
            // The very first line must start with "ply", so even a blank line before it is
            // refused; later blank lines are skipped.
            if (first) {
                if (key != "ply") FailLine("not a PLY file (no \"ply\" line)");
                first = false;
            } else if (key == "format") {
                const std::string_view f = NextWord(rest);
                if (f == "ascii")
                    format_ = PlyFormat::Ascii;
                else if (f == "binary_little_endian")
                    format_ = PlyFormat::LittleEndian;
                else if (f == "binary_big_endian")
                    format_ = PlyFormat::BigEndian;
                else
                    FailLine("unknown PLY format \"" + std::string(f) + "\"");
                formatSeen = true;
            } else if (key == "element") {
                PlyElement e;
                e.name = std::string(NextWord(rest));
                int64_t count = -1;
                if (e.name.empty() || !IntegerQ(NextWord(rest), count) || count < 0)
                    Fail(name_, "a PLY element line has no valid count");
                e.count = uint64_t(count);
                // An early bound from the size of the whole file; the tighter one follows once the
                // body's start and the row widths are known.
                if (e.count > size_) Fail(name_, kTooMany);
                elements_.push_back(std::move(e));
            } else if (key == "property") {
                // A property belongs to the element declared last, so one must exist before back()
                // is used below.
                if (elements_.empty()) FailLine("a property before any element");
                PlyProperty p;
                std::string_view type = NextWord(rest);
                if (type == "list") {
                    // For "property list uchar int vertex_indices", countSize becomes 1, the item
                    // type read next gives size 4, and the name follows. A floating-point count
                    // type is refused through `f`.
                    p.list = true;
                    bool f = false;
                    if (!PlyType(NextWord(rest), p.countSize, f, p.countSigned) || f)
                        FailLine("a list's count type is not an integer type");
                    type = NextWord(rest);
                }
                if (!PlyType(type, p.size, p.isFloat, p.itemSigned))
                    FailLine("unknown property type \"" + std::string(type) + "\"");
                p.name = std::string(NextWord(rest));
                elements_.back().properties.push_back(std::move(p));
            } else if (key == "end_header") {
                ended = true;
            } else if (key != "comment" && key != "obj_info" && !key.empty()) {
                FailLine("unknown header line \"" + std::string(key) + "\"");
            }
        }
        // The parser does not stop at the end of a header that lacks its last line: refuse it here.
        if (!ended) Fail(name_, "the PLY header is incomplete (no end_header line)");
        if (!formatSeen) Fail(name_, "the PLY header has no format line");
        body_ = lines_.Offset(bytes_);
        // Every row takes at least a byte (binary: its fixed part) of what follows the header.
        const std::size_t left = size_ - body_;
        for (const PlyElement& e : elements_) {
            // An ASCII row is taken as one byte at least. A binary row of three floats takes 12,
            // so 1200 bytes left allow 100 rows; a list adds only its count, as it may be empty.
            uint64_t row = 1;
            if (format_ != PlyFormat::Ascii) {
                row = 0;
                for (const PlyProperty& p : e.properties)
                    row += uint64_t(p.list ? p.countSize : p.size);
            }
            // Dividing avoids the overflow that count * row could bring, and testing `row` first
            // avoids dividing by zero for an element without properties. Elements are tested one
            // by one; the scans catch a file too short for all of them together.
            if (row && e.count > left / row) Fail(name_, kTooMany);
        }
    }

    // With 8 vertices, 0 to 7 pass. The sign is tested before the cast, which would turn a
    // negative index into a huge one.
    void CheckIndex(const PlyElement& e, uint64_t row, int64_t v) {
        if (v < 0 || uint64_t(v) >= vertexCount_)
            Fail(name_, e.name + " " + std::to_string(row) + ": names vertex " + std::to_string(v) +
                            "; the file has " + std::to_string(vertexCount_) + " vertices");
    }

    // Expects each row on a line of its own and skips blank lines between rows. The properties
    // take their words from the same `rest` in turn, so what is left after the last one is surplus
    // and refused.
    void ScanAscii() {
        for (const PlyElement& e : elements_) {
            for (uint64_t r = 0; r < e.count; ++r) {
                std::string_view line, rest;
                do {
                    if (!lines_.Next(line))
                        Fail(name_, "the file ends after " + std::to_string(r) + " of its " +
                                        std::to_string(e.count) + " " + e.name + " rows");
                    rest = line;
                } while (rest.find_first_not_of(kSpace) == std::string_view::npos);
                for (const PlyProperty& p : e.properties)
                    ScanAsciiProperty(e, p, r, rest);
                if (!NextWord(rest).empty())
                    FailLine(e.name + " " + std::to_string(r) +
                             " holds more values than the header declares");
            }
        }
    }

    void ScanAsciiProperty(const PlyElement& e, const PlyProperty& p, uint64_t r, std::string_view& rest) {
        const std::string what = e.name + " " + std::to_string(r);
        // A scalar is handled as a list of one, so both share the loop below.
        uint64_t n = 1;
        if (p.list) {
            int64_t count = -1;
            if (!IntegerQ(NextWord(rest), count) || count < 0)
                FailLine(what + ": the length of " + p.name + " is not a count");
            // Every value takes at least two characters of the line: a longer list cannot be there.
            if (uint64_t(count) > rest.size() / 2 + 1) {
                // Counts the words only for the message. With " 0 1 2" left, the limit is 6 / 2 +
                // 1 = 4: a length of 5 fails here, while a length of 4 goes on and fails in the
                // loop when the fourth word is missing.
                std::size_t words = 0;
                for (std::string_view left = rest; !NextWord(left).empty();)
                    ++words;
                FailLine(what + ": " + p.name + " declares " + std::to_string(count) +
                         " values, the line holds " + std::to_string(words));
            }
            n = uint64_t(count);
        }
        for (uint64_t i = 0; i < n; ++i) {
            const std::string_view w = NextWord(rest);
            if (w.empty()) {
                if (p.list)
                    FailLine(what + ": " + p.name + " declares " + std::to_string(n) +
                             " values, the line holds " + std::to_string(i));
                FailLine(what + ": the value of " + p.name + " is missing");
            }
            // Indices must be written as integers, so "2.0" is refused here although it would pass
            // as an ordinary value.
            if (e.faceIndices(p)) {
                int64_t v = 0;
                if (!IntegerQ(w, v)) FailLine(what + ": a vertex index is not an integer");
                CheckIndex(e, r, v);
            } else if (!NumberQ(w)) {
                FailLine(what + ": \"" + std::string(w) + "\" is not a number");
            }
        }
    }

    // A value of `bytes` bytes at `at`, in the file's byte order, as an integer or a double.
    uint64_t RawAt(std::size_t at, int bytes) const {
        // Copied out byte by byte because a value may start at any offset, aligned or not.
        unsigned char b[8] = {};
        std::memcpy(b, bytes_ + at, std::size_t(bytes));
        // From here on the lowest byte comes first, and the shifts give the same value on any
        // machine. Big-endian 00 00 01 02 becomes 02 01 00 00 and then 258.
        if (format_ == PlyFormat::BigEndian) std::reverse(b, b + bytes);
        uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | b[i];
        return v;
    }
    int64_t IntegerAt(std::size_t at, int bytes, bool isSigned) const {
        const uint64_t v = RawAt(at, bytes);
        if (!isSigned || bytes == 8) return int64_t(v);
        // Extends the sign of a narrow value: for the byte 0xFE, sign is 0x80, the xor gives 126,
        // and 126 - 128 = -2.
        const uint64_t sign = uint64_t(1) << (8 * bytes - 1);
        return int64_t(v ^ sign) - int64_t(sign);
    }
    // Lets a floating-point index list through when its values are whole numbers; the bits are
    // copied into a float or double of the same width first.
    int64_t IndexAt(std::size_t at, const PlyProperty& p) const {
        if (!p.isFloat) return IntegerAt(at, p.size, p.itemSigned);
        const uint64_t raw = RawAt(at, p.size);
        double d;
        if (p.size == 4) {
            uint32_t w = uint32_t(raw);
            float f;
            std::memcpy(&f, &w, 4);
            d = f;
        } else {
            std::memcpy(&d, &raw, 8);
        }
        // 2.0 gives 2, while 2.5, negative values and NaN give -1, which CheckIndex refuses. The
        // bound lies below 2^63 and is tested before the cast, which would be undefined for larger
        // values.
        return d >= 0 && d < 9.0e18 && d == double(int64_t(d)) ? int64_t(d) : -1;
    }

    void ScanBinary() {
        std::size_t at = body_;
        for (const PlyElement& e : elements_) {
            for (uint64_t r = 0; r < e.count; ++r) {
                // `at` never passes size_, so the subtraction cannot wrap. Call it before reading
                // or stepping over bytes.
                auto need = [&](uint64_t bytes) {
                    if (bytes > size_ - at)
                        Fail(name_,
                             e.name + " " + std::to_string(r) + ": the file ends early (is it cut short?)");
                };
                for (const PlyProperty& p : e.properties) {
                    if (!p.list) {
                        need(uint64_t(p.size));
                        at += std::size_t(p.size);
                        continue;
                    }
                    need(uint64_t(p.countSize));
                    // The count is stored in the row itself, so each list can have another length
                    // and the next row's start is known only after this one is walked.
                    const int64_t count = IntegerAt(at, p.countSize, p.countSigned);
                    at += std::size_t(p.countSize);
                    if (count < 0) Fail(name_, e.name + " " + std::to_string(r) + ": a negative list length");
                    // With 10 bytes left and 4-byte items, at most 2 fit. Dividing keeps a large
                    // count from overflowing, and once it passes, the index reads and the step
                    // past the list stay inside the file.
                    if (uint64_t(count) > (size_ - at) / uint64_t(p.size))
                        Fail(name_, e.name + " " + std::to_string(r) + ": " + p.name + " declares " +
                                        std::to_string(count) + " values, more than the file holds");
                    // `at` still points to the first item here; it moves past the list only after
                    // the indices are checked.
                    if (e.faceIndices(p))
                        for (int64_t i = 0; i < count; ++i)
                            CheckIndex(e, r, IndexAt(at + std::size_t(i) * std::size_t(p.size), p));
                    at += std::size_t(count) * std::size_t(p.size);
                }
            }
        }
    }

    const char* bytes_;
    std::size_t size_;
    const std::string& name_;
    Lines lines_;
    PlyFormat format_ = PlyFormat::Ascii;
    std::vector<PlyElement> elements_;
    // Set by ReadHeader for ScanBinary; the ASCII scan simply goes on with lines_.
    std::size_t body_ = 0;
    uint64_t vertexCount_ = 0;
};

// --- OFF -------------------------------------------------------------------------------------------

class OffScanner {
public:
    // Holds a reference to the name and views into the bytes, so both must outlive the scanner.
    OffScanner(const char* bytes, std::size_t size, const std::string& name)
        : size_(size), name_(name), lines_(bytes, size) {}

    // The order is fixed: the header supplies the counts that bound both loops, and the faces
    // start at the line where the vertices end.
    void Scan() {
        ReadHeader();
        ScanVertices();
        ScanFaces();
    }

private:
    [[noreturn]] void FailLine(const std::string& what) {
        Fail(name_, "line " + std::to_string(lines_.Number()) + ": " + what);
    }

    // The next word, reading further lines as needed (comments left out); empty at the end.
    std::string_view Word() {
        // Crosses line ends, which lets the keyword and the counts stand on one line or on
        // several. Used for the header only; vertices and faces go line by line through Line.
        for (;;) {
            std::string_view w = NextWord(rest_);
            if (!w.empty() && w[0] != '#') return w;
            std::string_view line;
            if (!lines_.Next(line)) return {};
            rest_ = line.substr(0, line.find('#'));
        }
    }
    // The next line that holds anything besides a comment, or false at the end.
    bool Line() {
        // Drops whatever is left of the current line, so unread words of one row cannot run into
        // the next.
        std::string_view line;
        while (lines_.Next(line)) {
            rest_ = line.substr(0, line.find('#'));
            if (rest_.find_first_not_of(kSpace) != std::string_view::npos) return true;
        }
        return false;
    }

    // A count of the header: the parser reads the digits at the start of the word, whatever follows.
    uint64_t Count(std::string_view w, const char* what) {
        std::size_t at = !w.empty() && w[0] == '+' ? 1 : 0;
        // Accepts "+8" but not "-8" or an empty word, which is what Word returns at the end of the
        // file.
        if (at >= w.size() || !std::isdigit(static_cast<unsigned char>(w[at])))
            FailLine(std::string("the ") + what + " count is missing or not a number");
        uint64_t count = 0;
        for (; at < w.size() && std::isdigit(static_cast<unsigned char>(w[at])); ++at)
            count = std::min<uint64_t>(count * 10 + unsigned(w[at] - '0'), uint64_t(1) << 62);
        if (count > size_) Fail(name_, kTooMany);
        // A word such as "8x" gets this far with count 8 and is refused for its tail.
        if (at != w.size()) FailLine(std::string("the ") + what + " count is not a number");
        return count;
    }

    void ReadHeader() {
        // An optional keyword ending in "OFF" (with "n" in it a dimension comes first), then the vertex
        // and face counts (and an edge count, not used).
        std::string_view w = Word();
        // The keyword may carry a prefix, as in "COFF". Without one, the word already read is the
        // vertex count and goes straight to Count.
        if (w.find("OFF") != std::string_view::npos) {
            // Only a lower-case 'n' ahead of "OFF" announces a dimension, so "nOFF" is followed by
            // one and "NOFF" is not.
            if (w.substr(0, w.find("OFF")).find('n') != std::string_view::npos) {
                int64_t dim = 0;
                if (!IntegerQ(Word(), dim) || dim != 3) FailLine("only three-dimensional OFF files are read");
            }
            w = Word();
        }
        vertices_ = Count(w, "vertex");
        faces_ = Count(Word(), "face");
        rest_ = {}; // the edge count and anything else on the counts line
        // No index could be valid then, so this fails before any face is read.
        if (faces_ && vertices_ == 0) Fail(name_, "faces without vertices");
    }

    void ScanVertices() {
        for (uint64_t v = 0; v < vertices_; ++v) {
            if (!Line())
                Fail(name_, "the file ends after " + std::to_string(v) + " of its " +
                                std::to_string(vertices_) + " vertices");
            // Only the first three words are examined; further values on the line, such as
            // colours, are ignored.
            for (int k = 0; k < 3; ++k) {
                std::string_view c = NextWord(rest_);
                if (c.empty()) FailLine("vertex " + std::to_string(v) + " needs three coordinates");
                if (!NumberQ(c))
                    FailLine("vertex " + std::to_string(v) + ": \"" + std::string(c) + "\" is not a number");
            }
        }
    }

    void ScanFaces() {
        for (uint64_t f = 0; f < faces_; ++f) {
            if (!Line())
                Fail(name_, "the file ends after " + std::to_string(f) + " of its " + std::to_string(faces_) +
                                " faces");
            const std::string what = "face " + std::to_string(f);
            int64_t n = 0;
            // A face of one or two corners passes this check; zero and negative counts do not.
            if (!IntegerQ(NextWord(rest_), n) || n < 1) FailLine(what + ": the corner count is not a count");
            // Needs no limit on n beforehand, because the first missing word ends the loop: "4 0 1
            // 2" fails with 3 corners found. Words after the last corner are not looked at.
            for (int64_t k = 0; k < n; ++k) {
                const std::string_view w = NextWord(rest_);
                if (w.empty())
                    FailLine(what + " declares " + std::to_string(n) + " corners, the line holds " +
                             std::to_string(k));
                int64_t v = 0;
                if (!IntegerQ(w, v)) FailLine(what + ": \"" + std::string(w) + "\" is not a vertex index");
                if (v < 0 || uint64_t(v) >= vertices_)
                    FailLine(what + " names vertex " + std::to_string(v) + "; the file has " +
                             std::to_string(vertices_) + " vertices");
            }
        }
    }

    std::size_t size_;
    const std::string& name_;
    Lines lines_;
    // What is left of the current line, comment removed. Word and Line refill it, and the vertex
    // and face loops take words from it.
    std::string_view rest_;
    uint64_t vertices_ = 0, faces_ = 0;
};

} // namespace

// Returns normally when the file passes and throws through Fail at the first problem. Nothing
// learned in the scan is handed back.
void ScanPly(const char* bytes, std::size_t size, const std::string& name) {
    PlyScanner(bytes, size, name).Scan();
}

void ScanOff(const char* bytes, std::size_t size, const std::string& name) {
    OffScanner(bytes, size, name).Scan();
}

} // namespace zel::meshfile
