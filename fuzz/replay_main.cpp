// A harness's own entry point for the sanitized test build, where libFuzzer is
// not linked: it feeds the harness every file named (folders are read in name
// order), each whole and cut short, so a harness that no longer builds or a
// parser that fails on its seeds is caught without the clang fuzzing build.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool ReadWhole(const std::string& path, std::vector<uint8_t>* out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    out->clear();
    uint8_t buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out->insert(out->end(), buf, buf + n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

// Each input is run as its own copy so that a read past the end trips the
// sanitizer rather than landing in the rest of a larger buffer.
void RunOne(const uint8_t* data, size_t size)
{
    // Like libFuzzer, an empty input still comes with a valid pointer.
    std::vector<uint8_t> copy(data, data + size);
    static const uint8_t kEmpty = 0;
    LLVMFuzzerTestOneInput(copy.empty() ? &kEmpty : copy.data(), copy.size());
}

void RunWithCuts(const std::vector<uint8_t>& bytes)
{
    RunOne(bytes.data(), bytes.size());
    const size_t n = bytes.size();
    for (size_t cut : {n / 2, n > 0 ? n - 1 : 0})
        if (cut < n)
            RunOne(bytes.data(), cut);
}

void ListFiles(const std::string& path, std::vector<std::string>* out)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        out->push_back(path);
        return;
    }
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        ListFiles(path + "/" + name, out);
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        ListFiles(argv[i], &files);
    // The empty input and a single zero byte come first: every harness must
    // take them.
    const uint8_t zero = 0;
    RunOne(&zero, 0);
    RunOne(&zero, 1);
    std::vector<uint8_t> bytes;
    for (const std::string& path : files) {
        if (!ReadWhole(path, &bytes)) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        RunWithCuts(bytes);
    }
    std::printf("%zu inputs replayed\n", files.size());
    return 0;
}
