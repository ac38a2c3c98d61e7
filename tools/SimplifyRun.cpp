/*
 * Runs the simplifier on one object, looks up each requested level in the history it leaves, and
 * turns the result into a table or JSON. SimplifyIntoHistory fills a SimplifyReport; FormatReport
 * and FormatReportJson only read it, and both filter its levels through TableRows, so they list
 * the same rows. The state shared between the calls is the object's history position, where 0 is
 * the coarsest mesh and the maximum the full one. Face and vertex counts hold only for the current
 * position, so a caller must know where the last call left the object.
 */
#include "tools/SimplifyRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numeric>

#include "framework/HostRegistries.h"
#include "framework/OrvExe.h"
#include "platform/core/ErrorX.h"
#include "platform/core/RefPtr.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/VirtHistory.h"
#include "platform/file/HXMQualCurve.h"
#include "simplify/MultiresByDistance.h"
#include "simplify/MultiresGenerator.h"
#include "simplify/QCGenerator.h"
#include "simplify/QuadricMethod1.h"
#include "simplify/ZELMethod.h"

namespace orvtools {
namespace {

using Clock = std::chrono::steady_clock;

// From this many input faces on, finding the levels is announced.
constexpr int kAnnounceFaces = 500000;

double SecondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Passes the generator's fraction to the host's progress object and notes, at every report, how
// far the run has come: the times at which the levels were passed are read from these notes.
class RunProgress final : public zel::DuMultiresProgress {
public:
    struct Note {
        double seconds;
        int remainingFaces;
    };

    // Keeps a reference to the generator, which must therefore outlive this object. The start time
    // is passed in so that the notes share their zero with report.seconds. Without a host
    // executable progress_ stays null and only notes are taken.
    RunProgress(zel::DuMultiresGenerator& generator, Clock::time_point start)
        : generator_(generator), start_(start) {
        if (zel::IOrvExe* exe = zel::GetOrvExe()) progress_ = exe->CreateProgress();
    }

    bool EdgeReport(zel::DuTrans*, float fraction) override {
        if (progress_) progress_->SetValue(fraction);
        // The last report comes after Finish, when the generator has let go of the object.
        if (generator_.GetObject()) notes_.push_back({SecondsSince(start_), generator_.NumRemainingFaces()});
        return true;
    }

    // Ends the bar before anything else is printed.
    void Close() { progress_ = nullptr; }

    const std::vector<Note>& Notes() const { return notes_; }

private:
    zel::DuMultiresGenerator& generator_;
    Clock::time_point start_;
    zel::refptr<zel::IProgress> progress_;
    std::vector<Note> notes_;
};

// Needs historySteps already set and above zero. Fills the position and counts of the rows, then
// the switch times, then the coarsest counts, and puts the object back at full resolution.
void FindLevels(zel::DuTrans& object, SimplifyReport& report) {
    const int maxPos = report.historySteps;
    // Levels by falling face count, so that one walk down the history finds them all.
    std::vector<std::size_t> order(report.levels.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices rather than rows, because the report must keep the order of the options.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return report.levels[a].targetFaces > report.levels[b].targetFaces;
    });
    int pos = object.SetPos(maxPos);
    for (std::size_t i : order) {
        LevelRow& row = report.levels[i];
        // The position carries over to the next level. With 1000 input faces and levels 25 and 50,
        // the walk first stops at the finest position with at most 500 faces, then goes on from
        // there to 250. If position 0 still has too many faces, the row takes the coarsest mesh,
        // so row.faces can exceed row.targetFaces.
        while (pos > 0 && object.GetNumFaces() > row.targetFaces)
            pos = object.SetPos(pos - 1);
        row.pos = pos;
        row.faces = object.GetNumFaces();
        row.vertices = object.GetNumVerts();
    }
    for (LevelRow& row : report.levels) {
        // Going back to the full mesh happens before the clock starts, so a time does not depend
        // on the level measured before it.
        object.SetPos(maxPos);
        Clock::time_point t0 = Clock::now();
        object.SetPos(row.pos);
        row.switchMillis = 1000.0 * SecondsSince(t0);
    }
    object.SetPos(0);
    report.coarsestFaces = object.GetNumFaces();
    report.coarsestVertices = object.GetNumVerts();
    object.SetPos(maxPos);
}

} // namespace

SimplifyReport SimplifyIntoHistory(zel::DuTrans& object, const SimplifyOptions& options) {
    if (object.HasHistoryQ()) throw zel::ErrorX("the object already carries a progressive history");
    SimplifyReport report;
    report.inputFaces = object.GetNumFaces();
    report.inputVertices = object.GetNumVerts();
    for (double percent : options.levels) {
        LevelRow row;
        row.percent = percent;
        // Rounded down, so the target does not exceed the requested share: 50 percent of 999 faces
        // is 499. A tiny share of a small mesh gives 0.
        row.targetFaces = int(std::floor(double(report.inputFaces) * percent / 100.0));
        report.levels.push_back(row);
    }

    zel::refptr<zel::DuMultiresGenerator> generator = zel::CreateMultiresGenerator();
    zel::DuMultiresParams params;
    params.numFaces = options.targetFaces;
    params.writeHistory = true;
    params.spatialDist = options.spatialDist;
    generator->SetParams(params);
    Clock::time_point start = Clock::now();
    RunProgress progress(*generator, start);
    if (options.distance >= 0) {
        // Short edges only: the distance method runs a generator of its own, without progress.
        zel::MultiresByDistance byDistance;
        byDistance.object = &object;
        byDistance.Do(float(options.distance), true, false);
    } else {
        zel::DuQuadricMethod1 moving;
        zel::DuZELMethod nonManifold;
        // For "quadric" neither call is made and the generator keeps its default method.
        if (options.method == "moving") generator->SetMethod(&moving);
        if (options.method == "nonmanifold") generator->SetMethod(&nonManifold);
        generator->Generate(&object, &progress);
        // The generator outlives this block but the two method objects do not, so it must not keep
        // a pointer to them.
        generator->SetMethod(nullptr);
    }
    report.seconds = SecondsSince(start);
    progress.Close();

    if (!object.Invariant(true))
        throw zel::ErrorX("the simplified mesh fails its checks: " + object.InvariantMessage(true));
    // An object without a history counts as zero steps and takes the branch that copies the input
    // counts.
    report.historySteps = object.HasHistoryQ() ? object.GetHistory()->GetMaxPos() : 0;
    if (report.historySteps > 0) {
        // Large meshes take a while here: say what is going on.
        if (report.inputFaces >= kAnnounceFaces) std::fprintf(stderr, "finding the levels...\n");
        Clock::time_point t0 = Clock::now();
        FindLevels(object, report);
        report.levelsSeconds = SecondsSince(t0);
    } else {
        // Nothing was removed: every level shows the whole mesh.
        report.coarsestFaces = report.inputFaces;
        report.coarsestVertices = report.inputVertices;
        for (LevelRow& row : report.levels) {
            row.faces = report.inputFaces;
            row.vertices = report.inputVertices;
        }
    }
    // Progress notes come every 256 collapses or so; the end of the run is the last note.
    std::vector<RunProgress::Note> notes = progress.Notes();
    // Added only now because coarsestFaces was not known earlier. After a run by distance, which
    // takes no notes, it is the only entry, so a level that was reached gets the full running
    // time.
    notes.push_back({report.seconds, report.coarsestFaces});
    for (LevelRow& row : report.levels) {
        // The first note at or below the target gives the time, so it can be late by up to one
        // report interval: with notes of 700 faces at 1.0 s and 480 at 1.2 s, a target of 500
        // reads 1.2. If even the last note is above the target, the time stays -1.
        for (const RunProgress::Note& n : notes) {
            if (n.remainingFaces <= row.targetFaces) {
                row.reachedSeconds = n.seconds;
                break;
            }
        }
    }
    return report;
}

int FindLevelPosition(zel::DuTrans& object, int maxFaces) {
    if (!object.HasHistoryQ()) return 0;
    // Starts from the full mesh wherever the object stood before, so the first position that fits
    // is the finest one.
    int pos = object.SetPos(object.GetHistory()->GetMaxPos());
    while (pos > 0 && object.GetNumFaces() > maxFaces)
        pos = object.SetPos(pos - 1);
    return pos;
}

int OutputTargetFaces(const SimplifyOptions& o, int inputFaces) {
    if (o.outputFaces >= 0) return o.outputFaces;
    // Same rounding as in SimplifyIntoHistory, so the default output matches a target in the
    // table: levels 50, 25 and 10 of 1000 faces give 500. The list must not be empty when
    // outputPercent is negative, since its largest element is dereferenced.
    const double percent =
        o.outputPercent >= 0 ? o.outputPercent : *std::max_element(o.levels.begin(), o.levels.end());
    return int(std::floor(double(inputFaces) * percent / 100.0));
}

std::vector<LevelRow> TableRows(const SimplifyReport& r) {
    std::vector<LevelRow> rows;
    for (const LevelRow& row : r.levels) {
        // Percents are compared exactly and the first of equal rows stays: 50, 100, 50, 10 becomes
        // 50, 10.
        const bool seen = std::any_of(rows.begin(), rows.end(),
                                      [&](const LevelRow& o) { return o.percent == row.percent; });
        if (row.percent != 100.0 && !seen) rows.push_back(row);
    }
    return rows;
}

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer text is cut at 255 characters, which is why FormatReport joins the mesh name outside
    // this call.
    char line[256]; // every line but the first is numbers of bounded width
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

// A JSON string literal.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    // The bytes are read as unsigned because a negative char would count as a control character
    // below. Bytes from 0x80 up, such as UTF-8 sequences, pass through unchanged.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", c);
            out += u;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Seventeen significant digits let a reader get back the exact double, at the price of output such
// as 0.10000000000000001 for 0.1. The value must be finite, as JSON has no form for infinity or
// NaN.
std::string Number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

} // namespace

std::string FormatReport(const SimplifyReport& r, const std::string& meshName) {
    std::string out = meshName + Format(": %d faces, %d vertices\n", r.inputFaces, r.inputVertices);
    out += Format("simplified in %.3f s into a history of %d steps (coarsest: %d faces, %d vertices)\n\n",
                  r.seconds, r.historySteps, r.coarsestFaces, r.coarsestVertices);
    out += Format("%8s %10s %10s %10s %10s %12s %11s\n", "level", "target", "faces", "vertices", "position",
                  "reached s", "switch ms");
    out += Format("%8s %10d %10d %10d %10d %12s %11s\n", "100%", r.inputFaces, r.inputFaces, r.inputVertices,
                  r.historySteps, "0.000", "-");
    for (const LevelRow& row : TableRows(r)) {
        char level[32], reached[32];
        std::snprintf(level, sizeof level, "%g%%", row.percent);
        if (row.reachedSeconds >= 0.0)
            std::snprintf(reached, sizeof reached, "%.3f", row.reachedSeconds);
        else
            std::snprintf(reached, sizeof reached, "not reached");
        out += Format("%8s %10d %10d %10d %10d %12s %11.3f\n", level, row.targetFaces, row.faces,
                      row.vertices, row.pos, reached, row.switchMillis);
    }
    return out;
}

// The names go through Quote because they may hold quotes or backslashes. A level that was not
// reached and an output that was not written appear as null, so their keys are present in every
// report.
std::string FormatReportJson(const SimplifyReport& r, const RunInfo& info) {
    std::string out = "{\"input\": {\"name\": " + Quote(info.input) +
                      ", \"faces\": " + std::to_string(r.inputFaces) +
                      ", \"vertices\": " + std::to_string(r.inputVertices) + "}";
    out += ", \"history\": {\"steps\": " + std::to_string(r.historySteps) +
           ", \"coarsestFaces\": " + std::to_string(r.coarsestFaces) +
           ", \"coarsestVertices\": " + std::to_string(r.coarsestVertices) + "}";
    out += ", \"levels\": [";
    const std::vector<LevelRow> rows = TableRows(r);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LevelRow& row = rows[i];
        out += i ? ", " : "";
        out += "{\"percent\": " + Number(row.percent) + ", \"target\": " + std::to_string(row.targetFaces) +
               ", \"faces\": " + std::to_string(row.faces) +
               ", \"vertices\": " + std::to_string(row.vertices) +
               ", \"position\": " + std::to_string(row.pos) + ", \"reachedSeconds\": " +
               (row.reachedSeconds >= 0 ? Number(row.reachedSeconds) : std::string("null")) +
               ", \"switchMillis\": " + Number(row.switchMillis) + "}";
    }
    out += "]";
    if (info.output.empty()) {
        out += ", \"output\": null";
    } else {
        out += ", \"output\": {\"file\": " + Quote(info.output) +
               ", \"faces\": " + std::to_string(info.outputFaces) +
               ", \"vertices\": " + std::to_string(info.outputVertices) +
               ", \"position\": " + std::to_string(info.outputPosition) + "}";
    }
    out += ", \"timings\": {\"loadSeconds\": " + Number(info.loadSeconds) +
           ", \"simplifySeconds\": " + Number(r.seconds) + ", \"levelsSeconds\": " + Number(r.levelsSeconds) +
           ", \"writeSeconds\": " + Number(info.writeSeconds) + "}}\n";
    return out;
}

std::string QualityCurveText(zel::DuTrans& object) {
    if (object.GetHistory() != nullptr) object.SetPos(object.GetHistory()->GetMaxPos());
    zel::refptr<zel::QCGenerator> generator(zel::CreateQCGenerator());
    generator->Compute(&object, nullptr);
    std::string out = "\nquality curve (projected radius in pixels: fraction of the history needed)\n";
    // The curve is read back from the object. The cast gives null both when nothing is attached
    // and when the attached part is of another type, so one test covers both.
    auto* curve = dynamic_cast<zel::HXMQualCurve*>(object.GetAgg(zel::HXMQualCurve::GetAggID()));
    if (curve == nullptr) return out + "  none: the off-screen renderer is not available\n";
    char line[64];
    for (const zel::QualPoint& p : curve->points) {
        std::snprintf(line, sizeof line, "  radius %5.1f  quality %.4f\n", double(p.radius),
                      double(p.quality));
        out += line;
    }
    return out;
}

} // namespace orvtools
