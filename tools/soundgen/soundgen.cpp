// soundgen: writes the demo sounds from their text description.
//   soundgen <description> <sounds folder> [<music folder>]
// Each line of the description names one WAV file written into the folder;
// with a music folder, the menu tune goes there as "morvale.ogg".
#include "tools/soundgen/music.h"
#include "tools/soundgen/synth.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

// Parses the whole description before writing anything, so a bad line stops the run with no file
// touched. Each sound then passes from its description line through synthesis and WAV wrapping to
// disk, one at a time, and the first failure ends the run while files already written stay. The
// tune comes last and depends on nothing in the description. The exit code is 2 for wrong usage
// and 1 for other failures.
static int Fail(const std::string& message)
{
    std::fprintf(stderr, "soundgen: %s\n", message.c_str());
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: soundgen <description> <sounds folder> [<music folder>]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
        return Fail(std::string("cannot read ") + argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    SgnDescription desc;
    std::string error;
    if (SgnParseDescription(text.str(), &desc, &error))
        return Fail(std::string(argv[1]) + ": " + error);
    // The error code overload reports failure without throwing; a folder that could not be made
    // shows up when a file in it fails to open.
    std::error_code ec;
    std::filesystem::create_directories(argv[2], ec);
    for (const SgnSound& sound : desc.sounds) {
        std::vector<int16_t> samples;
        if (SgnSynthesise(sound, desc.rate, &samples, &error))
            return Fail(std::string(argv[1]) + ": line " + std::to_string(sound.line) + ": " + error);
        const std::vector<uint8_t> bytes = SgnWavBytes(samples, desc.rate);
        const std::string path = std::string(argv[2]) + "/" + sound.file;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A failed open or write leaves the stream in a failed state, so this one test covers
        // opening, writing and flushing.
        if (!out.flush())
            return Fail("cannot write " + path);
    }
    if (argc == 4) {
        const int rate = 44100;
        const std::vector<uint8_t> bytes = SgnVorbisBytes(SgnTune(rate), 2, rate);
        if (bytes.empty())
            return Fail("the Vorbis encoder refused the tune");
        std::filesystem::create_directories(argv[3], ec);
        const std::string path = std::string(argv[3]) + "/morvale.ogg";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            return Fail("cannot write " + path);
    }
    return 0;
}
