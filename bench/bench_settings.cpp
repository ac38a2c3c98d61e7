// The settings store (RegKey): Set and Get of 10,000 values in one store, single process, in the
// in-memory hive and in a settings database file (ORV_REGISTRY_FILE), the file one transaction per
// Set and in one batch (RegBatch). The gap is the cost of durability: every committed change is
// synced to disk. The file lives in the system's temporary folder (ORV_BENCH_DIR overrides it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "platform/core/RegKey.h"

namespace {

using namespace zel;
namespace fs = std::filesystem;

constexpr int kValues = 10000;
constexpr int kValuesPerKey = 100; // values spread over keys as settings are

enum class Backing { Memory, File, FileBatch };

struct Names {
    std::vector<cstring> keys;   // one per value
    std::vector<cstring> values; // one per value
};

Names MakeNames(int n) {
    Names names;
    for (int i = 0; i < n; ++i) {
        names.keys.push_back(cstring("Software\\Maker\\App\\Group ") << (i / kValuesPerKey));
        names.values.push_back(cstring("Value ") << i);
    }
    return names;
}

// One store for one benchmark: a fresh file (or none), removed at the end.
class Store {
public:
    explicit Store(Backing backing) {
        if (backing == Backing::Memory) {
            unsetenv("ORV_REGISTRY_FILE");
        } else {
            const char* dir = std::getenv("ORV_BENCH_DIR");
            dir_ = fs::path(dir && *dir ? dir : fs::temp_directory_path().string()) /
                   ("orv-bench-settings-" + std::to_string(::getpid()));
            fs::create_directories(dir_);
            setenv("ORV_REGISTRY_FILE", (dir_ / "settings.db").c_str(), 1);
        }
        Reset();
    }
    ~Store() {
        unsetenv("ORV_REGISTRY_FILE");
        ReloadRegistry();
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // Empties the store: a new file, or a new hive.
    void Reset() {
        ReloadRegistry();
        ClearRegistry(); // the in-memory hive
        if (!dir_.empty()) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(dir_))
                fs::remove(entry.path(), ec);
            ReloadRegistry(); // opens a new file on first use
        }
    }

private:
    fs::path dir_;
};

void SetAll(const Names& names, int n) {
    for (int i = 0; i < n; ++i)
        if (!RegKey(names.keys[std::size_t(i)]).SetInt(names.values[std::size_t(i)], i)) std::abort();
}

void BM_SettingsSet(benchmark::State& state) {
    const Backing backing = Backing(state.range(0));
    const int n = int(state.range(1));
    const Names names = MakeNames(n);
    Store store(backing);
    for (auto _ : state) {
        state.PauseTiming();
        store.Reset();
        state.ResumeTiming();
        if (backing == Backing::FileBatch) {
            RegBatch batch;
            SetAll(names, n);
            if (!batch.Commit()) std::abort();
        } else {
            SetAll(names, n);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_SettingsGet(benchmark::State& state) {
    const Backing backing = Backing(state.range(0));
    const int n = int(state.range(1));
    const Names names = MakeNames(n);
    Store store(backing);
    {
        RegBatch batch;
        SetAll(names, n);
    }
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < n; ++i) {
            int v = 0;
            if (!RegKey(names.keys[std::size_t(i)]).GetInt(names.values[std::size_t(i)], v)) std::abort();
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BackingArgs(benchmark::internal::Benchmark* b, std::vector<Backing> backings) {
    b->ArgNames({"backing", "values"})->Unit(benchmark::kMillisecond);
    for (Backing backing : backings)
        b->Args({int64_t(backing), kValues});
}

// backing: 0 in memory, 1 file (a transaction per Set), 2 file in one batch.
BENCHMARK(BM_SettingsSet)->Apply([](benchmark::internal::Benchmark* b) {
    BackingArgs(b, {Backing::Memory, Backing::File, Backing::FileBatch});
});
BENCHMARK(BM_SettingsGet)->Apply([](benchmark::internal::Benchmark* b) {
    BackingArgs(b, {Backing::Memory, Backing::File});
});

} // namespace

BENCHMARK_MAIN();
