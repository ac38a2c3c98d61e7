// orvsimplify's main job on small meshes, and smoke runs of the program itself.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/HostRegistries.h"
#include "platform/core/ErrorX.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/host/HostExe.h"
#include "platform/host/MeshFileReader.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TempFolder.h"
#include "tools/SimplifyRun.h"
#include "tools/meshgen/MeshGen.h"

namespace orvtools {
namespace {

namespace fs = std::filesystem;

// Only positions and triangles are filled in, so these objects carry no texture coordinates or
// parts.
std::unique_ptr<zel::DuTrans> Object(const meshgen::TriMesh& m) {
    zel::MeshFileData data;
    data.positions = m.positions;
    data.triangles.assign(m.indices.begin(), m.indices.end());
    auto object = std::make_unique<zel::DuTrans>();
    zel::BuildMeshObject(data, *object);
    return object;
}

// The recording host executable stands in while a test runs.
class SimplifyRunTest : public testing::Test {
protected:
    void SetUp() override { zel::SetOrvExe(&exe_); }
    // The host is unset before the fixture, and exe_ with it, is destroyed, so no pointer to a
    // dead object stays registered. Each test gets its own fixture and so starts with an empty
    // record of calls.
    void TearDown() override { zel::SetOrvExe(nullptr); }
    zel::host::HostExe exe_;
};

TEST_F(SimplifyRunTest, LevelsMatchTheHistory) {
    auto object = Object(meshgen::MakeTorus(24, 16));
    SimplifyOptions options;
    // The order is deliberately not sorted: the rows must come back in the order asked for, which
    // the indices used further down rely on.
    options.levels = {10, 50, 100, 25};
    SimplifyReport r = SimplifyIntoHistory(*object, options);
    // A 24 by 16 torus has 384 vertices and two triangles for each, 768 in all.
    EXPECT_EQ(r.inputFaces, 768);
    EXPECT_EQ(r.inputVertices, 384);
    ASSERT_GT(r.historySteps, 0);
    ASSERT_EQ(r.levels.size(), 4u);
    // The object is back at full resolution and still sound.
    EXPECT_EQ(object->GetNumFaces(), r.inputFaces);
    // Positions count from 0, the coarsest mesh, up to historySteps, the full one.
    EXPECT_EQ(object->GetPos(), r.historySteps);
    EXPECT_TRUE(object->Invariant(true)) << object->InvariantMessage(true);
    for (const LevelRow& row : r.levels) {
        SCOPED_TRACE(row.percent);
        // The target is cut down to a whole number: 10% of 768 is 76.8, so 76 faces.
        EXPECT_EQ(row.targetFaces, int(r.inputFaces * row.percent / 100));
        EXPECT_LE(row.faces, row.targetFaces);
        EXPECT_GE(row.reachedSeconds, 0.0);
        EXPECT_LE(row.reachedSeconds, r.seconds);
        // The position shows exactly the counts of the row, and one step finer is above the target.
        EXPECT_EQ(object->SetPos(row.pos), row.pos);
        EXPECT_EQ(object->GetNumFaces(), row.faces);
        EXPECT_EQ(object->GetNumVerts(), row.vertices);
        // The full mesh has no finer position to try, which is the case for the 100% row. For the
        // others this check and the limit on row.faces together pin the position: a level coarser
        // than necessary would fail here.
        if (row.pos < r.historySteps) {
            object->SetPos(row.pos + 1);
            EXPECT_GT(object->GetNumFaces(), row.targetFaces);
        }
    }
    EXPECT_EQ(r.levels[2].faces, r.inputFaces); // 100% is the full mesh
    // In the order requested, rows 0, 3 and 1 are 10%, 25% and 50%.
    EXPECT_LT(r.levels[0].faces, r.levels[3].faces);
    EXPECT_LT(r.levels[3].faces, r.levels[1].faces);
    object->SetPos(0);
    EXPECT_EQ(object->GetNumFaces(), r.coarsestFaces);
}

TEST_F(SimplifyRunTest, ProgressRisesToOneThroughTheHost) {
    auto object = Object(meshgen::MakeTorus(40, 30));
    SimplifyIntoHistory(*object, SimplifyOptions{});
    std::vector<float> values;
    for (const std::string& call : exe_.ProgressCalls()) {
        // Calls are recorded as text. A prefix match at position 0 picks out the value updates,
        // and the number starts after the six characters of "value ".
        if (call.rfind("value ", 0) == 0) values.push_back(std::stof(call.substr(6)));
    }
    ASSERT_FALSE(values.empty());
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_GE(values[i], values[i - 1]);
    // A run that ends early must still finish the bar, so the last value counts and not just the
    // rise.
    EXPECT_FLOAT_EQ(values.back(), 1.0f);
    EXPECT_EQ(exe_.LiveProgressCount(), 0); // the progress object was let go
}

TEST_F(SimplifyRunTest, TargetStopsTheRemoval) {
    auto object = Object(meshgen::MakeTorus(24, 16));
    SimplifyOptions options;
    options.targetFaces = 400;
    // Of 768 faces, 60% is 460 and lies above the stop at 400, so it is reached; 10% is 76 and
    // lies below it.
    options.levels = {60, 10};
    SimplifyReport r = SimplifyIntoHistory(*object, options);
    EXPECT_LE(r.coarsestFaces, 400);
    // The lower bound shows that the removal stopped soon after the target and did not run on to
    // the end.
    EXPECT_GT(r.coarsestFaces, 300);
    EXPECT_LE(r.levels[0].faces, r.levels[0].targetFaces);
    // 10% lies below where the removal stopped: the coarsest level, never reached.
    EXPECT_EQ(r.levels[1].faces, r.coarsestFaces);
    EXPECT_EQ(r.levels[1].pos, 0);
    // A negative time marks a level that was never reached, and the report turns it into words.
    EXPECT_LT(r.levels[1].reachedSeconds, 0.0);
    EXPECT_NE(FormatReport(r, "x").find("not reached"), std::string::npos);
}

TEST_F(SimplifyRunTest, RefusesAnObjectThatHasAHistory) {
    auto object = Object(meshgen::MakeTorus(12, 8));
    SimplifyIntoHistory(*object, SimplifyOptions{});
    ASSERT_TRUE(object->HasHistoryQ());
    EXPECT_THROW(SimplifyIntoHistory(*object, SimplifyOptions{}), zel::ErrorX);
    // The refusal must leave the existing history in place.
    EXPECT_TRUE(object->HasHistoryQ());
}

// The program, run as a user runs it.
class ProgramTest : public zel::test::TempFolderTest {
protected:
    // The status is the exit code, or -1 if the command did not exit normally.
    struct Outcome {
        int status;
        std::string out, err;
    };

    // The arguments go to the shell as they are, so callers quote their paths and may add
    // redirections of their own, as the standard input test does. A path must not contain a single
    // quote. Both output files are overwritten by each run, which is why their text is copied into
    // the outcome before returning.
    Outcome Run(const std::string& args) {
        fs::path out = folder_.Dir() / "stdout", err = folder_.Dir() / "stderr";
        std::string cmd = "'" + std::string(ORVSIMPLIFY_PATH) + "' " + args + " >'" + out.string() + "' 2>'" +
                          err.string() + "'";
        int raw = std::system(cmd.c_str());
        Outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
        return o;
    }

    // A file that cannot be opened reads as an empty string, so a missing output shows up as a
    // failed text search and not as an exception.
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// A small torus as an OFF file.
std::string TorusOff() {
    // 8 by 6 gives 48 vertices and 96 faces, the counts that the tests below look for in the
    // output.
    meshgen::TriMesh m = meshgen::MakeTorus(8, 6);
    std::ostringstream off;
    // The third number in an OFF header is the edge count, written as 0 here.
    off << "OFF\n" << m.VertexCount() << " " << m.FaceCount() << " 0\n";
    for (std::size_t v = 0; v < m.VertexCount(); ++v)
        off << m.positions[3 * v] << " " << m.positions[3 * v + 1] << " " << m.positions[3 * v + 2] << "\n";
    for (std::size_t f = 0; f < m.FaceCount(); ++f)
        off << "3 " << m.indices[3 * f] << " " << m.indices[3 * f + 1] << " " << m.indices[3 * f + 2] << "\n";
    return off.str();
}

TEST_F(ProgramTest, SimplifiesAFileAndPrintsTheLevels) {
    Outcome o = Run("--levels 50,10 '" + folder_.Write("torus.off", TorusOff()) + "'");
    EXPECT_EQ(o.status, 0) << o.err;
    // The search is for a part of the line, so the folder in front of the name does not matter.
    EXPECT_NE(o.out.find("torus.off: 96 faces, 48 vertices"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("level"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("50%"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("10%"), std::string::npos) << o.out;
    EXPECT_NE(o.err.find("100%"), std::string::npos) << o.err; // the progress bar ended full
}

TEST_F(ProgramTest, QualityPrintsTheCurveFromRadiusZeroToFullQuality) {
    Outcome o = Run("--levels 50 --no-progress --quality '" + folder_.Write("torus.off", TorusOff()) + "'");
    EXPECT_EQ(o.status, 0) << o.err;
    const std::size_t at = o.out.find("quality curve");
    ASSERT_NE(at, std::string::npos) << o.out;
    // Both searches start at the heading of the curve, so that text printed before it cannot
    // satisfy them.
    EXPECT_NE(o.out.find("radius   0.0  quality 0.0000", at), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("radius 160.0  quality 1.0000", at), std::string::npos) << o.out;
}

TEST_F(ProgramTest, WritesTheChosenLevelAndReportsItAsJson) {
    const std::string in = folder_.Write("torus.off", TorusOff());
    const std::string out = (folder_.Dir() / "small.obj").string();
    Outcome o = Run("--json --faces 40 -o '" + out + "' '" + in + "'");
    // This has to stop the test: after a failed run there may be no file to read back.
    ASSERT_EQ(o.status, 0) << o.err;
    zel::MeshFileData d = zel::ReadMeshFile(out);
    EXPECT_LE(d.TriangleCount(), 40u);
    // The count must come close to the target from below, not merely stay under it.
    EXPECT_GT(d.TriangleCount(), 30u);
    EXPECT_EQ(o.out.front(), '{');
    // The report is compared with the file as read back, so the count it gives has to be the count
    // actually written.
    EXPECT_NE(
        o.out.find("\"output\": {\"file\": \"" + out + "\", \"faces\": " + std::to_string(d.TriangleCount())),
        std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("\"input\": {\"name\": \"" + in + "\", \"faces\": 96"), std::string::npos) << o.out;
    // Off a terminal the progress comes as lines, without carriage returns.
    EXPECT_NE(o.err.find("progress: 100%\n"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\r'), std::string::npos) << o.err;
}

// Every cost method simplifies the torus into a history whose levels the table lists.
TEST_F(ProgramTest, RunsEveryCostMethod) {
    const std::string in = folder_.Write("torus.off", TorusOff());
    // The last entry selects its method through --distance and not through --method.
    for (const char* method :
         {"--method quadric", "--method moving", "--method nonmanifold", "--distance 0.4"}) {
        SCOPED_TRACE(method);
        Outcome o = Run(std::string(method) + " --levels 50 --no-progress '" + in + "'");
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find("torus.off: 96 faces, 48 vertices"), std::string::npos) << o.out;
        // A method that refused every removal could still exit with 0, so the status alone would
        // not be enough.
        EXPECT_EQ(o.out.find("history of 0 steps"), std::string::npos) << o.out; // something was removed
    }
}

TEST_F(ProgramTest, ReadsStandardInput) {
    const std::string in = folder_.Write("torus.off", TorusOff());
    // The shell feeds the file in. A stream has no extension to tell its type, so --format names
    // it.
    Outcome o = Run("--levels 50 --format off - <'" + in + "'");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("standard input: 96 faces, 48 vertices"), std::string::npos) << o.out;
}

TEST_F(ProgramTest, LevelsAreListedOnceAndTheFullMeshOnlyOnce) {
    Outcome o = Run("--levels 100,50,50 --no-progress '" + folder_.Write("torus.off", TorusOff()) + "'");
    EXPECT_EQ(o.status, 0) << o.err;
    auto count = [&](const std::string& text) {
        std::size_t n = 0;
        // Moving on by one character, not by the length of the text, also counts matches that
        // share a space, such as two neighbouring " 50% ".
        for (std::size_t at = o.out.find(text); at != std::string::npos; at = o.out.find(text, at + 1))
            ++n;
        return n;
    };
    // The full mesh and a requested 100% would be the same row. The spaces on both sides keep the
    // search to a table cell.
    EXPECT_EQ(count(" 100% "), 1u) << o.out;
    EXPECT_EQ(count(" 50% "), 1u) << o.out;
}

TEST_F(ProgramTest, AFailedReportWriteIsAFailedRun) {
    // Writing to /dev/full fails as on a full disk. The device does not exist on every system.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string in = folder_.Write("torus.off", TorusOff());
    // Run() sends standard output to a file of its own, so the command is built by hand here.
    const std::string cmd = "'" + std::string(ORVSIMPLIFY_PATH) + "' --no-progress '" + in +
                            "' >/dev/full 2>'" + (folder_.Dir() / "err").string() + "'";
    const int raw = std::system(cmd.c_str());
    // A short report may sit in a buffer until it is flushed, so the program can return 1 only if
    // it checks the stream after the last output has gone out.
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    EXPECT_NE(Slurp(folder_.Dir() / "err").find("orvsimplify: cannot write the report"), std::string::npos);
}

TEST_F(ProgramTest, PrintsLongFileNamesWhole) {
    // The name is 244 characters long, just within the 255 bytes that common file systems allow,
    // and longer than a small fixed buffer would hold.
    const std::string name = std::string(240, 'n') + ".off";
    Outcome o = Run("--no-progress '" + folder_.Write(name, TorusOff()) + "'");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find(name + ": 96 faces, 48 vertices\n"), std::string::npos) << o.out;
}

// In this table status 2 stands for a command line that is refused and status 1 for a run that
// fails.
struct ProgramCase {
    const char* what;
    const char* args;
    const char* file; // written into the folder beforehand, or null
    int status;
    const char* text; // expected on stdout for status 0, on stderr otherwise
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.what;
}

// ProgramTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class ProgramArgsTest : public ProgramTest, public testing::WithParamInterface<ProgramCase> {};

TEST_P(ProgramArgsTest, ExitsWithStatusAndMessage) {
    const ProgramCase& k = GetParam();
    std::string args = k.args;
    // The table is built before the temporary folder exists, so its rows write DIR for it. Only
    // the first DIR is replaced, which allows one path for each row.
    std::size_t at = args.find("DIR");
    if (at != std::string::npos) args.replace(at, 3, folder_.Dir().string());
    if (k.file) folder_.Write(k.file, "this is not a mesh\n");
    Outcome o = Run(args);
    EXPECT_EQ(o.status, k.status) << o.out << o.err;
    EXPECT_NE((k.status == 0 ? o.out : o.err).find(k.text), std::string::npos) << o.out << o.err;
}

// Some rows depend on the order of checks: "two files" names files that do not exist and still
// expects 2, so the count is judged before anything is opened. Rows that name no input, such as
// "target at the input", run on a mesh the program supplies itself; a target of 100000000 is above
// its size, so nothing is removed. "hexadecimal value" must be refused and not read as 16.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramArgsTest,
    testing::Values(
        ProgramCase{"help", "--help", nullptr, 0, "usage: orvsimplify"},
        ProgramCase{"unknown option", "--bogus", nullptr, 2, "orvsimplify: unknown option --bogus"},
        ProgramCase{"bad level", "--levels 0", nullptr, 2, "is not a percent"},
        ProgramCase{"two files", "a.obj b.obj", nullptr, 2, "only one mesh file"},
        ProgramCase{"missing file", "'DIR/nothing.obj'", nullptr, 1, "no such file"},
        ProgramCase{"folder", "'DIR'", nullptr, 1, "not a regular file"},
        ProgramCase{"unreadable content", "'DIR/notamesh.obj'", "notamesh.obj", 1, "Cannot read mesh file"},
        ProgramCase{"wrong type", "'DIR/x.stl'", "x.stl", 1, "unknown file type"},
        ProgramCase{"version", "--version", nullptr, 0, "orvsimplify 0."},
        ProgramCase{"target at the input", "--target 100000000", nullptr, 0,
                    "nothing to do, nothing written"},
        ProgramCase{"hexadecimal value", "--target 0x10", nullptr, 2, "invalid value \"0x10\""},
        ProgramCase{"output into no folder", "-o 'DIR/none/x.obj' --levels 50", nullptr, 1,
                    "Cannot write mesh file"}),
    [](const ::testing::TestParamInfo<ProgramCase>& i) { return zel::test::TestNameFrom(i.param.what); });

TEST_F(ProgramTest, SaveThenLoadPrintTheSameLevels) {
    const std::string file = (folder_.Dir() / "torus.orvh").string();
    // No mesh file is named, so the program uses its own mesh. The levels are the same as in the
    // loading run below, or the two listings could not match.
    Outcome saved = Run("--no-progress --levels 50,10,1 --save '" + file + "'");
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(fs::exists(file));
    for (const auto& e : fs::directory_iterator(folder_.Dir())) // no temporary file is left
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
    const size_t at = saved.out.find("history levels");
    ASSERT_NE(at, std::string::npos) << saved.out;
    Outcome loaded = Run("--levels 50,10,1 --load '" + file + "'");
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_NE(loaded.out.find("1 object"), std::string::npos) << loaded.out;
    const size_t at2 = loaded.out.find("history levels");
    ASSERT_NE(at2, std::string::npos) << loaded.out;
    // Everything from the heading to the end of the output must be identical, so nothing that
    // varies between runs, such as a time or a path, may be printed after it.
    EXPECT_EQ(loaded.out.substr(at2), saved.out.substr(at));
    // 10000 faces at 10% means that the mesh started with about 100000.
    EXPECT_NE(loaded.out.find("10%: 10000 faces"), std::string::npos) << loaded.out;
}

TEST_F(ProgramTest, LoadingABadFileIsAFailedRun) {
    Outcome o = Run("--load '" + folder_.Write("bad.orvh", "ORVH and then nothing sensible") + "'");
    // Unusable content and a missing file both count as failed runs, with status 1, and not as a
    // wrong command line, which gives 2.
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("orvsimplify: "), std::string::npos) << o.err;
    Outcome missing = Run("--load '" + (folder_.Dir() / "none.orvh").string() + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
}

} // namespace
} // namespace orvtools
