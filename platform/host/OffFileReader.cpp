// The OFF reader: an optional keyword ending in "OFF" (with "n" in it a dimension follows, which must be
// 3), the vertex and face counts (and an edge count, not used), then a vertex a line (its first three
// numbers; colours and the like after them are read past) and a face a line (its corner count, the
// corners, anything after them read past). Comments run from '#' to the end of the line.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "platform/host/MeshFileParse.h"

namespace zel::meshfile {
namespace {

constexpr const char* kTooMany = "the header declares more elements than the file holds";

class OffReader {
public:
    OffReader(const char* bytes, std::size_t size, const std::string& name)
        : size_(size), name_(name), lines_(bytes, size) {}

    MeshFileData Read() {
        ReadHeader();
        ReadVertices();
        ReadFaces();
        return Assemble(std::move(raw_), name_);
    }

private:
    [[noreturn]] void FailLine(const std::string& what) {
        Fail(name_, "line " + std::to_string(lines_.Number()) + ": " + what);
    }

    // The next word, reading further lines as needed (comments left out); empty at the end.
    std::string_view Word() {
        for (;;) {
            const std::string_view w = NextWord(rest_);
            if (!w.empty()) return w;
            std::string_view line;
            if (!lines_.Next(line)) return {};
            rest_ = line.substr(0, line.find('#'));
        }
    }
    // The next line that holds anything besides a comment, or false at the end.
    bool Line() {
        std::string_view line;
        while (lines_.Next(line)) {
            rest_ = line.substr(0, line.find('#'));
            if (rest_.find_first_not_of(kSpace) != std::string_view::npos) return true;
        }
        return false;
    }

    // A count of the header. The digits at the start of the word are checked against the file's size
    // first, so that a count too large to be true is named as such whatever follows it.
    uint64_t Count(std::string_view w, const char* what) {
        std::size_t at = !w.empty() && w[0] == '+' ? 1 : 0;
        if (at >= w.size() || !std::isdigit(static_cast<unsigned char>(w[at])))
            FailLine(std::string("the ") + what + " count is missing or not a number");
        uint64_t count = 0;
        for (; at < w.size() && std::isdigit(static_cast<unsigned char>(w[at])); ++at)
            count = std::min<uint64_t>(count * 10 + unsigned(w[at] - '0'), uint64_t(1) << 62);
        if (count > size_) Fail(name_, kTooMany);
        if (at != w.size()) FailLine(std::string("the ") + what + " count is not a number");
        return count;
    }

    void ReadHeader() {
        std::string_view w = Word();
        if (w.find("OFF") != std::string_view::npos) {
            if (w.substr(0, w.find("OFF")).find('n') != std::string_view::npos) {
                int64_t dim = 0;
                if (!ParseNumber(Word(), dim) || dim != 3)
                    FailLine("only three-dimensional OFF files are read");
            }
            w = Word();
        }
        vertices_ = Count(w, "vertex");
        faces_ = Count(Word(), "face");
        rest_ = {}; // the edge count and anything else on the counts line
        if (faces_ && vertices_ == 0) Fail(name_, "faces without vertices");
    }

    void ReadVertices() {
        for (uint64_t v = 0; v < vertices_; ++v) {
            if (!Line())
                Fail(name_, "the file ends after " + std::to_string(v) + " of its " +
                                std::to_string(vertices_) + " vertices");
            float p[3];
            for (float& c : p) {
                const std::string_view w = NextWord(rest_);
                if (w.empty()) FailLine("vertex " + std::to_string(v) + " needs three coordinates");
                double d = 0;
                auto [end, ec] = std::from_chars(w.data() + (w[0] == '+'), w.data() + w.size(), d);
                if ((ec != std::errc() && ec != std::errc::result_out_of_range) || end != w.data() + w.size())
                    FailLine("vertex " + std::to_string(v) + ": \"" + std::string(w) + "\" is not a number");
                c = ec == std::errc() ? float(d) : std::numeric_limits<float>::infinity();
                if (!std::isfinite(c)) FailLine("a vertex position is not a finite number");
            }
            raw_.positions.insert(raw_.positions.end(), p, p + 3);
        }
    }

    void ReadFaces() {
        for (uint64_t f = 0; f < faces_; ++f) {
            if (!Line())
                Fail(name_, "the file ends after " + std::to_string(f) + " of its " + std::to_string(faces_) +
                                " faces");
            const std::string what = "face " + std::to_string(f);
            int64_t n = 0;
            if (!ParseNumber(NextWord(rest_), n) || n < 1)
                FailLine(what + ": the corner count is not a count");
            const std::size_t first = raw_.posRefs.size();
            for (int64_t k = 0; k < n; ++k) {
                const std::string_view w = NextWord(rest_);
                if (w.empty())
                    FailLine(what + " declares " + std::to_string(n) + " corners, the line holds " +
                             std::to_string(k));
                int64_t v = 0;
                if (!ParseNumber(w, v)) FailLine(what + ": \"" + std::string(w) + "\" is not a vertex index");
                if (v < 0 || uint64_t(v) >= vertices_)
                    FailLine(what + " names vertex " + std::to_string(v) + "; the file has " +
                             std::to_string(vertices_) + " vertices");
                raw_.posRefs.push_back(v);
                raw_.texRefs.push_back(-1);
            }
            raw_.EndPolygon(first, 0, false);
        }
    }

    std::size_t size_;
    const std::string& name_;
    Lines lines_;
    std::string_view rest_;
    uint64_t vertices_ = 0, faces_ = 0;
    RawMesh raw_;
};

} // namespace

MeshFileData ReadOff(const char* bytes, std::size_t size, const std::string& name) {
    return OffReader(bytes, size, name).Read();
}

} // namespace zel::meshfile
