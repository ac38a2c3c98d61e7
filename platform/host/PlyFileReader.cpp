// The PLY reader: the header, then every element row in one pass over the bytes (ASCII a row a line, or
// binary in either byte order). Counts and list lengths are checked against what the rest of the file
// holds before they are used, vertex indices against the vertex count. Of the elements it keeps the
// vertex positions (x, y, z), a pair of texture coordinates per vertex (u/v, s/t, texture_u/texture_v or
// texture_s/texture_t) and the faces' vertex lists (vertex_indices or vertex_index); the rest is read
// past.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/host/MeshFileParse.h"

namespace zel::meshfile {
namespace {

// Used for two tests: a single count larger than the whole file, and a count whose rows cannot fit
// into the bytes after the header.
constexpr const char* kTooMany = "the header declares more elements than the file holds";

enum class PlyFormat { Ascii, LittleEndian, BigEndian };

// What a property is read for.
enum class Role { None, X, Y, Z, U, V, FaceIndices };

// For a list, size, isFloat and itemSigned describe the items, while countSize and countSigned
// describe the length stored in front of them. A plain value leaves the two count fields at their
// defaults.
struct PlyProperty {
    std::string name;
    bool list = false;
    int countSize = 0; // bytes of the list's count (lists only)
    bool countSigned = false;
    int size = 0; // bytes of the value, or of each list item
    bool isFloat = false;
    bool itemSigned = false;
    Role role = Role::None;
};

// Properties stay in header order, which is also the order of the values in a row, so both body
// readers simply walk this vector.
struct PlyElement {
    std::string name;
    uint64_t count = 0;
    std::vector<PlyProperty> properties;
};

// The size, float-ness and sign of a PLY type name; false for an unknown one.
bool PlyType(std::string_view t, int& size, bool& isFloat, bool& isSigned) {
    struct Row {
        const char* a;
        const char* b;
        int size;
        bool isFloat, isSigned;
    };
    // Both spellings of a type lead to the same row. The sizes run from 1 to 8, so a known type
    // has no size of 0, and the list check in ReadBinary can divide by it.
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

// The texture-coordinate names a vertex may carry, in order of preference.
constexpr const char* kTexturePairs[][2] = {
    {"u", "v"}, {"s", "t"}, {"texture_u", "texture_v"}, {"texture_s", "texture_t"}};

// Holds the bytes and the name by pointer and reference, so both must outlive the reader. Because
// raw_ is moved out at the end, Read is meant for one call per object.
class PlyReader {
public:
    PlyReader(const char* bytes, std::size_t size, const std::string& name)
        : bytes_(bytes), size_(size), name_(name), lines_(bytes, size) {}

    // The order matters: ReadHeader fills elements_ and body_, and AssignRoles then keeps pointers
    // into elements_, so nothing may be added to that vector afterwards. The body readers depend
    // on the roles and on vertexCount_.
    MeshFileData Read() {
        ReadHeader();
        AssignRoles();
        if (format_ == PlyFormat::Ascii)
            ReadAscii();
        else
            ReadBinary();
        return Assemble(std::move(raw_), name_);
    }

private:
    [[noreturn]] void FailLine(const std::string& what) {
        Fail(name_, "line " + std::to_string(lines_.Number()) + ": " + what);
    }

    // Takes one keyword per line until end_header. The first line must be "ply", so a blank line
    // in front of it is refused, while blank lines further down are skipped. An empty file never
    // enters the loop and is reported as an incomplete header.
    void ReadHeader() {
        std::string_view line;
        bool first = true, ended = false, formatSeen = false;
        while (!ended && lines_.Next(line)) {
            std::string_view rest = line;
            const std::string_view key = NextWord(rest);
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
                if (e.name.empty() || !ParseNumber(NextWord(rest), count) || count < 0)
                    Fail(name_, "a PLY element line has no valid count");
                e.count = uint64_t(count);
                // A first bound that needs neither the format nor the properties, which may not
                // have been read yet. For a binary element without properties the later row check
                // is skipped, so this is what limits its row loop.
                if (e.count > size_) Fail(name_, kTooMany);
                elements_.push_back(std::move(e));
            } else if (key == "property") {
                // A property belongs to the element declared last, and back() on an empty vector
                // would be undefined.
                if (elements_.empty()) FailLine("a property before any element");
                PlyProperty p;
                std::string_view type = NextWord(rest);
                if (type == "list") {
                    p.list = true;
                    bool f = false;
                    // f receives whether the type is a float; a length must be an integer, so
                    // float and double are refused here.
                    if (!PlyType(NextWord(rest), p.countSize, f, p.countSigned) || f)
                        FailLine("a list's count type is not an integer type");
                    type = NextWord(rest);
                }
                // For a list, type now holds the item type, the word after the count type, so one
                // call serves both kinds of property.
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
        if (!ended) Fail(name_, "the PLY header is incomplete (no end_header line)");
        if (!formatSeen) Fail(name_, "the PLY header has no format line");
        // The byte offset just after the end_header line. ReadBinary starts here, whereas
        // ReadAscii carries on with lines_ from the same place.
        body_ = lines_.Offset(bytes_);
        // Every row takes at least a byte (binary: its fixed part) of what follows the header.
        const std::size_t left = size_ - body_;
        for (const PlyElement& e : elements_) {
            // The smallest size of a row. In binary a list adds just its length field, because it
            // may be empty. Three floats make 12 bytes, so with 120 bytes left 10 rows pass and 11
            // fail. Dividing left avoids the overflow that count * row could give.
            uint64_t row = 1;
            if (format_ != PlyFormat::Ascii) {
                row = 0;
                for (const PlyProperty& p : e.properties)
                    row += uint64_t(p.list ? p.countSize : p.size);
            }
            if (row && e.count > left / row) Fail(name_, kTooMany);
        }
    }

    // The kind must match as well as the name, so a list called "x" is not taken for a coordinate.
    // With duplicate names the first one wins; the others keep Role::None and are read past.
    PlyProperty* Find(PlyElement& e, std::string_view name, bool list) {
        for (PlyProperty& p : e.properties)
            if (p.name == name && p.list == list) return &p;
        return nullptr;
    }

    // Marks the properties to keep. Everything else stays at Role::None, but its values still have
    // to be stepped over so that the next ones are found.
    void AssignRoles() {
        for (PlyElement& e : elements_) {
            if (e.name == "vertex") {
                if (vertexElement_) Fail(name_, "the header declares two vertex elements");
                vertexElement_ = &e;
                PlyProperty *x = Find(e, "x", false), *y = Find(e, "y", false), *z = Find(e, "z", false);
                if (!x || !y || !z) Fail(name_, "the vertex element lacks one of x, y and z");
                x->role = Role::X, y->role = Role::Y, z->role = Role::Z;
                for (const auto& pair : kTexturePairs) {
                    PlyProperty *u = Find(e, pair[0], false), *v = Find(e, pair[1], false);
                    // A pair counts when both halves are there: a vertex with u but no v goes on
                    // to try s and t. The break keeps a second pair from writing to the same
                    // slots.
                    if (u && v) {
                        u->role = Role::U, v->role = Role::V;
                        textured_ = true;
                        break;
                    }
                }
            } else if (e.name == "face") {
                if (faceElement_) Fail(name_, "the header declares two face elements");
                faceElement_ = &e;
                PlyProperty* list = Find(e, "vertex_indices", true);
                if (!list) list = Find(e, "vertex_index", true);
                if (!list) Fail(name_, "the face element has no vertex_indices list");
                list->role = Role::FaceIndices;
            }
        }
        if (!vertexElement_ || !faceElement_) Fail(name_, "the file contains no triangles");
        // Taken from the header and not from the rows read so far, so face indices can be checked
        // even when the face element comes before the vertex element.
        vertexCount_ = vertexElement_->count;
    }

    // A vertex's value: kept in the row's slots until the row ends.
    void Take(Role role, double value) {
        switch (role) {
        case Role::X:
            row_[0] = value;
            break;
        case Role::Y:
            row_[1] = value;
            break;
        case Role::Z:
            row_[2] = value;
            break;
        case Role::U:
            row_[3] = value;
            break;
        case Role::V:
            row_[4] = value;
            break;
        default:
            break;
        }
    }

    // Called once the row's properties are read, since x, y and z may come in any order and with
    // other values between them. The test follows the narrowing to float because a finite double
    // can be too large for one.
    void EndVertexRow() {
        float p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = float(row_[k]);
            if (!std::isfinite(p[k])) Fail(name_, "a vertex position is not a finite number");
        }
        raw_.positions.insert(raw_.positions.end(), p, p + 3);
        if (textured_) {
            // A broken coordinate is no reason to refuse the geometry: it reads as 0.
            for (int k = 3; k < 5; ++k) {
                // Two values are pushed per vertex even when one is broken. Skipping one would
                // shift the coordinates of the vertices after it, as FaceCorner uses the vertex
                // index for both.
                const float t = float(row_[k]);
                raw_.texCoords.push_back(std::isfinite(t) ? t : 0.0f);
            }
        }
    }

    // The common check for both formats. It also catches the -1 that IndexAt returns for an
    // unusable float. Texture coordinates are stored per vertex, so the texture reference equals
    // the position reference, or is -1 without them.
    void FaceCorner(uint64_t row, int64_t v) {
        if (v < 0 || uint64_t(v) >= vertexCount_)
            Fail(name_, "face " + std::to_string(row) + ": names vertex " + std::to_string(v) +
                            "; the file has " + std::to_string(vertexCount_) + " vertices");
        raw_.posRefs.push_back(v);
        raw_.texRefs.push_back(textured_ ? v : -1);
    }

    void ReadAscii() {
        for (const PlyElement& e : elements_) {
            for (uint64_t r = 0; r < e.count; ++r) {
                std::string_view line, rest;
                // Blank lines between rows are skipped, and the row number in the message does not
                // count them.
                do {
                    if (!lines_.Next(line))
                        Fail(name_, "the file ends after " + std::to_string(r) + " of its " +
                                        std::to_string(e.count) + " " + e.name + " rows");
                    rest = line;
                } while (rest.find_first_not_of(kSpace) == std::string_view::npos);
                // Where this row's corners will begin in posRefs. EndPolygon gets it after the
                // row, when the corners added since then make up the face.
                const std::size_t first = raw_.posRefs.size();
                for (const PlyProperty& p : e.properties)
                    ReadAsciiProperty(e, p, r, rest);
                if (!NextWord(rest).empty())
                    FailLine(e.name + " " + std::to_string(r) +
                             " holds more values than the header declares");
                // The element is recognised by its address, so e has to stay a reference into
                // elements_; a copy would match neither pointer.
                if (&e == vertexElement_) EndVertexRow();
                if (&e == faceElement_) raw_.EndPolygon(first, 0, textured_);
            }
        }
    }

    // Takes its words off the front of rest, which the caller hands on to the next property. A
    // plain value is treated as a run of one.
    void ReadAsciiProperty(const PlyElement& e, const PlyProperty& p, uint64_t r, std::string_view& rest) {
        const std::string what = e.name + " " + std::to_string(r);
        uint64_t n = 1;
        if (p.list) {
            int64_t count = -1;
            if (!ParseNumber(NextWord(rest), count) || count < 0)
                FailLine(what + ": the length of " + p.name + " is not a count");
            // Every value takes at least two characters of the line: a longer list cannot be there.
            if (uint64_t(count) > rest.size() / 2 + 1) {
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
            if (p.role == Role::FaceIndices) {
                int64_t v = 0;
                if (!ParseNumber(w, v)) FailLine(what + ": a vertex index is not an integer");
                FaceCorner(r, v);
                continue;
            }
            double d = 0;
            // from_chars accepts no leading '+', so it is stepped over; w is not empty at this
            // point. Requiring end to reach the end of the word refuses input such as "1.5x".
            auto [end, ec] = std::from_chars(w.data() + (w[0] == '+'), w.data() + w.size(), d);
            // Out of range is still a number: the position check names it.
            if ((ec != std::errc() && ec != std::errc::result_out_of_range) || end != w.data() + w.size())
                FailLine(what + ": \"" + std::string(w) + "\" is not a number");
            // from_chars leaves d at 0 in this case, so 1e999 would otherwise pass as a coordinate
            // of 0. As infinity, a position is refused and a texture coordinate becomes 0.
            if (ec == std::errc::result_out_of_range) d = std::numeric_limits<double>::infinity();
            Take(p.role, d);
        }
    }

    // A value of `bytes` bytes at `at`, in the file's byte order.
    uint64_t RawAt(std::size_t at, int bytes) const {
        unsigned char b[8] = {};
        std::memcpy(b, bytes_ + at, std::size_t(bytes));
        // Puts the bytes in little-endian order, and the loop then builds the value from the
        // highest one down. Big-endian 01 02 becomes 02 01 and gives 1 * 256 + 2 = 258, whatever
        // the host's own byte order. The caller has checked that the bytes exist.
        if (format_ == PlyFormat::BigEndian) std::reverse(b, b + bytes);
        uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | b[i];
        return v;
    }
    int64_t IntegerAt(std::size_t at, int bytes, bool isSigned) const {
        const uint64_t v = RawAt(at, bytes);
        if (!isSigned || bytes == 8) return int64_t(v);
        // Extends the sign by flipping the top bit and subtracting its weight. For one byte, 254
        // becomes 126 and then 126 - 128 = -2, while 5 becomes 133 and then 5 again.
        const uint64_t sign = uint64_t(1) << (8 * bytes - 1);
        return int64_t(v ^ sign) - int64_t(sign);
    }
    double ValueAt(std::size_t at, const PlyProperty& p) const {
        if (!p.isFloat) return double(IntegerAt(at, p.size, p.itemSigned));
        const uint64_t raw = RawAt(at, p.size);
        if (p.size == 4) {
            // The bits are copied rather than converted: a cast would turn the bit pattern itself
            // into a number.
            const uint32_t w = uint32_t(raw);
            float f;
            std::memcpy(&f, &w, 4);
            return f;
        }
        double d;
        std::memcpy(&d, &raw, 8);
        return d;
    }
    // A list item as a vertex index: an integer, or a float holding one; -1 for anything else.
    int64_t IndexAt(std::size_t at, const PlyProperty& p) const {
        if (!p.isFloat) return IntegerAt(at, p.size, p.itemSigned);
        const double d = ValueAt(at, p);
        // 3.0 gives 3, 2.5 gives -1, and NaN fails the first comparison. The limit lies below
        // 2^63, so the conversion to int64_t stays in range.
        return d >= 0 && d < 9.0e18 && d == std::floor(d) ? int64_t(d) : -1;
    }

    // Rows follow each other without separators, so at must move past every property, kept or not.
    // It does not pass size_, because each step is checked first; that is why size_ - at cannot
    // wrap.
    void ReadBinary() {
        std::size_t at = body_;
        for (const PlyElement& e : elements_) {
            for (uint64_t r = 0; r < e.count; ++r) {
                auto need = [&](uint64_t bytes) {
                    if (bytes > size_ - at)
                        Fail(name_,
                             e.name + " " + std::to_string(r) + ": the file ends early (is it cut short?)");
                };
                const std::size_t first = raw_.posRefs.size();
                for (const PlyProperty& p : e.properties) {
                    if (!p.list) {
                        need(uint64_t(p.size));
                        Take(p.role, ValueAt(at, p));
                        at += std::size_t(p.size);
                        continue;
                    }
                    need(uint64_t(p.countSize));
                    const int64_t count = IntegerAt(at, p.countSize, p.countSigned);
                    at += std::size_t(p.countSize);
                    if (count < 0) Fail(name_, e.name + " " + std::to_string(r) + ": a negative list length");
                    // Dividing the bytes left avoids an overflow in count * size. Once this holds,
                    // the whole list is in the file, so the corner loop and the step past it need
                    // no further check.
                    if (uint64_t(count) > (size_ - at) / uint64_t(p.size))
                        Fail(name_, e.name + " " + std::to_string(r) + ": " + p.name + " declares " +
                                        std::to_string(count) + " values, more than the file holds");
                    // Other lists are not decoded; the step below jumps over their items in one
                    // go.
                    if (p.role == Role::FaceIndices)
                        for (int64_t i = 0; i < count; ++i)
                            FaceCorner(r, IndexAt(at + std::size_t(i) * std::size_t(p.size), p));
                    at += std::size_t(count) * std::size_t(p.size);
                }
                if (&e == vertexElement_) EndVertexRow();
                if (&e == faceElement_) raw_.EndPolygon(first, 0, textured_);
            }
        }
    }

    const char* bytes_;
    std::size_t size_;
    const std::string& name_;
    Lines lines_;
    PlyFormat format_ = PlyFormat::Ascii;
    std::vector<PlyElement> elements_;
    std::size_t body_ = 0;
    // These two point into elements_ and are set by AssignRoles once that vector is complete.
    const PlyElement* vertexElement_ = nullptr;
    const PlyElement* faceElement_ = nullptr;
    uint64_t vertexCount_ = 0;
    bool textured_ = false;
    double row_[5] = {0, 0, 0, 0, 0}; // x, y, z, u, v of the vertex row being read
    RawMesh raw_;
};

} // namespace

MeshFileData ReadPly(const char* bytes, std::size_t size, const std::string& name) {
    return PlyReader(bytes, size, name).Read();
}

} // namespace zel::meshfile
