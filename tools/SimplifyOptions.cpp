/*
 * Turns the argument list into a SimplifyOptions, or throws ErrorX with a message at the first
 * thing it cannot accept. ParseSimplifyOptions walks the arguments once, checking each value as it
 * is read through the small parsers, and afterwards checks the combinations, because options may
 * come in any order. When an option is repeated the last value wins. The help text is a separate
 * literal, so a changed option, default or limit has to be changed there too.
 */
#include "tools/SimplifyOptions.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/core/ErrorX.h"

namespace orvtools {
namespace {

// Never returns, so callers can use the checked value right after the test without an else branch.
[[noreturn]] void Bad(const std::string& what) {
    throw zel::ErrorX(what + " (see orvsimplify --help)");
}

// The whole text must be a finite decimal number: "12x", "", "0x10", "+1", "inf" and "nan" are refused.
double ParseNumber(const std::string& option, const std::string& text) {
    double v = 0;
    const char* end = text.data() + text.size();
    // from_chars ignores the locale, so the decimal point is a dot everywhere. It stops at the
    // first character that does not fit, which is why the end position is compared below: "12x"
    // parses as 12 but stops one short.
    auto [at, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
    if (text.empty() || ec != std::errc() || at != end || !std::isfinite(v))
        Bad("invalid value \"" + text + "\" for " + option);
    return v;
}

// Counts go through the number parser, so "1e3" is accepted as 1000, while "2.5" and "-1" are
// refused.
int ParseCount(const std::string& option, const std::string& text) {
    const double n = ParseNumber(option, text);
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined.
    if (n < 0 || n > double(std::numeric_limits<int>::max()) || n != std::floor(n))
        Bad("invalid face count \"" + text + "\" for " + option);
    return int(n);
}

double ParsePercent(const std::string& option, const std::string& text) {
    const double v = ParseNumber(option, text);
    if (!(v > 0.0 && v <= 100.0)) Bad("level \"" + text + "\" is not a percent in (0, 100]");
    if (v < kMinLevelPercent) Bad("level \"" + text + "\" is below the smallest level, 0.0001%");
    return v;
}

// Keeps the levels in the order given, without sorting them or dropping duplicates. "50,25" yields
// "50" from positions 0 to 1, then "25" from position 3. An empty item, as in "50,,10" or after a
// trailing comma, reaches ParsePercent as empty text and is refused, and so is an empty list.
std::vector<double> ParseLevels(const std::string& text) {
    std::vector<double> levels;
    std::size_t from = 0;
    for (;;) {
        std::size_t comma = text.find(',', from);
        std::string item = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        levels.push_back(ParsePercent("--levels", item));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return levels;
}

} // namespace

SimplifyOptions ParseSimplifyOptions(const std::vector<std::string>& args) {
    SimplifyOptions o;
    bool filesOnly = false;
    // The loop runs by index because value() below moves i on when it takes the next argument.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "-" alone, and everything after "--", names a file.
        if (filesOnly || arg.size() < 2 || arg[0] != '-') {
            // A non-empty name is the sign that a mesh file was already given, which is why an
            // empty one has to be refused just below.
            if (!o.meshFile.empty())
                Bad("only one mesh file may be given (got \"" + o.meshFile + "\" and \"" + arg + "\")");
            if (arg.empty()) Bad("the mesh file name is empty");
            o.meshFile = arg;
            continue;
        }
        // "--name=value" is "--name value".
        const std::size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        // Without an equals sign eq is npos and the name is the whole argument. Only arguments
        // starting with two dashes are split, so "-o=x" stays whole and ends as an unknown option.
        const std::string name = arg.substr(0, eq);
        // The optional tells "--output=" from "--output": the first has an empty value and is
        // refused for it, the second takes the next argument.
        std::optional<std::string> inlineValue;
        if (eq != std::string::npos) inlineValue = arg.substr(eq + 1);
        // Call it once per option at most, since each call without an inline value consumes an
        // argument. The next argument is taken even if it starts with a dash, so "--target -5"
        // reaches ParseCount and is refused there as a bad count.
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) Bad("option " + name + " needs a value");
            return args[++i];
        };
        // Every option without a value calls this, so that "--json=1" is an error and the value is
        // not silently dropped.
        auto flag = [&] {
            if (inlineValue) Bad("option " + name + " takes no value");
        };
        if (name == "-h" || name == "--help") {
            flag();
            // Parsing goes on after help or version, so a bad argument elsewhere on the line still
            // throws.
            o.help = true;
        } else if (name == "--version") {
            flag();
            o.version = true;
        } else if (name == "--levels") {
            o.levels = ParseLevels(value());
        } else if (name == "--target") {
            o.targetFaces = ParseCount(name, value());
        } else if (name == "--spatial-dist") {
            o.spatialDist = ParseNumber(name, value());
            // Both ends are allowed, and 0 is meaningful: the help text gives it as the way to
            // disable pairing. NaN needs no test here, as ParseNumber has refused it.
            if (o.spatialDist < 0.0 || o.spatialDist > 1.0) Bad("--spatial-dist must lie in [0, 1]");
        } else if (name == "--method") {
            o.method = value();
            if (o.method != "quadric" && o.method != "moving" && o.method != "nonmanifold")
                Bad("unknown method \"" + o.method + "\" (expected quadric, moving or nonmanifold)");
        } else if (name == "--distance") {
            const std::string v = value();
            o.distance = ParseNumber(name, v);
            // Negative values are refused because the checks after the loop take any distance from
            // 0 up as given.
            if (o.distance < 0) Bad("--distance must not be negative");
        } else if (name == "--no-progress") {
            flag();
            o.progress = false;
        } else if (name == "-o" || name == "--output") {
            o.outputFile = value();
            // An empty name would look like no -o at all to the checks after the loop; the same
            // holds for --save and --load.
            if (o.outputFile.empty()) Bad("the output file name is empty");
        } else if (name == "--level") {
            o.outputPercent = ParsePercent(name, value());
        } else if (name == "--faces") {
            o.outputFaces = ParseCount(name, value());
        } else if (name == "--format") {
            o.format = value();
            if (o.format != "obj" && o.format != "off" && o.format != "ply")
                Bad("unknown format \"" + o.format + "\" (expected obj, off or ply)");
        } else if (name == "--save") {
            o.saveFile = value();
            if (o.saveFile.empty()) Bad("the history file name is empty");
        } else if (name == "--load") {
            o.loadFile = value();
            if (o.loadFile.empty()) Bad("the history file name is empty");
        } else if (name == "--json") {
            flag();
            o.json = true;
        } else if (name == "--quality") {
            flag();
            o.quality = true;
        } else if (arg == "--") {
            // The test is on the whole argument, not on the name, so "--=x" does not end the
            // options but is reported as unknown.
            filesOnly = true;
        } else {
            Bad("unknown option " + name);
        }
    }
    // Zero counts as given for both, so "--faces 0" also conflicts with --level and also needs -o.
    if (o.outputPercent >= 0 && o.outputFaces >= 0) Bad("--level and --faces exclude each other");
    if (o.distance >= 0 && o.method != "quadric")
        Bad("--distance runs a method of its own: it excludes --method");
    if ((o.outputPercent >= 0 || o.outputFaces >= 0) && o.outputFile.empty())
        Bad("--level and --faces choose the level written by -o FILE");
    // --levels remains allowed, since it picks the levels listed for each loaded object.
    if (!o.loadFile.empty() &&
        (!o.meshFile.empty() || !o.saveFile.empty() || !o.outputFile.empty() || o.json))
        Bad("--load reads a history file: no mesh file, --save, -o or --json with it");
    // Together with the next check this ties the two: a format is present exactly when the mesh
    // comes from standard input, as a file name of "-" has no extension to go by.
    if (o.meshFile == "-" && o.format.empty())
        Bad("reading standard input (\"-\") needs --format obj|off|ply");
    if (!o.format.empty() && o.meshFile != "-") Bad("--format is for standard input (\"-\") only");
    return o;
}

// The text holds bare percent signs, so it must be printed as plain text and never used as a
// printf format.
std::string SimplifyHelp() {
    return "usage: orvsimplify [options] [MESHFILE]\n"
           "\n"
           "Simplifies a triangle mesh into a progressive history: vertices are removed one by one by\n"
           "edge collapses, cheapest first by a quadric error measure, and each collapse is recorded so\n"
           "that every level of detail between the full mesh and the coarsest one can be restored.\n"
           "Shows a progress bar while it works, then a table of levels: faces, vertices, and the time\n"
           "the simplification took to get there and that the history takes to switch to it.\n"
           "\n"
           "MESHFILE is an .obj, .off or .ply file (polygons are split into triangles), or \"-\" for\n"
           "standard input (with --format). Without it the program runs on a built-in torus of 100,000\n"
           "triangles.\n"
           "\n"
           "options:\n"
           "  --levels LIST        percents of the input faces to list, comma-separated\n"
           "                       (default 50,25,10,5,1)\n"
           "  --target N           stop removing at N faces (default 0: as far as possible)\n"
           "  --spatial-dist D     pair border vertices closer than D times the mesh size, so that\n"
           "                       cracks between touching parts can close (default 0.0001; 0 disables)\n"
           "  -o, --output FILE    write the mesh at one level as FILE (.obj, .off or .ply, by its\n"
           "                       extension); default level: the finest of --levels\n"
           "  --level PERCENT      the level written by -o, in percent of the input faces\n"
           "  --faces N            the level written by -o: the finest with at most N faces\n"
           "  --format obj|off|ply the format of standard input\n"
           "  --json               print the report as one JSON object on standard output\n"
           "  --save FILE          write the simplified mesh with its history to the history file FILE\n"
           "                       and list its levels\n"
           "  --load FILE          read the history file FILE instead of a mesh and list the levels of\n"
           "                       each object in it (the levels of --levels)\n"
           "  --method NAME        the cost method: quadric (default: the kept vertex stays), moving\n"
           "                       (the kept vertex moves to its quadric optimum; positions kept per\n"
           "                       level), nonmanifold (flops non-manifold fans first)\n"
           "  --distance D         remove only edges at most D long (object units), shortest first\n"
           "  --quality            print the quality curve of the simplified mesh: per projected\n"
           "                       radius in pixels, the fraction of the history it needs\n"
           "  --no-progress        no progress display (a bar on a terminal, else a line per 10%)\n"
           "  --version            the version\n"
           "  -h, --help           this text\n"
           "  --                   the next argument is the mesh file, even if it starts with '-'\n"
           "\n"
           "An option's value follows it as the next argument or after '=' (--levels=50,10). Numbers\n"
           "are decimal.\n"
           "\n"
           "Exit status: 0 on success, 1 when the mesh cannot be read or simplified, 2 for bad arguments.\n";
}

} // namespace orvtools
