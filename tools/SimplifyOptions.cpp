#include "tools/SimplifyOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/core/ErrorX.h"

namespace orvtools {
namespace {

[[noreturn]] void Bad(const std::string& what) {
    throw zel::ErrorX(what + " (see orvsimplify --help)");
}

// The whole text must be a finite number: "12x", "" and "nan" are refused.
double ParseNumber(const std::string& option, const std::string& text) {
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s, &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        Bad("invalid value \"" + text + "\" for " + option);
    return v;
}

std::vector<double> ParseLevels(const std::string& text) {
    std::vector<double> levels;
    std::size_t from = 0;
    for (;;) {
        std::size_t comma = text.find(',', from);
        std::string item = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        double v = ParseNumber("--levels", item);
        if (!(v > 0.0 && v <= 100.0)) Bad("level \"" + item + "\" is not a percent in (0, 100]");
        levels.push_back(v);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return levels;
}

} // namespace

SimplifyOptions ParseSimplifyOptions(const std::vector<std::string>& args) {
    SimplifyOptions o;
    bool filesOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) Bad("option " + a + " needs a value");
            return args[++i];
        };
        // "-" alone, and everything after "--", names a file.
        const bool option = !filesOnly && a.size() > 1 && a[0] == '-';
        if (!option) {
            if (!o.meshFile.empty())
                Bad("only one mesh file may be given (got \"" + o.meshFile + "\" and \"" + a + "\")");
            if (a.empty()) Bad("the mesh file name is empty");
            o.meshFile = a;
        } else if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--levels") {
            o.levels = ParseLevels(value());
        } else if (a == "--target") {
            const std::string& v = value();
            double n = ParseNumber(a, v);
            if (n < 0 || n > double(std::numeric_limits<int>::max()) || n != std::floor(n))
                Bad("invalid face count \"" + v + "\" for --target");
            o.targetFaces = int(n);
        } else if (a == "--spatial-dist") {
            const std::string& v = value();
            o.spatialDist = ParseNumber(a, v);
            if (o.spatialDist < 0.0 || o.spatialDist > 1.0) Bad("--spatial-dist must lie in [0, 1]");
        } else if (a == "--no-progress") {
            o.progress = false;
        } else if (a == "--") {
            filesOnly = true;
        } else {
            Bad("unknown option " + a);
        }
    }
    return o;
}

std::string SimplifyHelp() {
    return "usage: orvsimplify [options] [MESHFILE]\n"
           "\n"
           "Simplifies a triangle mesh into a progressive history: vertices are removed one by one by\n"
           "edge collapses, cheapest first by a quadric error measure, and each collapse is recorded so\n"
           "that every level of detail between the full mesh and the coarsest one can be restored.\n"
           "Shows a progress bar while it works, then a table of levels: faces, vertices, and the time\n"
           "the simplification took to get there and that the history takes to switch to it.\n"
           "\n"
           "MESHFILE is an .obj, .off or .ply file (polygons are split into triangles). Without it the\n"
           "program runs on a built-in torus of 100,000 triangles.\n"
           "\n"
           "options:\n"
           "  --levels LIST        percents of the input faces to list, comma-separated\n"
           "                       (default 50,25,10,5,1)\n"
           "  --target N           stop removing at N faces (default 0: as far as possible)\n"
           "  --spatial-dist D     pair border vertices closer than D times the mesh size, so that\n"
           "                       cracks between touching parts can close (default 0.0001; 0 disables)\n"
           "  --no-progress        no progress bar\n"
           "  -h, --help           this text\n"
           "  --                   the next argument is the mesh file, even if it starts with '-'\n"
           "\n"
           "Exit status: 0 on success, 1 when the mesh cannot be read or simplified, 2 for bad arguments.\n";
}

} // namespace orvtools
