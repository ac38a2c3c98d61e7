// Arrays and maps of the core stand-in beside the standard containers they stand in for.
// Each pair runs the same work; compare the times per pair.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/BitStream.h"
#include "platform/core/CString.h"
#include "platform/core/Maps.h"
#include "platform/core/TAry.h"

namespace {

using namespace zel;

// Keys spread like pointers and ids: a fixed odd multiplier, no repeats within 2^32.
std::vector<intptr_t> Keys(int n) {
    std::vector<intptr_t> k(static_cast<std::size_t>(n));
    // The product wraps in 32 bits before it is widened: i = 2 gives 5308871522 - 4294967296 =
    // 1013904226. Where intptr_t has 64 bits, no key is negative.
    for (int i = 0; i < n; ++i)
        k[std::size_t(i)] = intptr_t(uint32_t(i) * 2654435761u);
    return k;
}

// The array is created inside the timed loop, so growing from empty and destroying it are both
// part of the time.
void BM_TAryAppend(benchmark::State& state) {
    int n = int(state.range(0));
    for (auto _ : state) {
        TAry<int> a;
        for (int i = 0; i < n; ++i)
            a.Add(i);
        // Makes the result count as used, so that the compiler cannot drop the work that led to
        // it.
        benchmark::DoNotOptimize(a.Items());
    }
    // Counts elements rather than passes, so the reported rates can be compared between sizes.
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_VectorAppend(benchmark::State& state) {
    int n = int(state.range(0));
    for (auto _ : state) {
        std::vector<int> a;
        for (int i = 0; i < n; ++i)
            a.push_back(i);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_TAryAppendText(benchmark::State& state) {
    int n = int(state.range(0));
    cstring text("a text of some thirty characters");
    for (auto _ : state) {
        TAry<cstring> a;
        for (int i = 0; i < n; ++i)
            a.Add(text);
        benchmark::DoNotOptimize(a.Items());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_VectorAppendText(benchmark::State& state) {
    int n = int(state.range(0));
    // Built once outside the loop, so only the copies are timed. At 32 characters it exceeds the
    // in-place buffer of the common standard libraries, so each copy allocates.
    std::string text("a text of some thirty characters");
    for (auto _ : state) {
        std::vector<std::string> a;
        for (int i = 0; i < n; ++i)
            a.push_back(text);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_TAryInsertFront(benchmark::State& state) {
    int n = int(state.range(0));
    for (auto _ : state) {
        TAry<int> a;
        for (int i = 0; i < n; ++i)
            a.Insert(0, i);
        benchmark::DoNotOptimize(a.Items());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Each insertion shifts all the elements before it in time, so the work is quadratic: 2000
// insertions move 1999000 elements, besides the copies made when the vector grows.
void BM_VectorInsertFront(benchmark::State& state) {
    int n = int(state.range(0));
    for (auto _ : state) {
        std::vector<int> a;
        for (int i = 0; i < n; ++i)
            a.insert(a.begin(), i);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_IntMapInsert(benchmark::State& state) {
    std::vector<intptr_t> keys = Keys(int(state.range(0)));
    for (auto _ : state) {
        IntMap<int> m;
        for (intptr_t k : keys)
            m.Add(k, int(k));
        benchmark::DoNotOptimize(m.Count());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

void BM_UnorderedMapInsert(benchmark::State& state) {
    std::vector<intptr_t> keys = Keys(int(state.range(0)));
    for (auto _ : state) {
        // No reserve is called, so the rehashing during growth is timed as well.
        std::unordered_map<intptr_t, int> m;
        for (intptr_t k : keys)
            m[k] = int(k);
        benchmark::DoNotOptimize(m.size());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

// The map is filled before the timed loop, so only lookups are measured.
void BM_IntMapFind(benchmark::State& state) {
    std::vector<intptr_t> keys = Keys(int(state.range(0)));
    IntMap<int> m;
    for (intptr_t k : keys)
        m.Add(k, 1);
    for (auto _ : state) {
        int64_t sum = 0;
        // The result is used without a check, which holds only because every key was added above.
        for (intptr_t k : keys)
            sum += *m.Find(k);
        // One lookup of a key outside the set per pass; it is not included in the item count.
        sum += m.Find(intptr_t(-1)) ? 1 : 0;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

void BM_UnorderedMapFind(benchmark::State& state) {
    std::vector<intptr_t> keys = Keys(int(state.range(0)));
    std::unordered_map<intptr_t, int> m;
    for (intptr_t k : keys)
        m[k] = 1;
    for (auto _ : state) {
        int64_t sum = 0;
        // As above, find must succeed here: dereferencing end() would be undefined.
        for (intptr_t k : keys)
            sum += m.find(k)->second;
        sum += m.count(intptr_t(-1));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

// The names share a 12-character prefix, so comparing two of them has to go past it to find a
// difference. The product stays within int up to i = 271181.
std::vector<std::string> Names(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back("IDC_COMMAND_" + std::to_string(i * 7919));
    return names;
}

// Filling and looking up are timed together, and each name counts as one item although it is
// handled twice.
void BM_StrMapInsertFind(benchmark::State& state) {
    std::vector<std::string> names = Names(int(state.range(0)));
    for (auto _ : state) {
        StrMap<int> m;
        for (const std::string& s : names)
            m.Add(s, 1);
        int64_t sum = 0;
        for (const std::string& s : names)
            sum += *m.Find(s);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}

void BM_UnorderedMapStringInsertFind(benchmark::State& state) {
    std::vector<std::string> names = Names(int(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<std::string, int> m;
        for (const std::string& s : names)
            m[s] = 1;
        int64_t sum = 0;
        for (const std::string& s : names)
            sum += m.find(s)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}

// The map is built once outside the loop; a pass only walks the entries and adds their values, so
// the sum equals the number of keys.
void BM_IntMapIterate(benchmark::State& state) {
    std::vector<intptr_t> keys = Keys(int(state.range(0)));
    IntMap<int> m;
    for (intptr_t k : keys)
        m.Add(k, 1);
    for (auto _ : state) {
        int64_t sum = 0;
        for (IntMap<int>::Iter it(m); it; ++it)
            sum += it.GetValue();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

void BM_UnorderedMapIterate(benchmark::State& state) {
    std::vector<intptr_t> keys = Keys(int(state.range(0)));
    std::unordered_map<intptr_t, int> m;
    for (intptr_t k : keys)
        m[k] = 1;
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto& e : m)
            sum += e.second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

// Bit stream throughput: unaligned 32-bit words, written then read.
void BM_BitStreamWords(benchmark::State& state) {
    int n = int(state.range(0));
    for (auto _ : state) {
        BitStream s(1024);
        // The single bit shifts what follows off the byte boundaries: the words start at bits 1,
        // 33, 65 and so on.
        s.PutBit(1);
        for (int i = 0; i < n; ++i)
            s.Put32(uint32_t(i));
        // Goes back to just after the lead bit; reading from 0 would mix the bits of neighbouring
        // words.
        s.SetBitPos(1);
        uint32_t sum = 0;
        for (int i = 0; i < n; ++i)
            sum += s.Get32();
        benchmark::DoNotOptimize(sum);
    }
    // Eight bytes per word, since its four bytes are written once and read once.
    state.SetBytesProcessed(state.iterations() * int64_t(n) * 8);
}

// Each Arg is the value that state.range(0) returns. Benchmarks run in the order of registration,
// so keeping the pairs together puts their results on neighbouring lines.
BENCHMARK(BM_TAryAppend)->Arg(1000)->Arg(100000);
BENCHMARK(BM_VectorAppend)->Arg(1000)->Arg(100000);
BENCHMARK(BM_TAryAppendText)->Arg(10000);
BENCHMARK(BM_VectorAppendText)->Arg(10000);
BENCHMARK(BM_TAryInsertFront)->Arg(2000);
// The size stays small because of the quadratic cost: 100000 elements would need about 2500 times
// as many moves.
BENCHMARK(BM_VectorInsertFront)->Arg(2000);
BENCHMARK(BM_IntMapInsert)->Arg(1000)->Arg(100000);
BENCHMARK(BM_UnorderedMapInsert)->Arg(1000)->Arg(100000);
BENCHMARK(BM_IntMapFind)->Arg(1000)->Arg(100000);
BENCHMARK(BM_UnorderedMapFind)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StrMapInsertFind)->Arg(10000);
BENCHMARK(BM_UnorderedMapStringInsertFind)->Arg(10000);
BENCHMARK(BM_IntMapIterate)->Arg(100000);
BENCHMARK(BM_UnorderedMapIterate)->Arg(100000);
BENCHMARK(BM_BitStreamWords)->Arg(100000);

} // namespace

// Defines main, so it must stand outside the unnamed namespace, where main would not be the
// program's entry point.
BENCHMARK_MAIN();
