#pragma once
// Command-line options of orvsimplify, and its help text.
//
// ParseSimplifyOptions reads the arguments after the program name. Options take their value as the next
// argument or after "=" ("--levels 50,10" or "--levels=50,10"); numbers are decimal only. It throws
// zel::ErrorX with a message that names the bad argument for an unknown option, a missing or malformed
// value, a value out of range, a second mesh file, or options that exclude each other.

#include <string>
#include <vector>

namespace orvtools {

// The smallest level a user may ask for, in percent of the input faces.
constexpr double kMinLevelPercent = 1e-4;

struct SimplifyOptions {
    std::string meshFile;                         // the mesh to read; "-": standard input; empty: the torus
    std::string format;                           // "obj", "off" or "ply" for standard input; empty: none
    std::vector<double> levels{50, 25, 10, 5, 1}; // percents of the input faces listed in the table
    int targetFaces = 0;                          // removal stops at this many faces (0: as far as it goes)
    double spatialDist = 1e-4;      // pairing distance of near border vertices (fraction of size)
    std::string method = "quadric"; // the cost method: "quadric", "moving" or "nonmanifold"
    double distance = -1;           // >= 0: remove only edges at most this long (object units); -1: not given
    bool progress = true;           // show progress (a bar on a terminal, else a line per tenth)
    std::string outputFile;         // write the mesh at the output level here; empty: nothing is written
    double outputPercent = -1;      // the output level in percent of the input faces; -1: not given
    int outputFaces = -1;           // the output level as a face count; -1: not given
    bool json = false;              // print the report as one JSON object instead of the table
    std::string saveFile;           // write the simplified object with its history to this history file
    std::string loadFile;           // read this history file instead of simplifying, and list its levels
    bool quality = false;           // print the quality curve of the simplified mesh after the report
    bool help = false;              // show the help text and do nothing else
    bool version = false;           // show the version and do nothing else
};

SimplifyOptions ParseSimplifyOptions(const std::vector<std::string>& args);

// The text shown by --help (ends with a newline).
std::string SimplifyHelp();

} // namespace orvtools
