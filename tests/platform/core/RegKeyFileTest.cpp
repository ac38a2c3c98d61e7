// The registry's file backing: a settings database named by ORV_REGISTRY_FILE.
#include "platform/core/RegKey.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/TestHooks.h"
#include "platform/core/Warnings.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

// The registry text of the values that ChangesAreStoredAndReadAfterReopening sets: it was the file
// format of earlier versions (frozen from their output) and is now the dump format.
const char kFrozenText[] = "ORV-REGISTRY\t1\nK\tSoftware\nK\tSoftware\\\\Maker\nK\tSoftware\\\\Maker\\\\App\n"
                           "V\tPath\ts\ta\\\\b\\tc\\nd\nV\tRatio\td\t0.1\nV\tScale\tf\t0.33333334\n"
                           "K\tSoftware\\\\Maker\\\\App\\\\Empty\n";

constexpr mode_t kPrivateMode = 0600;
constexpr mode_t kGroupReadMode = 0640;
constexpr mode_t kReadOnlyMode = 0444;
constexpr mode_t kModeBits = 07777;
constexpr int kShortBusyTimeoutMs = 100;

std::string ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & kModeBits) : 0;
}

// Runs SQL on a database through a connection of its own (as another program would).
void Sql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// SQLite's own structure check of the file: "ok" when sound.
std::string IntegrityOf(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

bool AnyWarningHas(const char* text) {
    for (const WarningRecord& w : GetWarnings())
        if (w.text.Find(text) != -1) return true;
    return false;
}

std::string WarningsText() {
    std::string all;
    for (const WarningRecord& w : GetWarnings())
        all += std::string(w.text.c_str()) + "\n";
    return all;
}

// Runs `body` in a forked child, which exits with what it answers; the parent gets that status.
pid_t Fork(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    return pid;
}

int WaitExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sets the busy timeout for one test and restores it.
class BusyTimeoutGuard {
public:
    explicit BusyTimeoutGuard(int ms) : saved_(GetRegistryBusyTimeout()) { SetRegistryBusyTimeout(ms); }
    ~BusyTimeoutGuard() { SetRegistryBusyTimeout(saved_); }

private:
    int saved_;
};

// Each test gets a fresh folder of its own (random name: parallel runs never share one) and
// ORV_REGISTRY_FILE naming a file in it.
class RegistryFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("orv-reg-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(dir_);
        file_ = (dir_ / "registry.db").string();
        UseFile(file_);
    }
    void TearDown() override {
        unsetenv("ORV_REGISTRY_FILE");
        ReloadRegistry();
        ResetForTest();
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    // Names `path` as the registry file and starts afresh, as a new process would.
    void UseFile(const std::string& path) {
        setenv("ORV_REGISTRY_FILE", path.c_str(), 1);
        ReloadRegistry();
        ResetForTest();
    }
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A database holding Software\Maker: Count = 7.
    void MakeDatabase() {
        ASSERT_TRUE(RegKey("Software\\Maker").SetInt("Count", 7));
        ReloadRegistry();
        ResetForTest();
    }

    fs::path dir_;
    std::string file_;
};

TEST_F(RegistryFile, ChangesAreStoredAndReadAfterReopening) {
    RegKey key("Software\\Maker\\App");
    EXPECT_TRUE(key.SetString("Path", "a\\b\tc\nd"));
    EXPECT_TRUE(key.SetDouble("Ratio", 0.1));
    EXPECT_TRUE(key.SetFloat("Scale", 1.0f / 3.0f));
    EXPECT_TRUE(RegKey("Software\\Maker\\App\\Empty").SetInt("Gone", 1));
    EXPECT_TRUE(RegKey("Software\\Maker\\App\\Empty").DeleteValue("Gone"));

    ReloadRegistry(); // as a new process would
    // Closed: the write-ahead log is folded into the file and removed.
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"registry.db"}));
    EXPECT_EQ(ReadBytes(file_).substr(0, 16), std::string("SQLite format 3\0", 16));
    cstring path;
    double ratio = 0;
    float scale = 0;
    EXPECT_TRUE(key.GetString("Path", path));
    EXPECT_EQ(path, "a\\b\tc\nd");
    EXPECT_TRUE(key.GetDouble("Ratio", ratio));
    EXPECT_EQ(ratio, 0.1);
    EXPECT_TRUE(key.GetFloat("Scale", scale));
    EXPECT_EQ(scale, 1.0f / 3.0f);
    EXPECT_TRUE(RegKey("Software\\Maker\\App\\Empty").ExistsQ());
    EXPECT_EQ(DumpRegistry(), kFrozenText);
    EXPECT_EQ(IntegrityOf(file_), "ok");
    EXPECT_TRUE(GetWarnings().empty()) << WarningsText();
}

TEST_F(RegistryFile, DeleteKeyIsStoredAndTakesTheSubtreeOnly) {
    RegKey("Software\\A\\B\\C").SetInt("x", 1);
    RegKey("Software\\A\\B").SetInt("y", 2);
    RegKey("Software\\AB").SetInt("z", 3); // shares the prefix "A", not the key
    RegKey("Software\\A]").SetInt("w", 4); // ']' sorts just after '\'
    EXPECT_TRUE(RegKey("software\\a").DeleteKey());
    EXPECT_FALSE(RegKey("Software\\A").DeleteKey());
    EXPECT_FALSE(RegKey("").DeleteKey());
    ReloadRegistry();
    EXPECT_FALSE(RegKey("Software\\A").ExistsQ());
    EXPECT_FALSE(RegKey("Software\\A\\B\\C").ExistsQ());
    EXPECT_EQ(RegKey("Software").GetSubkeyNames(), (std::vector<cstring>{"A]", "AB"}));
    int z = 0;
    EXPECT_TRUE(RegKey("Software\\AB").GetInt("z", z));
    EXPECT_EQ(z, 3);
    EXPECT_TRUE(RegKey("Software\\A]").DeleteValue("W"));
    EXPECT_FALSE(RegKey("Software\\A]").DeleteValue("W"));
    EXPECT_TRUE(RegKey("Software\\A]").ExistsQ()); // the key stays without values
}

// Every type with its extreme values, read back after reopening by its own type and by the types
// that read it; wrong types and missing values leave the variable alone.
TEST_F(RegistryFile, TypedValuesRoundTripAndFailedGetsLeaveTheVariable) {
    RegKey key("Software\\Types");
    const std::string withZero("nul\0tab\tend", 11);
    EXPECT_TRUE(key.SetString("S", strptr(withZero)));
    EXPECT_TRUE(key.SetString("Empty", ""));
    EXPECT_TRUE(key.SetInt("IMin", INT_MIN));
    EXPECT_TRUE(key.SetInt("IMax", INT_MAX));
    EXPECT_TRUE(key.SetUnsigned("UMax", UINT_MAX));
    EXPECT_TRUE(key.SetFloat("FMin", FLT_TRUE_MIN));
    EXPECT_TRUE(key.SetDouble("DMax", DBL_MAX));
    EXPECT_TRUE(key.SetBool("B", true));
    EXPECT_TRUE(key.SetInt("Replaced", 1));
    EXPECT_TRUE(key.SetString("REPLACED", "now text")); // a new type, the first spelling
    ReloadRegistry();

    cstring s;
    EXPECT_TRUE(key.GetString("s", s));
    EXPECT_EQ(std::string(s.c_str(), std::size_t(s.Length())), withZero);
    EXPECT_TRUE(key.GetString("Empty", s));
    EXPECT_EQ(s, "");
    int i = 0;
    EXPECT_TRUE(key.GetInt("IMin", i));
    EXPECT_EQ(i, INT_MIN);
    EXPECT_TRUE(key.GetInt("IMax", i));
    EXPECT_EQ(i, INT_MAX);
    unsigned u = 0;
    EXPECT_TRUE(key.GetUnsigned("UMax", u));
    EXPECT_EQ(u, UINT_MAX);
    EXPECT_TRUE(key.GetInt("UMax", i)); // 32-bit words read each other
    EXPECT_EQ(i, -1);
    float f = 0;
    EXPECT_TRUE(key.GetFloat("FMin", f));
    EXPECT_EQ(f, FLT_TRUE_MIN);
    double d = 0;
    EXPECT_TRUE(key.GetDouble("DMax", d));
    EXPECT_EQ(d, DBL_MAX);
    EXPECT_TRUE(key.GetDouble("FMin", d));
    EXPECT_EQ(d, double(FLT_TRUE_MIN));
    bool b = false;
    EXPECT_TRUE(key.GetBool("B", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(key.GetString("Replaced", s));
    EXPECT_EQ(s, "now text");
    EXPECT_EQ(key.GetValueNames(),
              (std::vector<cstring>{"B", "DMax", "Empty", "FMin", "IMax", "IMin", "Replaced", "S", "UMax"}));

    int keepI = 5;
    EXPECT_FALSE(key.GetInt("S", keepI));
    EXPECT_FALSE(key.GetInt("DMax", keepI));
    EXPECT_FALSE(key.GetInt("Missing", keepI));
    EXPECT_FALSE(RegKey("Software\\Nobody").GetInt("IMin", keepI));
    EXPECT_EQ(keepI, 5);
    cstring keepS("keep");
    EXPECT_FALSE(key.GetString("IMin", keepS));
    EXPECT_EQ(keepS, "keep");
    double keepD = 2.5;
    EXPECT_FALSE(key.GetDouble("B", keepD));
    EXPECT_EQ(keepD, 2.5);
}

// One row per type as FORMAT.md gives it (type letter, storage class, data), and the schema version.
TEST_F(RegistryFile, StoredRowsFollowTheDocumentedSchema) {
    RegKey key("Software\\Maker");
    key.SetString("S", "ab");
    key.SetInt("I", -2);
    key.SetUnsigned("U", 4294967295u);
    key.SetBool("B", true);
    key.SetFloat("F", 0.1f);
    key.SetDouble("D", 0.25);
    ReloadRegistry();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto query = [&](const char* sql) {
        std::string out;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const unsigned char* t = sqlite3_column_text(s, c);
                out += std::string(c ? "|" : "") + (t ? reinterpret_cast<const char*>(t) : "NULL");
            }
            out += "\n";
        }
        sqlite3_finalize(s);
        return out;
    };
    EXPECT_EQ(query("SELECT version FROM schema_version"), "1\n");
    EXPECT_EQ(query("SELECT id, parent, name, path FROM keys ORDER BY id"),
              "1|NULL||\n2|1|Software|Software\n3|2|Maker|Software\\Maker\n");
    EXPECT_EQ(query("SELECT name, type, typeof(data), quote(data) FROM reg_values ORDER BY name"),
              "B|b|integer|1\nD|d|real|0.25\nF|f|real|1.00000001490116119384e-01\nI|i|integer|-2\n"
              "S|s|blob|X'6162'\nU|u|integer|4294967295\n");
    sqlite3_close(db);
}

// Two processes setting 300 values each into one key at the same time: all 600 are there after.
TEST_F(RegistryFile, TwoProcessesWritingAtOnceKeepEachOthersValues) {
    constexpr int kPerProcess = 300;
    MakeDatabase();
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    auto writer = [&](int id) {
        return Fork([&, id] {
            ::close(go[1]);
            char c;
            static_cast<void>(::read(go[0], &c, 1)); // both start when the pipe closes
            int failed = 0;
            for (int i = 0; i < kPerProcess; ++i)
                if (!RegKey("Software\\Shared")
                         .SetInt(("p" + std::to_string(id) + "-" + std::to_string(i)).c_str(), id * 1000 + i))
                    ++failed;
            return failed == 0 ? 0 : 1;
        });
    };
    pid_t a = writer(1), b = writer(2);
    ::close(go[0]);
    ::close(go[1]);
    EXPECT_EQ(WaitExit(a), 0);
    EXPECT_EQ(WaitExit(b), 0);

    ReloadRegistry();
    RegKey shared("Software\\Shared");
    EXPECT_EQ(shared.GetValueNames().size(), std::size_t(2 * kPerProcess));
    for (int id = 1; id <= 2; ++id)
        for (int i = 0; i < kPerProcess; ++i) {
            int v = -1;
            ASSERT_TRUE(shared.GetInt(("p" + std::to_string(id) + "-" + std::to_string(i)).c_str(), v));
            EXPECT_EQ(v, id * 1000 + i);
        }
    int count = 0;
    EXPECT_TRUE(RegKey("Software\\Maker").GetInt("Count", count));
    EXPECT_EQ(count, 7);
}

// Reads see what another program has committed while this process keeps the database open (no
// stale whole-hive cache); a forked child writes through a connection of its own.
TEST_F(RegistryFile, ReadsSeeAnotherProcesssCommits) {
    RegKey key("Software\\Maker");
    ASSERT_TRUE(key.SetInt("Count", 1)); // the hive is open in this process
    Sql(file_, "UPDATE reg_values SET data = 2 WHERE name = 'Count'");
    int count = 0;
    EXPECT_TRUE(key.GetInt("Count", count));
    EXPECT_EQ(count, 2);
    pid_t child = Fork([&] { return RegKey("Software\\Maker").SetInt("Count", 3) ? 0 : 1; });
    EXPECT_EQ(WaitExit(child), 0);
    EXPECT_TRUE(key.GetInt("Count", count));
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(key.SetInt("Count", 4));
    ReloadRegistry();
    EXPECT_TRUE(key.GetInt("Count", count));
    EXPECT_EQ(count, 4);
}

// A child forked inside a batch (the parent's connection is then still open) never touches that
// connection: it keeps its settings in memory, with a warning; the parent's batch is stored.
TEST_F(RegistryFile, ChildForkedInsideABatchKeepsItsSettingsInMemory) {
    MakeDatabase();
    RegKey key("Software\\Maker");
    {
        RegBatch batch;
        ASSERT_TRUE(key.SetInt("Parent", 1));
        pid_t child = Fork([&] {
            bool set = RegKey("Software\\Maker").SetInt("Child", 2);
            int count = 0;
            bool fromFile = RegKey("Software\\Maker").GetInt("Count", count);
            bool warned = AnyWarningHas("forked inside a registry batch");
            return set && !fromFile && warned ? 0 : 1;
        });
        EXPECT_EQ(WaitExit(child), 0);
        EXPECT_TRUE(batch.Commit());
    }
    int v = 0;
    EXPECT_FALSE(key.GetInt("Child", v));
    EXPECT_TRUE(key.GetInt("Parent", v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(IntegrityOf(file_), "ok");
}

// Threads of one process share the hive: each sets and reads its own values (one of them in
// batches) at the same time; every value is there after. Checked by ThreadSanitizer (scripts/tsan.sh).
TEST_F(RegistryFile, ThreadsSettingAtOnceKeepEveryValue) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            RegKey key(("Software\\Thread " + std::to_string(t)).c_str());
            for (int i = 0; i < kPerThread; ++i) {
                std::optional<RegBatch> batch;
                if (t == 0) batch.emplace();
                int v = -1;
                if (!key.SetInt(("v" + std::to_string(i)).c_str(), i) ||
                    !key.GetInt(("v" + std::to_string(i)).c_str(), v) || v != i)
                    ++failed;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failed, 0);
    ReloadRegistry();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(RegKey(("Software\\Thread " + std::to_string(t)).c_str()).GetValueNames().size(),
                  std::size_t(kPerThread));
    EXPECT_TRUE(GetWarnings().empty()) << WarningsText();
}

// A process killed while it writes leaves a sound file with every value whose Set answered true;
// the values of a batch it had not committed are not there.
TEST_F(RegistryFile, ProcessKilledWhileWritingLeavesEveryCommittedValue) {
    constexpr int kReportedBeforeKill = 150;
    constexpr int kBatchValues = 50;
    MakeDatabase();
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t child = Fork([&] {
        ::close(report[0]);
        for (int i = 0;; ++i) {
            if (i == kReportedBeforeKill) {
                // An open batch at the moment of the kill (its values are never committed).
                RegBatch batch;
                for (int j = 0; j < kBatchValues; ++j)
                    RegKey("Software\\Batch").SetInt(("b" + std::to_string(j)).c_str(), j);
                int marker = -1;
                static_cast<void>(::write(report[1], &marker, sizeof marker));
                ::pause(); // killed here
            }
            if (RegKey("Software\\Killed").SetInt(("v" + std::to_string(i)).c_str(), i))
                static_cast<void>(::write(report[1], &i, sizeof i));
        }
        return 0;
    });
    ::close(report[1]);
    std::vector<int> committed;
    int got = 0;
    while (::read(report[0], &got, sizeof got) == sizeof got && got >= 0)
        committed.push_back(got);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(report[0]);
    EXPECT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(committed.size(), std::size_t(kReportedBeforeKill));

    EXPECT_EQ(IntegrityOf(file_), "ok");
    ReloadRegistry();
    RegKey killed("Software\\Killed");
    for (int i : committed) {
        int v = -1;
        EXPECT_TRUE(killed.GetInt(("v" + std::to_string(i)).c_str(), v)) << i;
        EXPECT_EQ(v, i);
    }
    EXPECT_FALSE(RegKey("Software\\Batch").ExistsQ());
    EXPECT_TRUE(killed.SetInt("After", 1)); // still writable
    EXPECT_TRUE(GetWarnings().empty()) << WarningsText();
}

// A batch is one transaction: another connection sees none of its values until it is committed.
TEST_F(RegistryFile, BatchIsStoredAtItsEndAsOneTransaction) {
    constexpr int kValues = 100;
    MakeDatabase();
    auto countOutside = [&] {
        sqlite3* db = nullptr;
        int n = -1;
        if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM reg_values", -1, &s, nullptr) == SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW)
                n = sqlite3_column_int(s, 0);
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return n;
    };
    RegBatch batch;
    {
        RegBatch inner; // nested: stored with the outer one
        for (int i = 0; i < kValues; ++i)
            EXPECT_TRUE(RegKey("Software\\Batch").SetInt(("v" + std::to_string(i)).c_str(), i));
    }
    int v = -1;
    EXPECT_TRUE(RegKey("Software\\Batch").GetInt("v99", v)); // seen inside
    EXPECT_EQ(v, 99);
    EXPECT_EQ(countOutside(), 1); // only Count
    EXPECT_TRUE(batch.Commit());
    EXPECT_EQ(countOutside(), 1 + kValues);
    EXPECT_TRUE(GetWarnings().empty()) << WarningsText();
}

// Another program holds the write lock beyond the busy timeout: a change answers false with a
// warning and stores nothing; reads go on; once the lock is gone, changes work again.
TEST_F(RegistryFile, LockedBeyondTheBusyTimeoutAnswersFalseWithAWarning) {
    BusyTimeoutGuard timeout(kShortBusyTimeoutMs);
    MakeDatabase();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    RegKey key("Software\\Maker");
    EXPECT_FALSE(key.SetInt("Count", 8));
    EXPECT_TRUE(AnyWarningHas("stayed locked")) << WarningsText();
    EXPECT_FALSE(key.DeleteValue("Count"));
    int count = 0;
    EXPECT_TRUE(key.GetInt("Count", count));
    EXPECT_EQ(count, 7);
    ClearWarnings();
    {
        RegBatch batch; // cannot start: its changes are tried one by one
        EXPECT_FALSE(key.SetInt("Count", 9));
    }
    EXPECT_TRUE(AnyWarningHas("stayed locked")) << WarningsText();
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(key.SetInt("Count", 10));
    EXPECT_TRUE(key.GetInt("Count", count));
    EXPECT_EQ(count, 10);
}

// An empty (0-byte) file is a new, empty database; the file keeps its mode 0600 (and so do the
// write-ahead log files beside it) through every write.
TEST_F(RegistryFile, EmptyFileBecomesADatabaseAndKeepsItsMode) {
    WriteBytes(file_, "");
    ASSERT_EQ(::chmod(file_.c_str(), kPrivateMode), 0);
    UseFile(file_);
    EXPECT_FALSE(RegKey("Software").ExistsQ());
    EXPECT_TRUE(RegKey("Software\\Maker").SetInt("Count", 1));
    EXPECT_TRUE(RegKey("Software\\Maker").SetString("Name", "x"));
    EXPECT_EQ(ModeOf(file_), kPrivateMode);
    for (const std::string& name : FolderNames())
        EXPECT_EQ(ModeOf((dir_ / name).string()), kPrivateMode) << name;
    ReloadRegistry();
    EXPECT_EQ(ModeOf(file_), kPrivateMode);
    int count = 0;
    EXPECT_TRUE(RegKey("Software\\Maker").GetInt("Count", count));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(GetWarnings().empty()) << WarningsText();
}

// A symbolic link at the name is written through: it stays a link and its target holds the settings.
TEST_F(RegistryFile, SymlinkIsWrittenThroughAndKept) {
    const std::string target = (dir_ / "target.db").string();
    WriteBytes(target, "");
    const std::string link = (dir_ / "link.db").string();
    fs::create_symlink(target, link);
    UseFile(link);
    EXPECT_TRUE(RegKey("Software\\Maker").SetInt("Count", 3));
    ReloadRegistry();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), target);
    UseFile(target); // the settings are in the target
    int count = 0;
    EXPECT_TRUE(RegKey("Software\\Maker").GetInt("Count", count));
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(GetWarnings().empty()) << WarningsText();
}

// A read-only file is read; changes answer false with a warning and the file stays as it was (also
// for a process that could write it anyway, as root can).
TEST_F(RegistryFile, ReadOnlyFileIsReadAndNeverWritten) {
    MakeDatabase();
    ASSERT_EQ(::chmod(file_.c_str(), kReadOnlyMode), 0);
    const std::string before = ReadBytes(file_);
    UseFile(file_);
    int count = 0;
    EXPECT_TRUE(RegKey("Software\\Maker").GetInt("Count", count));
    EXPECT_EQ(count, 7);
    EXPECT_FALSE(RegKey("Software\\Maker").SetInt("Count", 8));
    EXPECT_TRUE(AnyWarningHas("read-only")) << WarningsText();
    EXPECT_FALSE(RegKey("Software\\Maker").DeleteKey());
    EXPECT_TRUE(RegKey("Software\\Maker").GetInt("Count", count));
    EXPECT_EQ(count, 7);
    ReloadRegistry();
    EXPECT_EQ(ReadBytes(file_), before);
    EXPECT_EQ(ModeOf(file_), kReadOnlyMode);
}

// A database of a newer schema is refused with a message saying so; the file is left as it is.
TEST_F(RegistryFile, NewerSchemaIsRefusedAndLeftAlone) {
    MakeDatabase();
    Sql(file_, "UPDATE schema_version SET version = 2");
    const std::string before = ReadBytes(file_);
    UseFile(file_);
    int count = 5;
    EXPECT_FALSE(RegKey("Software\\Maker").GetInt("Count", count));
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(AnyWarningHas("schema version 2 is newer")) << WarningsText();
    EXPECT_TRUE(RegKey("Software\\Maker").SetInt("Count", 1)); // kept in memory for the run
    ReloadRegistry();
    EXPECT_EQ(ReadBytes(file_), before);
}

// A file in the old text format is left as it is; its keys are imported once into a new database
// beside it (with the old file's mode), which keeps the settings from then on.
TEST_F(RegistryFile, OldTextFileIsImportedIntoADatabaseBesideIt) {
    const std::string text = (dir_ / "registry.txt").string();
    const std::string imported = text + ".sqlite";
    WriteBytes(text, kFrozenText);
    ASSERT_EQ(::chmod(text.c_str(), kGroupReadMode), 0);
    UseFile(text);
    EXPECT_EQ(DumpRegistry(), kFrozenText); // every key and value, the empty key included
    EXPECT_TRUE(AnyWarningHas("old text format")) << WarningsText();
    EXPECT_TRUE(AnyWarningHas("imported into")) << WarningsText();
    EXPECT_EQ(ModeOf(imported), kGroupReadMode);
    EXPECT_TRUE(RegKey("Software\\Maker\\App").SetInt("Later", 1));

    UseFile(text); // the next run: no second import, the new value is there
    int later = 0;
    EXPECT_TRUE(RegKey("Software\\Maker\\App").GetInt("Later", later));
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(AnyWarningHas("settings are kept in")) << WarningsText();
    EXPECT_FALSE(AnyWarningHas("imported into")) << WarningsText();
    EXPECT_EQ(ReadBytes(text), kFrozenText);
    EXPECT_EQ(ModeOf(text), kGroupReadMode);
    EXPECT_EQ(IntegrityOf(imported), "ok");
}

// Clearing the hive with file backing leaves the file alone; a reload finds its settings again.
TEST_F(RegistryFile, ClearLeavesTheFileAlone) {
    MakeDatabase();
    ClearRegistry();
    EXPECT_FALSE(RegKey("Software\\Maker").ExistsQ());
    EXPECT_TRUE(RegKey("Software\\Other").SetInt("x", 1)); // in memory
    ReloadRegistry();
    int count = 0;
    EXPECT_TRUE(RegKey("Software\\Maker").GetInt("Count", count));
    EXPECT_EQ(count, 7);
    EXPECT_FALSE(RegKey("Software\\Other").ExistsQ());
}

// Paths that are no regular file: refused with a warning before anything opens them; settings stay
// in memory for the run and the path is as it was.
struct OddPath {
    const char* name;
    // Makes the thing in `dir`; answers the path to name as the registry file.
    std::function<std::string(const fs::path& dir)> make;
    const char* reason;
};

class RegistryOddPath : public RegistryFile, public ::testing::WithParamInterface<OddPath> {};

TEST_P(RegistryOddPath, IsRefusedAndLeftAlone) {
    const std::string path = GetParam().make(dir_);
    const auto kindBefore = fs::symlink_status(path).type();
    const std::vector<std::string> folderBefore = FolderNames();
    UseFile(path);
    EXPECT_TRUE(RegKey("Software\\Maker").SetInt("Count", 1)); // never hangs, kept in memory
    int count = 0;
    EXPECT_TRUE(RegKey("Software\\Maker").GetInt("Count", count));
    EXPECT_EQ(count, 1);
    ASSERT_EQ(GetWarnings().size(), 1u) << WarningsText();
    EXPECT_TRUE(AnyWarningHas("cannot be read")) << WarningsText();
    EXPECT_TRUE(AnyWarningHas(GetParam().reason)) << WarningsText();
    EXPECT_TRUE(AnyWarningHas(path.c_str())) << WarningsText();
    ReloadRegistry();
    EXPECT_EQ(fs::symlink_status(path).type(), kindBefore);
    EXPECT_EQ(FolderNames(), folderBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegistryOddPath,
    ::testing::Values(
        OddPath{"Fifo",
                [](const fs::path& dir) {
                    std::string p = (dir / "fifo").string();
                    ::mkfifo(p.c_str(), kPrivateMode);
                    return p;
                },
                "not a regular file"},
        OddPath{"Directory", [](const fs::path& dir) { return dir.string(); }, "not a regular file"},
        OddPath{"DeviceNull", [](const fs::path&) { return std::string("/dev/null"); }, "not a regular file"},
        OddPath{"DeviceZero", [](const fs::path&) { return std::string("/dev/zero"); }, "not a regular file"},
        OddPath{"MissingFolder",
                [](const fs::path& dir) { return (dir / "missing" / "registry.db").string(); },
                "unable to open"}),
    [](const ::testing::TestParamInfo<OddPath>& p) { return std::string(p.param.name); });

// Files that are not a settings database (or an old text file that does not read): a warning names
// them, the settings stay in memory, and the file is never written (nothing is made beside it).
struct BadFile {
    const char* name;
    std::string bytes;
};

class RegistryBadFile : public RegistryFile, public ::testing::WithParamInterface<BadFile> {};

TEST_P(RegistryBadFile, IsWarnedAboutAndNeverOverwritten) {
    WriteBytes(file_, GetParam().bytes);
    UseFile(file_);
    int v = 5;
    EXPECT_FALSE(RegKey("Software\\Maker").GetInt("Count", v));
    EXPECT_EQ(v, 5);
    ASSERT_EQ(GetWarnings().size(), 1u) << WarningsText();
    EXPECT_TRUE(AnyWarningHas("cannot be read")) << WarningsText();
    EXPECT_TRUE(AnyWarningHas(file_.c_str())) << WarningsText();
    EXPECT_TRUE(RegKey("Software\\Maker").SetInt("Count", 1)); // kept in memory
    EXPECT_TRUE(RegKey("Software\\Maker").GetInt("Count", v));
    EXPECT_EQ(v, 1);
    ReloadRegistry();
    EXPECT_EQ(ReadBytes(file_), GetParam().bytes);
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"registry.db"}));
}

// A database whose pages after the header are damaged (from a real file: a valid header page, then
// garbage where the schema's pages should be).
std::string DamagedDatabase() {
    std::string bytes("SQLite format 3\0", 16);
    bytes += std::string("\x10\x00\x01\x01\x00\x40\x20\x20", 8);
    bytes += std::string(4096 - bytes.size(), '\x7f');
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegistryBadFile,
    ::testing::Values(BadFile{"NotRegistryText", "not a registry\n"},
                      BadFile{"ValueBeforeKey", "ORV-REGISTRY\t1\nV\tx\ti\t1\n"},
                      BadFile{"BadNumber", "ORV-REGISTRY\t1\nK\tA\nV\tx\ti\tabc\n"},
                      BadFile{"BadTypeLetter", "ORV-REGISTRY\t1\nK\tA\nV\tx\tq\t1\n"},
                      BadFile{"BadEscape", "ORV-REGISTRY\t1\nK\tA\\q\n"},
                      BadFile{"IntOutOfRange", "ORV-REGISTRY\t1\nK\tA\nV\tx\ti\t99999999999\n"},
                      BadFile{"BadBool", "ORV-REGISTRY\t1\nK\tA\nV\tx\tb\t2\n"},
                      BadFile{"UnknownLine", "ORV-REGISTRY\t1\nZ\tA\n"},
                      BadFile{"CutShortInAValue", "ORV-REGISTRY\t1\nK\tA\nV\tx\ts\tcut"},
                      BadFile{"MagicOnlyCutShort", "ORV-REGISTRY\t1"},
                      BadFile{"DamagedDatabase", DamagedDatabase()},
                      BadFile{"HeaderOnly", std::string("SQLite format 3\0", 16)}),
    [](const ::testing::TestParamInfo<BadFile>& p) { return std::string(p.param.name); });

// A database of another program (no schema_version table) is not ours: refused, left alone.
TEST_F(RegistryFile, ForeignDatabaseIsRefusedAndLeftAlone) {
    Sql(file_, "CREATE TABLE other (x); INSERT INTO other VALUES (1)");
    const std::string before = ReadBytes(file_);
    UseFile(file_);
    EXPECT_FALSE(RegKey("Software").ExistsQ());
    EXPECT_TRUE(AnyWarningHas("not a settings database")) << WarningsText();
    EXPECT_TRUE(RegKey("Software").SetInt("x", 1));
    ReloadRegistry();
    EXPECT_EQ(ReadBytes(file_), before);
}

} // namespace
} // namespace zel
