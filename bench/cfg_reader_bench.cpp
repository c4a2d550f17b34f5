// The slash-key reader: the indexed reader against the walk of the whole file
// for every key that it replaced, side by side on the same work. Loading the
// demo bike's files reads every key each of them holds; the catalogue scan
// opens the data file of 100 bike folders and asks it what the bike list
// asks (tyre and rider ids, the geometry file, the engine mappings).
#include "engine/core/cfg_file.h"
#include "engine/core/vfs.h"
#include "tests/support/cfg_scan_reference.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Ends in a slash, so the relative names below are appended to it as they are.
const std::string kData = std::string(MORVALE_SOURCE_DIR) + "/data/";

// Paths are relative to kData. Each must open, because a file that does not open ends the run with
// an abort.
const char* const kDemoFiles[] = {
    "bikes/demo1000/demo1000.cfg",       "bikes/demo1000/geometry.cfg",
    "bikes/demo1000/engine_full.cfg",    "bikes/demo1000/engine_rain.cfg",
    "tyres/demo_slicks/demo_slicks.cfg", "tyres/demo_slicks/front.cfg",
    "tyres/demo_slicks/rear.cfg",        "rider/racer.cfg",
};

// One demo file with the keys found in it. Keeping the two together lets the timed loop ask for
// keys without parsing the text again.
struct FileKeys {
    std::string path;
    std::vector<std::string> keys;
};

// Every key a file holds, as block path and key joined by '/'.
std::vector<std::string> KeysOf(const std::string& text)
{
    // blocks is the stack of open block names and pending is the last line that was neither a
    // brace nor an assignment, which becomes a block name once "{" follows. The lines engine, {,
    // mapping0, {, id = 3 give the key engine/mapping0/id.
    std::vector<std::string> keys, blocks;
    std::string pending;
    size_t at = 0;
    while (at < text.size()) {
        size_t lf = text.find('\n', at);
        // A last line without a line feed ends at the end of the text; at then becomes size + 1,
        // which ends the loop.
        if (lf == std::string::npos)
            lf = text.size();
        std::string line = text.substr(at, lf - at);
        at = lf + 1;
        // Cuts a comment off. Without a semicolon find returns npos, and substr then keeps the
        // whole line.
        line = line.substr(0, line.find(';'));
        char buffer[CFG_LINE_SIZE];
        // The trim helpers work on a C string: the right trim yields the place for the new
        // terminator, the left trim the first character to keep.
        StrCopy(buffer, sizeof(buffer), line.c_str());
        *CfgTrimRight(buffer) = 0;
        const std::string t = CfgTrimLeft(buffer);
        if (t == "{") {
            blocks.push_back(pending);
        } else if (t == "}") {
            // A closing brace with no open block is ignored, since pop_back on an empty vector is
            // undefined.
            if (!blocks.empty())
                blocks.pop_back();
        } else if (t.find('=') != std::string::npos) {
            std::string key;
            // Outermost block first, each followed by a slash; a key outside any block gets no
            // prefix.
            for (const std::string& b : blocks)
                key += b + "/";
            // Only the first equals sign splits the line, so a value may hold more of them. Blanks
            // before the sign are dropped: "id = 5" gives "id " and then "id".
            std::string name = t.substr(0, t.find('='));
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                name.pop_back();
            keys.push_back(key + name);
        } else {
            // Empty and comment-only lines land here too and clear the name, so a block takes its
            // name from the line directly before its brace.
            pending = t;
        }
    }
    return keys;
}

// Returns the whole file as one string. It aborts when the file does not open, so that a benchmark
// cannot time missing data.
std::string ReadText(const std::string& path)
{
    int h = 0;
    if (VfsOpen(&h, path.c_str()) != 0)
        std::abort();
    // Mode 2 seeks from the end, so the tell that follows gives the size; the seek back to 0 must
    // come before the read.
    VfsSeek(h, 0, 2);
    std::string text(static_cast<size_t>(VfsTell(h)), '\0');
    VfsSeek(h, 0, 0);
    VfsRead(h, static_cast<int>(text.size()), text.data());
    VfsClose(h);
    return text;
}

const std::vector<FileKeys>& DemoFiles()
{
    // Filled on the first call and kept for the process, so both readers get the same key lists.
    static std::vector<FileKeys> files;
    if (files.empty()) {
        for (const char* f : kDemoFiles) {
            const std::string path = kData + f;
            files.push_back({path, KeysOf(ReadText(path))});
        }
    }
    return files;
}

// The keys the bike list asks a data file: formatted as the scan formats them.
std::vector<std::string> CatalogueKeys()
{
    // Three fixed keys and two for each of four mappings make 11 for each file.
    std::vector<std::string> keys = {"tyres/id", "rider/id", "geom"};
    for (int m = 0; m < 4; m++) {
        keys.push_back("engine/mapping" + std::to_string(m) + "/id");
        keys.push_back("engine/mapping" + std::to_string(m) + "/curves");
    }
    return keys;
}

// 100 bike folders with the demo bike's data file, made once.
const std::vector<std::string>& BikeFolders()
{
    static std::vector<std::string> paths;
    if (paths.empty()) {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array, and it names the folder afterwards.
        char tmpl[] = "/tmp/cfg_bench_XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            std::abort();
        for (int i = 0; i < 100; i++) {
            const std::string folder = std::string(tmpl) + "/bike" + std::to_string(i);
            std::filesystem::create_directories(folder);
            const std::string path = folder + "/bike" + std::to_string(i) + ".cfg";
            std::filesystem::copy_file(kData + "bikes/demo1000/demo1000.cfg", path);
            paths.push_back(path);
        }
    }
    return paths;
}

// Opens and closes the file on each call, so the cost of opening counts together with the lookups.
// Returns how many keys were read with result 0.
int ReadIndexed(const std::string& path, const std::vector<std::string>& keys)
{
    int h = 0, found = 0;
    if (CfgOpen(&h, path.c_str()) != 0)
        std::abort();
    char value[CFG_LINE_SIZE];
    // The key goes in as an argument of "%s", so a percent sign in it is not taken as a format.
    for (const std::string& key : keys)
        found += CfgReadString(h, value, sizeof(value), "%s", key.c_str()) == 0;
    CfgClose(h);
    return found;
}

// Reads the text once for each call, as ReadIndexed opens once, and then passes the same text to
// the reference scan for each key.
int ReadWalking(const std::string& path, const std::vector<std::string>& keys)
{
    const std::string text = ReadText(path);
    int found = 0;
    std::string value;
    for (const std::string& key : keys)
        found += CfgScanReference(text, key.c_str(), &value);
    return found;
}

// The reader is a template argument, so both variants run the same loop and differ only in the
// function called.
template <int (*Read)(const std::string&, const std::vector<std::string>&)>
void BM_DemoBikeFiles(benchmark::State& state)
{
    // Counted before timing starts, which also makes DemoFiles parse the files outside the timed
    // loop.
    int keys = 0;
    for (const FileKeys& f : DemoFiles())
        keys += static_cast<int>(f.keys.size());
    for (auto _ : state) {
        int found = 0;
        for (const FileKeys& f : DemoFiles())
            found += Read(f.path, f.keys);
        // Keeps the count in use, so the optimiser cannot drop the reads as having no effect.
        benchmark::DoNotOptimize(found);
    }
    // The keys of one pass over the files, not multiplied by the iterations.
    state.counters["keys"] = keys;
}
BENCHMARK_TEMPLATE(BM_DemoBikeFiles, ReadIndexed)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_DemoBikeFiles, ReadWalking)->Unit(benchmark::kMicrosecond);

// One iteration opens 100 files and asks each for the same 11 keys, 1,100 lookups in all.
template <int (*Read)(const std::string&, const std::vector<std::string>&)>
void BM_CatalogueScan100(benchmark::State& state)
{
    const std::vector<std::string> keys = CatalogueKeys();
    for (auto _ : state) {
        int found = 0;
        for (const std::string& path : BikeFolders())
            found += Read(path, keys);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK_TEMPLATE(BM_CatalogueScan100, ReadIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CatalogueScan100, ReadWalking)->Unit(benchmark::kMillisecond);

} // namespace
