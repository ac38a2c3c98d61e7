// File helpers on real folders: GetFilenames' order, repeats and empty pieces; BackUpFile's
// numbered copies, its fall-back folder and its warning; the simple importer and exporter.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "framework/FileHelpers.h"
#include "framework/SimpleImportExport.h"
#include "platform/core/Files.h"
#include "platform/core/TestHooks.h"
#include "tests/framework/CommandTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestSwitches.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

// `folder_` belongs to the base class, so it is built before `reset_` and destroyed after it.
class FileHelpersTest : public test::TempFolderTest {
protected:
    test::ScopedTestReset reset_;
    cstring Dir() const { return cstring(folder_.Dir().string()); }
    // A file that cannot be opened reads as "", so comparing with a non-empty text also shows that
    // the file exists. Binary mode keeps line ends unchanged on every platform.
    std::string Read(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

struct NamesCase {
    const char* name;
    const char* patterns;
    // The names expected after the "kept" entry that the test puts in first, in exact order.
    std::vector<std::string> names;
};

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class GetFilenamesTest : public FileHelpersTest, public testing::WithParamInterface<NamesCase> {};

TEST_P(GetFilenamesTest, ListsTheMatchesOfEachPatternInTurn) {
    // b.obj is written before a.obj, so a listing in order of creation would not match the
    // expected names.
    for (const char* f : {"b.obj", "a.obj", "c.ply", "d.txt"})
        folder_.Write(f, "x");
    fs::create_directory(folder_.Dir() / "folder.obj"); // a folder is never listed
    TAry<cstring> names;
    // An entry already in the array shows that GetFilenames appends and does not clear first.
    names.Add(cstring("kept"));
    GetFilenames(Dir(), GetParam().patterns, names);
    std::vector<std::string> got;
    for (const cstring& n : names)
        got.push_back(n.str());
    std::vector<std::string> want{"kept"};
    want.insert(want.end(), GetParam().names.begin(), GetParam().names.end());
    EXPECT_EQ(got, want);
}

// Names are sorted within one pattern, while the patterns keep their own order, so "*.ply;*.obj"
// puts c.ply before a.obj. Repeats across patterns stay: "a.*;*.obj" gives a.obj from the first
// pattern, then a.obj and b.obj from the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetFilenamesTest,
    testing::Values(NamesCase{"OnePattern", "*.obj", {"a.obj", "b.obj"}},
                    NamesCase{"TwoPatternsFirstFirst", "*.ply;*.obj", {"c.ply", "a.obj", "b.obj"}},
                    NamesCase{"RepeatsOncePerPattern", "a.*;*.obj", {"a.obj", "a.obj", "b.obj"}},
                    NamesCase{"EmptyPiecesSkipped", ";;*.txt;", {"d.txt"}}, NamesCase{"EmptyText", "", {}},
                    NamesCase{"OnlySeparators", ";;;", {}}, NamesCase{"NoMatch", "*.none", {}},
                    NamesCase{"CaseIgnored", "*.OBJ", {"a.obj", "b.obj"}}),
    [](const testing::TestParamInfo<NamesCase>& i) { return std::string(i.param.name); });

// A folder that does not exist counts as having no matches; the array stays as it was.
TEST_F(FileHelpersTest, GetFilenamesInAMissingFolderAddsNothing) {
    TAry<cstring> names;
    GetFilenames(cstring((folder_.Dir() / "missing").string()), "*.*", names);
    EXPECT_TRUE(names.EmptyQ());
}

TEST_F(FileHelpersTest, BackUpFileNumbersTheCopiesAndNeverOverwrites) {
    std::string file = folder_.Write("model.obj", "one");
    BackUpFile(file);
    // The number goes between stem and extension, and the copy lands in a "backups" folder beside
    // the original, which the first call creates.
    EXPECT_EQ(Read(folder_.Dir() / "backups" / "model_v0.obj"), "one");
    folder_.Write("model.obj", "two");
    BackUpFile(file);
    // Read again after the second backup: the new content must go to _v1 and leave the first copy
    // alone.
    EXPECT_EQ(Read(folder_.Dir() / "backups" / "model_v0.obj"), "one");
    EXPECT_EQ(Read(folder_.Dir() / "backups" / "model_v1.obj"), "two");
    EXPECT_TRUE(test::WarningTexts().empty());
}

// The number comes from what is already on disk: this test makes no earlier backup, yet the copy
// becomes _v1 because _v0 is taken.
TEST_F(FileHelpersTest, AnEarlierV0IsKept) {
    fs::create_directory(folder_.Dir() / "backups");
    folder_.Write("backups/data_v0.txt", "old");
    std::string file = folder_.Write("data.txt", "new");
    BackUpFile(file);
    EXPECT_EQ(Read(folder_.Dir() / "backups" / "data_v0.txt"), "old");
    EXPECT_EQ(Read(folder_.Dir() / "backups" / "data_v1.txt"), "new");
}

TEST_F(FileHelpersTest, ANameWithoutExtension) {
    std::string file = folder_.Write("README", "r");
    BackUpFile(file);
    // With no extension to step around, the number simply ends the name.
    EXPECT_EQ(Read(folder_.Dir() / "backups" / "README_v0"), "r");
}

TEST_F(FileHelpersTest, BackupsBlockedByAFileGoBesideTheFile) {
    // A plain file holding the name "backups" keeps the folder from being created, which forces
    // the fall-back.
    folder_.Write("backups", "not a folder");
    std::string file = folder_.Write("model.obj", "one");
    BackUpFile(file);
    EXPECT_EQ(Read(folder_.Dir() / "model_v0.obj"), "one");
    EXPECT_EQ(Read(folder_.Dir() / "backups"), "not a folder");
    // The copy succeeded in the second place, so falling back is not worth a warning.
    EXPECT_TRUE(test::WarningTexts().empty());
}

TEST_F(FileHelpersTest, AFailedCopyWarnsWithTheSystemErrorText) {
    // The source was never written, so the copy itself must fail, after the target name has been
    // chosen.
    std::string missing = (folder_.Dir() / "gone.obj").string();
    BackUpFile(missing);
    std::string target = (folder_.Dir() / "backups" / "gone_v0.obj").string();
    // The text of the stand-in's last error: the standard library's message of ENOENT.
    std::string want = "Cannot back up file " + missing + " to " + target + ": " + errstr().str();
    // The whole list is compared, so a second warning for the same failure would fail the test.
    EXPECT_EQ(test::Warnings(), (std::vector<std::pair<std::string, bool>>{{want, true}}));
    EXPECT_EQ(errstr().str(), std::error_code(ENOENT, std::generic_category()).message());
    EXPECT_FALSE(fs::exists(target));
}

TEST(SimpleImportExportTest, ImporterDescriptor) {
    refptr<SimpleImporter> imp = CreateSimpleImporter("OBJ files");
    ASSERT_TRUE(imp);
    // The one reference is the one held by `imp`; the factory leaves no extra count behind.
    EXPECT_EQ(imp->refs, 1);
    EXPECT_EQ(imp->name, "OBJ files");
    EXPECT_EQ(imp->kind, "Importer");
    EXPECT_EQ(std::vector<int>(imp->flags, imp->flags + 4), (std::vector<int>{0, 1, 1, 1}));
    GUID g{};
    // GetIID fills the caller's GUID and returns a reference to that same variable, not to a
    // constant of its own.
    EXPECT_EQ(&imp->GetIID(g), &g);
    EXPECT_EQ(g, MakeGuid("{ED434D41-20C0-4B34-A1A5-3EF69EDDCBAF}"));
    EXPECT_FALSE(imp->Configure(nullptr));
    EXPECT_FALSE(imp->ConfiguredQ());
    EXPECT_EQ(imp->Cast().CastTo(IID_SimpleImporter), imp.get());
    // A descriptor answers its own interface id only; asked for the other kind it gives null.
    EXPECT_EQ(imp->Cast().CastTo(IID_SimpleExporter), nullptr);
}

TEST(SimpleImportExportTest, ExporterDescriptor) {
    refptr<SimpleExporter> exp = CreateSimpleExporter("PLY files");
    EXPECT_EQ(exp->refs, 1);
    EXPECT_EQ(exp->kind, "Exporter");
    EXPECT_EQ(std::vector<int>(exp->flagsA, exp->flagsA + 2), (std::vector<int>{0, 1}));
    EXPECT_TRUE(exp->entries.EmptyQ());
    EXPECT_EQ(std::vector<int>(exp->flagsB, exp->flagsB + 2), (std::vector<int>{1, 1}));
    GUID g{};
    // Used here for its effect on `g`; the returned reference is ignored.
    exp->GetIID(g);
    EXPECT_EQ(g, MakeGuid("{9D75B7D2-F38B-479E-B928-CAF877FC34E5}"));
    EXPECT_FALSE(exp->Configure(nullptr));
    EXPECT_TRUE(exp->WritesFileQ());
    EXPECT_FALSE(exp->ConfiguredQ());
    EXPECT_EQ(exp->Cast().CastTo(IID_SimpleExporter), exp.get());
    EXPECT_EQ(exp->Cast().CastTo(IID_SimpleImporter), nullptr);
}

// Notes the deletion of a descriptor.
class TracedImporter : public SimpleImporter {
public:
    // The flag belongs to the test and must outlive the object, since the destructor writes to it.
    TracedImporter(bool& dead) : SimpleImporter("t"), dead_(dead) {}
    ~TracedImporter() override { dead_ = true; }

private:
    bool& dead_;
};

TEST(SimpleImportExportTest, ReleaseFromOneDeletes) {
    bool dead = false;
    // A raw pointer, so that the counts below come from the test's calls alone. A new object
    // starts at 0, which is why the first AddRef gives 1.
    auto* imp = new TracedImporter(dead);
    EXPECT_EQ(imp->AddRef(), 1);
    EXPECT_EQ(imp->Release(), 0);
    // Release to 0 has already deleted the object, so from here on only the flag may be read.
    EXPECT_TRUE(dead);
}

} // namespace
} // namespace zel
