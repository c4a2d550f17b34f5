// Opening members of a large archive: each open must find its member through
// the kept directory index, not by walking 10,000 directory entries.
#include "engine/core/pkz.h"
#include "engine/core/vfs.h"
#include "tests/engine/core/zip_fixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reading a member straight from a named archive, opening one by its path and listing the whole
// archive are timed on one generated zip. All three call MakeArchive first, and the paths they use
// are relative, so they depend on the current folder it sets. The two member benchmarks pick their
// targets through MemberName.
constexpr int kEntries = 10000;

// Makes big.pkz with members big/fNNNNN.txt in a temporary folder that
// becomes the current folder, once per run.
void MakeArchive()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    char tmpl[] = "/tmp/vfs_bench_XXXXXX";
    if (mkdtemp(tmpl) == nullptr || chdir(tmpl) != 0)
        std::abort();
    std::vector<zipfix::Member> members;
    for (int i = 0; i < kEntries; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "big/f%05d.txt", i);
        members.push_back({name, std::string("member ") + name + "\n"});
    }
    zipfix::WriteFile("big.pkz", zipfix::Make(members).bytes);
}

// Scatters the picks, so neighbouring calls do not ask for neighbouring entries: i = 1, 2, 3 give
// f07919, f05838, f03757. 7919 shares no factor with 10,000, so i from 0 to 9999 hits every member
// once.
std::string MemberName(int i)
{
    char name[32];
    std::snprintf(name, sizeof(name), "big/f%05d.txt", (i * 7919) % kEntries);
    return name;
}

void BM_PkzReadMember(benchmark::State& state)
{
    MakeArchive();
    int i = 0;
    for (auto _ : state) {
        VfsStream s{};
        if (VfsPkzReadMember(&s, "big.pkz", MemberName(i++).c_str()) != 0)
            state.SkipWithError("member not read");
        VfsStreamFree(&s);
    }
}
BENCHMARK(BM_PkzReadMember);

void BM_VfsOpenMember(benchmark::State& state)
{
    MakeArchive();
    int i = 0;
    for (auto _ : state) {
        int h = 0;
        if (VfsOpen(&h, MemberName(i++).c_str()) != 0)
            state.SkipWithError("member not opened");
        VfsClose(h);
    }
}
BENCHMARK(BM_VfsOpenMember);

void BM_VfsListArchive(benchmark::State& state)
{
    MakeArchive();
    for (auto _ : state) {
        int list = 0;
        VfsListEntry e;
        int n = 0;
        // Opening the list already yields the first entry, so it is counted before the loop asks
        // for the next.
        if (VfsListOpen(&list, "big", "txt", &e) == 0) {
            ++n;
            while (VfsListNext(list, &e) == 0)
                ++n;
            VfsListClose(list);
        }
        if (n != kEntries)
            state.SkipWithError("listing incomplete");
    }
}
BENCHMARK(BM_VfsListArchive)->Unit(benchmark::kMillisecond);

} // namespace
