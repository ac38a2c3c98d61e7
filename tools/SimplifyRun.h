#pragma once
// The main job of orvsimplify: one object simplified into a progressive history, and its levels.
//
// SimplifyIntoHistory runs the library's multires generator (default quadric method, history kept)
// on the object, reporting progress to the progress object of the installed host executable
// (zel::GetOrvExe; none is drawn when there is none). Then it looks up, for every requested level,
// the history position with at most that many faces, and times the switch to it from the full mesh.
// The object ends at full resolution, carrying its history. Throws zel::ErrorX when the object
// already carries a history, or when the finished mesh fails the core's checks.

#include <string>
#include <vector>

#include "tools/SimplifyOptions.h"

namespace zel {
class DuTrans;
}

namespace orvtools {

struct LevelRow {
    double percent = 0.0; // the requested share of the input faces
    int targetFaces = 0;  // that share as a face count
    int pos = 0;          // history position of the level (0: the coarsest)
    int faces = 0;        // live faces and vertices at that position
    int vertices = 0;
    double reachedSeconds = -1.0; // time into the simplification when it got there; -1: never
    double switchMillis = 0.0;    // time to move the history from full resolution to the level
};

struct SimplifyReport {
    int inputFaces = 0;
    int inputVertices = 0;
    int coarsestFaces = 0; // what the history's position 0 shows
    int coarsestVertices = 0;
    int historySteps = 0;         // the history's maximum position (one step per removed vertex)
    double seconds = 0.0;         // the whole simplification, preparation and history writing included
    double levelsSeconds = 0.0;   // finding the levels afterwards
    std::vector<LevelRow> levels; // in the order of the options
};

SimplifyReport SimplifyIntoHistory(zel::DuTrans& object, const SimplifyOptions& options);

// The finest history position whose mesh has at most `maxFaces` faces (the coarsest, 0, when none
// has); the object is left at that position. Without a history: 0, the object unchanged.
int FindLevelPosition(zel::DuTrans& object, int maxFaces);

// The level written by -o: --faces, else --level, else the finest of the listed levels, as a face count.
int OutputTargetFaces(const SimplifyOptions& options, int inputFaces);

// The rows of the table: the requested levels without the full mesh (always listed first) and without
// repeats, in the order given.
std::vector<LevelRow> TableRows(const SimplifyReport& report);

// The report as a table; `meshName` heads it (printed whole, whatever its length).
std::string FormatReport(const SimplifyReport& report, const std::string& meshName);

// What a run did besides the simplification, for the JSON report.
struct RunInfo {
    std::string input;        // the mesh file, "-" for standard input, "built-in torus"
    double loadSeconds = 0;   // reading the mesh
    double levelsSeconds = 0; // finding the levels (inside the simplification's own time)
    std::string output;       // the file written; empty: none
    int outputFaces = 0, outputVertices = 0, outputPosition = 0;
    double writeSeconds = 0;
};

// The quality curve of the object's history, measured from full resolution, as text: a heading, then
// one line per point ("  radius R  quality Q").
std::string QualityCurveText(zel::DuTrans& object);

// The report as one JSON object (ends with a newline).
std::string FormatReportJson(const SimplifyReport& report, const RunInfo& info);

} // namespace orvtools
