#pragma once
// Command-line options of orvsimplify, and its help text.
//
// ParseSimplifyOptions reads the arguments after the program name. It throws zel::ErrorX with a message
// that names the bad argument for an unknown option, a missing or malformed value, or a second mesh file.

#include <string>
#include <vector>

namespace orvtools {

struct SimplifyOptions {
    std::string meshFile;                         // the mesh to read; empty: the built-in torus
    std::vector<double> levels{50, 25, 10, 5, 1}; // percents of the input faces listed in the table
    int targetFaces = 0;                          // removal stops at this many faces (0: as far as it goes)
    double spatialDist = 1e-4; // pairing distance of near border vertices (fraction of size)
    bool progress = true;      // draw a progress bar on the terminal
    bool help = false;         // show the help text and do nothing else
};

SimplifyOptions ParseSimplifyOptions(const std::vector<std::string>& args);

// The text shown by --help (ends with a newline).
std::string SimplifyHelp();

} // namespace orvtools
