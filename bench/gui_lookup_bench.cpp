// Language lookups as a HUD frame makes them: one key of a table of 1,000
// entries, found through the folded-key index, and a missing key. Also the
// load of such a table (read, index).
#include "engine/gui/gui.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of its own with ui/ui.ui and a 1,000-entry english.str.
void MakeUi()
{
    static bool made = false;
    if (made)
        return;
    static char folder[] = "/tmp/morvale_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0)
        std::abort();
    std::atexit([] {
        const std::string cmd = std::string("rm -rf '") + folder + "'";
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", folder);
    });
    mkdir("ui", 0755);
    std::string table;
    for (int i = 0; i < 1000; i++)
        table += "hud_key_" + std::to_string(i * 7919 % 1000) + "\nText number " + std::to_string(i) + "\n";
    for (const auto& [path, bytes] : {std::pair<const char*, std::string>{"ui/ui.ui", "ratio 16:9\n"},
                                      std::pair<const char*, std::string>{"ui/english.str", table}}) {
        FILE* f = std::fopen(path, "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    GuiSetResourceHooks(GuiNoResources());
    made = true;
}

void BM_GuiTextLookup(benchmark::State& state)
{
    MakeUi();
    GuiLoadUidef("ui/ui.ui", "english", nullptr);
    static char text[GUI_LOOKUP_TEXT_SIZE];
    int i = 0;
    char key[32];
    for (auto _ : state) {
        std::snprintf(key, sizeof(key), "HUD_KEY_%d", i);
        i = i == 999 ? 0 : i + 1;
        benchmark::DoNotOptimize(GuiTextLookup(text, key));
    }
    GuiShutdown();
}
BENCHMARK(BM_GuiTextLookup);

void BM_GuiTextLookupMissing(benchmark::State& state)
{
    MakeUi();
    GuiLoadUidef("ui/ui.ui", "english", nullptr);
    static char text[GUI_LOOKUP_TEXT_SIZE];
    for (auto _ : state)
        benchmark::DoNotOptimize(GuiTextLookup(text, "hud_key_missing"));
    GuiShutdown();
}
BENCHMARK(BM_GuiTextLookupMissing);

void BM_GuiLoadTable(benchmark::State& state)
{
    MakeUi();
    GuiLoadUidef("ui/ui.ui", "english", nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(GuiSetLanguage("english"));
    GuiShutdown();
}
BENCHMARK(BM_GuiLoadTable);

} // namespace
