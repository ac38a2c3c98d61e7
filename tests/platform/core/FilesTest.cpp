// Path texts, wildcards, folder walks and whole-text writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/parse/TextFile.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TempFolder.h"

namespace zel {
namespace {

// One row holds a path and the parts the functions must cut from it. The rows fill the fields by
// position, so a reordered field silently changes what is checked. The extension carries its dot,
// and a missing part is an empty text, not null.
struct PathCase {
    const char* path;
    const char* folder; // StripFileName
    const char* name;   // StripDirName
    const char* title;  // GetFileName
    const char* ext;    // GetFileExt
    const char* noExt;  // StripExt
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PathCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << "path \"" << c.path << "\"";
}

class PathParts : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathParts, SplitIntoFolderNameTitleAndExtension) {
    PathCase c = GetParam();
    EXPECT_EQ(StripFileName(c.path), c.folder);
    // GetFilePath shares its column with StripFileName, and GetFileBase shares one with
    // GetFileName, so each pair must agree on every row.
    EXPECT_EQ(GetFilePath(c.path), c.folder);
    EXPECT_EQ(StripDirName(c.path), c.name);
    EXPECT_EQ(GetFileName(c.path), c.title);
    EXPECT_EQ(GetFileBase(c.path), c.title);
    EXPECT_EQ(GetFileExt(c.path), c.ext);
    EXPECT_EQ(StripExt(c.path), c.noExt);
}

// The path is cut at its last separator of either kind, the name at its last dot.
// "C:\Data\scene.v2.kst" gives "C:\Data" and "scene.v2.kst", then "scene.v2" and ".kst". A dot in
// a folder name does not count, and a name's leading dot starts no extension. The folder loses its
// closing separator except in "/root.cfg", where "/" is all there is.
INSTANTIATE_TEST_SUITE_P(
    Table, PathParts,
    ::testing::Values(PathCase{"dir/model.obj", "dir", "model.obj", "model", ".obj", "dir/model"},
                      PathCase{"C:\\Data\\scene.v2.kst", "C:\\Data", "scene.v2.kst", "scene.v2", ".kst",
                               "C:\\Data\\scene.v2"},
                      PathCase{"mixed/sep\\file", "mixed/sep", "file", "file", "", "mixed/sep\\file"},
                      PathCase{"plain.txt", "", "plain.txt", "plain", ".txt", "plain"},
                      PathCase{"/root.cfg", "/", "root.cfg", "root", ".cfg", "/root"},
                      PathCase{"dir.d/.hidden", "dir.d", ".hidden", ".hidden", "", "dir.d/.hidden"},
                      PathCase{"dir.d/noext", "dir.d", "noext", "noext", "", "dir.d/noext"},
                      PathCase{"", "", "", "", "", ""}),
    zel::test::PrintedName());

TEST(Paths, DirFileJoinAddsOneSeparator) {
    EXPECT_EQ(DirFileJoin("a/b", "c.txt"), "a/b/c.txt");
    EXPECT_EQ(DirFileJoin("a/b/", "c.txt"), "a/b/c.txt");
    // A closing backslash counts as a separator too, so no slash is added after it.
    EXPECT_EQ(DirFileJoin("C:\\x\\", "y"), "C:\\x\\y");
    // An empty folder adds nothing; a separator here would turn the relative "y" into the root
    // path "/y".
    EXPECT_EQ(DirFileJoin("", "y"), "y");
}

struct WildCase {
    const char* pattern;
    const char* name;
    bool match;
};

void PrintTo(const WildCase& c, std::ostream* os) {
    *os << "\"" << c.pattern << "\" on \"" << c.name << "\"";
}

class Wildcards : public ::testing::TestWithParam<WildCase> {};

TEST_P(Wildcards, FollowTheWindowsRules) {
    EXPECT_EQ(WildcardMatchQ(GetParam().pattern, GetParam().name), GetParam().match)
        << GetParam().pattern << " " << GetParam().name;
}

// Case is ignored, and a closing ".*" also matches a name without a dot, so "*.*" takes "README"
// and "data.*" takes "data" but not "database". A "?" needs exactly one character: "model_v?.obj"
// refuses the two digits of "model_v10.obj". A "*" may take nothing, which lets "**?" match "x".
INSTANTIATE_TEST_SUITE_P(
    Table, Wildcards,
    ::testing::Values(WildCase{"*.txt", "notes.TXT", true}, WildCase{"*.txt", "notes.txt.bak", false},
                      WildCase{"*.*", "README", true}, WildCase{"*.*", "a.b", true},
                      WildCase{"model_v?.obj", "model_v3.obj", true},
                      WildCase{"model_v?.obj", "model_v10.obj", false}, WildCase{"*", "", true},
                      WildCase{"a*b*c", "aXXbYYc", true}, WildCase{"a*b*c", "aXXbYY", false},
                      WildCase{"data.*", "data", true}, WildCase{"data.*", "database", false},
                      WildCase{"**?", "x", true}, WildCase{"?", "", false}),
    zel::test::PrintedName());

// Files made in a folder of the test's own.
class FilesInFolder : public test::TempFolderTest {
protected:
    std::string In(const char* name) const { return folder_.In(name); }
    void Touch(const char* name, const char* text = "x") const { folder_.Write(name, text); }
};

TEST_F(FilesInFolder, FileIteratorListsMatchesSortedWithFolders) {
    Touch("b.txt");
    Touch("A.TXT");
    Touch("c.dat");
    // The folder's name fits the pattern on purpose, to show that folders are listed along with
    // files.
    std::filesystem::create_directory(In("sub.txt"));
    std::vector<std::string> seen;
    for (FileIterator it(cstring(folder_.Dir().string().c_str()) << "/*.txt"); it; ++it)
        seen.push_back(std::string(it.GetFileName().c_str()) + (it.DirectoryQ() ? "/" : ""));
    // "A.TXT" is found by a lower-case pattern, "c.dat" is left out, and the order does not follow
    // that of creation.
    EXPECT_EQ(seen, (std::vector<std::string>{"A.TXT", "b.txt", "sub.txt/"}));
    // A missing folder gives an empty walk, not an exception.
    FileIterator none(cstring(folder_.Dir().string().c_str()) << "/missing/*.*");
    EXPECT_FALSE(none.More());
    // A pattern without wildcards finds the one file of that name. The backslash is accepted as
    // separator, and GetPath answers with a forward slash.
    FileIterator one(cstring(folder_.Dir().string().c_str()) << "\\c.dat");
    ASSERT_TRUE(one.More());
    EXPECT_EQ(one.GetPath(), cstring(folder_.Dir().string().c_str()) << "/c.dat");
    EXPECT_TRUE(FileExistsQ(In("c.dat")));
    // FileExistsQ is true for a folder as well; DirectoryQ tells the two apart.
    EXPECT_TRUE(FileExistsQ(In("sub.txt")));
    EXPECT_FALSE(FileExistsQ(In("nothing")));
    EXPECT_TRUE(DirectoryQ(In("sub.txt")));
    EXPECT_FALSE(DirectoryQ(In("c.dat")));
}

// The whole-text writer replaces its target through a temporary: a link left where the temporary
// goes is removed, not written through, and nothing is left beside the target.
TEST_F(FilesInFolder, StringToFileNeverWritesThroughALeftoverLink) {
    Touch("victim.txt", "keep");
    // The link has the name the writer uses for its temporary, the target's name plus ".tmp~".
    // Opening that name without removing the link first would put the new text into victim.txt.
    std::filesystem::create_symlink(In("victim.txt"), In("out.txt.tmp~"));
    Touch("out.txt", "old");
    ASSERT_TRUE(StringToFile(In("out.txt").c_str(), "new text"));
    // The second write starts from an already replaced target, with the link gone.
    ASSERT_TRUE(StringToFile(In("out.txt").c_str(), "newer text"));
    auto read = [&](const char* name) {
        std::ifstream in(In(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read("out.txt"), "newer text");
    EXPECT_EQ(read("victim.txt"), "keep");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_.Dir()))
        names.push_back(e.path().filename().string());
    // directory_iterator promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"out.txt", "victim.txt"}));
}

} // namespace
} // namespace zel
