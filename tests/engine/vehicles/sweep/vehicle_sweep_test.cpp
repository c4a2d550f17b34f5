// Every number the demo vehicles' files hold, set in turn to values no real
// vehicle has: the bike with its tyre set and rider, the kart with its parts
// and driver, the car. The keys come from walking the files (and the files
// they name), not from a list, so a key added to the data is swept too.
// Each case is built and ridden in a child process: an abort of the dynamics
// library ends only that case, and is reported with its signal. A case ends
// refused at build, ridden, put back or taken out; a refusal names the file,
// key and value, a put-back or a removal the vehicle.
#include "engine/bike/bike_create.h"
#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/local_bike.h"
#include "engine/physics/ode_additions.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_ops.h"
#include "engine/vehicles/car/car_shift.h"
#include "engine/vehicles/car/local_car.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_ops.h"
#include "engine/vehicles/kart/local_kart.h"
#include "engine/vehicles/veh_cfg.h"
#include "tests/engine/vehicles/sweep/sweep_keys.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kData = MORVALE_SOURCE_DIR "/data/";
const std::string kTrack = MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp";

// Steps of 2 ms ridden per case: the values that break a model do so within
// two seconds (the bike's frame at a lateral stiffness of 900000 goes
// non-finite after 1.2 s).
constexpr int kSweepSteps = 1000;
// CPU seconds a case may take before it counts as hung (the demo vehicles
// take well under one in the sanitized build), and the wall clock beyond
// which its process is ended whatever the load.
constexpr int kSweepCpuCap = 30;
constexpr int kSweepWallCap = 120;
// CPU seconds a case may take, build and ride, in the child alone: the demo
// vehicles take under 0.1 s optimised and under 0.3 s sanitized, the slowest
// cases (a collision box of 990 km, a car's wheel of 99 m) 0.6 and 0.9 s on
// a loaded machine; a case many times slower than the demo fails.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSweepCpuBudget = 3.0;
#else
constexpr double kSweepCpuBudget = 1.5;
#endif
// A body moving this far in one step was placed anew (or flung past any
// ride).
constexpr double kSweepJump = 2.0;

// A demo vehicle: the files its create call is handed (below data/), the ID
// it must carry, and the engine calls a session makes to build it in world
// 1, send it off with throttle and shifting, and keep the throttle open.
struct SweepVehicle {
    const char* name;
    const char* id;
    std::vector<std::string> files;
    std::function<int(const std::string& root, int* id)> create;
    std::function<void(int id)> rideOff;
    std::function<void(int id)> drive;
    std::function<bool(int id)> present;
};

const std::vector<SweepVehicle>& SweepVehicles()
{
    static const std::vector<SweepVehicle> vehicles = {
        {"bike",
         "demo1000",
         {"bikes/demo1000/demo1000.cfg", "tyres/demo_slicks/demo_slicks.cfg", "rider/racer.cfg"},
         [](const std::string& r, int* id) {
             return BikeCreate(id, 1, (r + "bikes/demo1000/demo1000.cfg").c_str(),
                               (r + "tyres/demo_slicks/demo_slicks.cfg").c_str(), "demo1000",
                               (r + "rider/racer.cfg").c_str(), 1, 0, 1);
         },
         [](int id) {
             BikeRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f);
             BikeSetAutoShift(id, 1);
             BikeSetAutoClutch(id, 1);
         },
         [](int id) { BikeSetThrottle(id, 0.6f); },
         [](int id) { return PhyWorldFindBikeLocal(id) != nullptr; }},
        {"kart",
         "demo125",
         {"karts/demo125/demo125.cfg", "karts/demo125/bodywork.cfg", "karts/demo125/chassis.cfg",
          "karts/demo125/engine.cfg", "karts/demo125/tyres/tyres.cfg", "karts/demo125/driver.cfg",
          "karts/demo125/fbumper.cfg", "karts/demo125/sidepods.cfg", "karts/demo125/rbumper.cfg"},
         [](const std::string& r, int* id) {
             const std::string d = r + "karts/demo125/";
             return KartCreate(id, 1, (d + "demo125.cfg").c_str(), (d + "bodywork.cfg").c_str(),
                               (d + "chassis.cfg").c_str(), (d + "engine.cfg").c_str(), (d + "tyres/tyres.cfg").c_str(),
                               (d + "driver.cfg").c_str(), (d + "fbumper.cfg").c_str(), (d + "sidepods.cfg").c_str(),
                               (d + "rbumper.cfg").c_str(), "demo125", 0, 0);
         },
         [](int id) {
             KartSetAutoShift(id, 1);
             KartSetShiftHelp(id, 1);
             KartSetAutoClutch(id, 1);
             KartSetAutoIdle(id, 1);
             KartRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f);
             KartShiftUp(id);
         },
         [](int id) {
             KartSetThrottle(id, 0.6f);
             KartSetClutch(id, 0.0f);
         },
         [](int id) { return PhyWorldFindKartLocal(id) != nullptr; }},
        {"car",
         "demo2000",
         {"cars/demo2000/demo2000.cfg", "cars/demo2000/tyres/tyresets.cfg"},
         [](const std::string& r, int* id) {
             const std::string d = r + "cars/demo2000/";
             return CarCreate(id, 1, (d + "demo2000.cfg").c_str(), (d + "tyres/tyresets.cfg").c_str(), "demo2000", 0,
                              0);
         },
         [](int id) {
             CarSetAutoShift(id, 1);
             CarSetShiftHelp(id, 1);
             CarSetAutoClutch(id, 1);
             CarRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f);
             CarShiftUp(id);
         },
         [](int id) {
             CarSetThrottle(id, 0.6f);
             CarSetClutch(id, 0.0f);
         },
         [](int id) { return PhyWorldFindCarLocal(id) != nullptr; }},
    };
    return vehicles;
}

const SweepVehicle& SweepFind(const std::string& name)
{
    for (const SweepVehicle& v : SweepVehicles())
        if (name == v.name)
            return v;
    std::abort();
}

// The keys of a vehicle's files, each list of numbers once whole and once
// for each of its members alone; the files it names that are not there go
// to missing.
std::vector<SweepKey> SweepKeys(const char* vehicle, std::vector<std::string>* missing = nullptr)
{
    std::vector<std::string> seen, gone;
    std::vector<SweepKey> keys;
    for (const std::string& f : SweepFind(vehicle).files)
        SweepWalkFile(vehicle, f, &seen, &keys, &gone);
    const size_t whole = keys.size();
    for (size_t i = 0; i < whole; i++) {
        for (int m = 0; keys[i].count > 1 && m < keys[i].count; m++) {
            SweepKey alone = keys[i];
            alone.member = m;
            keys.push_back(alone);
        }
    }
    if (missing)
        *missing = gone;
    return keys;
}

// The hostile values of a key: numbers below the limit of every key that no
// real vehicle reaches; its bound just inside, both signs; zero, minus one
// and a tiny positive. A value within a tenth of one taken already rides as
// that one does (0.99 of the common bound beside 9e5) and is left out: the
// members of lists tried alone take that time.
std::vector<double> SweepValues(double bound)
{
    std::vector<double> values;
    for (double v : {9e5, 1e5, 1e4, 0.99 * bound, -0.99 * bound, 0.0, -1.0, 1e-6})
        if (std::none_of(values.begin(), values.end(),
                         [&](double u) { return std::fabs(v - u) <= 0.1 * std::fabs(v); }))
            values.push_back(v);
    return values;
}

// The values one member of a list takes alone, the others kept: fewer than
// a whole key's, since most faults of one member are a whole key's too;
// what only one member shows is a list that stops being alike (a sprocket
// of no teeth beside one of 40, one point of a curve far off the rest).
std::vector<double> SweepMemberValues(double bound)
{
    return {0.99 * bound, 0.0};
}

// v as the files write numbers: plain decimals, which the readers of ints
// and of floats both take whole.
std::string SweepFormat(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    std::string s = text;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

// text with line's key given value count times, comma-separated; with
// member 0 or above, only that member of the key's list, the rest as they
// were.
std::string SweepEdit(const std::string& text, int line, const std::string& value, int count, int member = -1)
{
    std::stringstream in(text);
    std::string out, l;
    for (int n = 1; std::getline(in, l); n++) {
        if (n == line) {
            const std::string name = SweepTrim(l.substr(0, l.find('=')));
            std::stringstream pieces(SweepTrim(l.substr(l.find('=') + 1, l.find(';') - l.find('=') - 1)));
            std::vector<std::string> was;
            for (std::string piece; std::getline(pieces, piece, ',');)
                was.push_back(SweepTrim(piece));
            l = l.substr(0, l.find_first_not_of(" \t")) + name + " = ";
            for (int i = 0; i < count; i++)
                l +=
                    (i ? ", " : "") + (member < 0 || i == member || i >= static_cast<int>(was.size()) ? value : was[i]);
        }
        out += l + "\n";
    }
    return out;
}

// What became of one case.
struct SweepOutcome {
    bool failed = false;
    std::string what; // how it ended, or how it failed
    double cpuSeconds = 0.0;
    double moved = 0.0; // metres along the ground, of a vehicle ridden
};

void SweepWriteAll(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// The child's side of a case: builds the vehicle from the files below root,
// rides it and writes to report "step <n>" as it goes, then how it ended:
// "refused", or what befell it during the ride ("stopped <step>" when the
// world's step left every body disabled, "jumped <step>" when a body moved
// more than kSweepJump in one step (put back, or flung), "takenout <step>" when the vehicle is
// gone), or "nonfinite <step>", and "ridden <metres moved>". A vehicle the
// world stopped is put back once as the reset key puts it back. The line
// "--- ride" on stderr parts what the build printed from what the ride did.
[[noreturn]] void SweepChild(const SweepVehicle& v, const std::string& root, int report)
{
    int id = 0;
    if (v.create(root, &id) != 0) {
        SweepWriteAll(report, "refused\n");
        _exit(0);
    }
    std::fprintf(stderr, "\n--- ride\n");
    v.rideOff(id);
    dBodyID bodies[64];
    double last[64][3] = {}, first[3] = {};
    bool wasOn[64] = {};
    int n = 0, settle = 1, stops = 0;
    for (int step = 1; step <= kSweepSteps; step++) {
        v.drive(id);
        PhyWorldStep(1, PhyStepMs());
        if (!v.present(id)) {
            SweepWriteAll(report, "takenout " + std::to_string(step) + "\n");
            break;
        }
        const int now = std::min(OdeWorldBodies(PhyWorldGet(1)->world, bodies, 64), 64);
        bool finite = true, jumped = false, enabled = false;
        for (int i = 0; i < now; i++) {
            const dReal* p = dBodyGetPosition(bodies[i]);
            const dReal* q = dBodyGetQuaternion(bodies[i]);
            const dReal* lv = dBodyGetLinearVel(bodies[i]);
            const dReal* av = dBodyGetAngularVel(bodies[i]);
            for (int k = 0; k < 3; k++)
                finite = finite && std::isfinite(p[k]) && std::isfinite(lv[k]) && std::isfinite(av[k]);
            for (int k = 0; k < 4; k++)
                finite = finite && std::isfinite(q[k]);
            const bool on = dBodyIsEnabled(bodies[i]) != 0;
            enabled = enabled || on;
            // A body enabled only now (a part breaking off) is placed where
            // it starts.
            if (now == n && finite && settle == 0 && on && wasOn[i]) {
                const double dx = p[0] - last[i][0], dy = p[1] - last[i][1], dz = p[2] - last[i][2];
                jumped = jumped || dx * dx + dy * dy + dz * dz > kSweepJump * kSweepJump;
            }
            if (finite)
                for (int k = 0; k < 3; k++)
                    last[i][k] = p[k];
            wasOn[i] = on;
        }
        n = now;
        // The respawn places the vehicle at the step after it.
        if (step == 1 && n > 0)
            std::memcpy(first, last[0], sizeof first);
        if (!finite) {
            SweepWriteAll(report, "nonfinite " + std::to_string(step) + "\n");
            _exit(0);
        }
        settle = settle > 0 ? settle - 1 : 0;
        if (jumped)
            SweepWriteAll(report, "jumped " + std::to_string(step) + "\n");
        if (!enabled) {
            SweepWriteAll(report, "stopped " + std::to_string(step) + "\n");
            if (++stops == 2)
                break;
            v.rideOff(id);
            settle = 2;
        }
        if (step % 100 == 0)
            SweepWriteAll(report, "step " + std::to_string(step) + "\n");
    }
    const double dx = last[0][0] - first[0], dz = last[0][2] - first[2];
    SweepWriteAll(report, "ridden " + std::to_string(std::sqrt(dx * dx + dz * dz)) + "\n");
    _exit(0);
}

// Whether text holds a line naming all of words (ignoring case) and, when
// value is given, a number equal to it.
bool SweepNamed(const std::string& text, const std::vector<std::string>& words, const double* value)
{
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::string l = SweepLower(line);
        bool all = true;
        for (const std::string& w : words)
            all = all && l.find(SweepLower(w)) != std::string::npos;
        if (!all)
            continue;
        if (!value)
            return true;
        for (size_t i = 0; i < l.size(); i++) {
            if (!std::isdigit(static_cast<unsigned char>(l[i])) ||
                (i > 0 && (std::isalnum(static_cast<unsigned char>(l[i - 1])) || l[i - 1] == '.')))
                continue;
            size_t start = i > 0 && l[i - 1] == '-' ? i - 1 : i;
            char* end = nullptr;
            const double got = std::strtod(l.c_str() + start, &end);
            if (std::fabs(got - *value) <= 1e-4 * std::fabs(*value) + 1e-9)
                return true;
            i = static_cast<size_t>(end - l.c_str());
        }
    }
    return false;
}

// Whether text holds a line naming all of words (ignoring case) and quoting
// written as the file writes it: "= " and the text (its first 64 characters
// and "... (cut)" when longer), the quote ending the value (a reason may
// quote it as well).
bool SweepQuoted(const std::string& text, const std::vector<std::string>& words, const std::string& written)
{
    const std::string quote = "= " + (written.size() > 64 ? written.substr(0, 64) + "... (cut)" : written);
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!SweepNamed(line, words, nullptr))
            continue;
        for (size_t at = line.find(quote); at != std::string::npos; at = line.find(quote, at + 1)) {
            const size_t end = at + quote.size();
            if (end == line.size() || std::strchr(":); ", line[end]))
                return true;
        }
    }
    return false;
}

// The last line of text that is not blank.
std::string SweepLastLine(const std::string& text)
{
    std::stringstream in(text);
    std::string last;
    for (std::string line; std::getline(in, line);)
        if (!SweepTrim(line).empty())
            last = SweepTrim(line);
    return last;
}

// Runs one case in a child process with the world as the parent loaded it;
// written is the value as the edited line writes it.
SweepOutcome SweepRun(const SweepVehicle& v, const SweepKey& k, const std::string& root, const std::string& written)
{
    SweepOutcome o;
    int err[2], rep[2];
    if (pipe(err) != 0 || pipe(rep) != 0) {
        o.failed = true;
        o.what = "no pipe";
        return o;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(err[0]);
        close(rep[0]);
        dup2(err[1], 2);
        close(err[1]);
        const rlimit cpu = {kSweepCpuCap, kSweepCpuCap + 1};
        setrlimit(RLIMIT_CPU, &cpu);
        SweepChild(v, root, rep[1]);
    }
    close(err[1]);
    close(rep[1]);
    std::string errText, repText;
    pollfd fds[2] = {{err[0], POLLIN, 0}, {rep[0], POLLIN, 0}};
    const auto start = std::chrono::steady_clock::now();
    bool killed = false;
    for (int open = 2; open > 0;) {
        const int left = kSweepWallCap * 1000 - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                     std::chrono::steady_clock::now() - start)
                                                                     .count());
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (poll(fds, 2, left) <= 0)
            continue;
        for (int f = 0; f < 2; f++) {
            if (fds[f].fd < 0 || !(fds[f].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[f].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[f].fd);
                fds[f].fd = -1;
                open--;
                continue;
            }
            std::string& into = f == 0 ? errText : repText;
            if (into.size() < (1u << 20))
                into.append(buffer, static_cast<size_t>(n));
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0)
            close(p.fd);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    o.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);

    std::string end, events, progress = "0";
    std::map<std::string, int> eventCounts;
    std::vector<std::string> firstEvents;
    std::stringstream lines(repText);
    for (std::string l; std::getline(lines, l);) {
        if (l.rfind("step ", 0) == 0) {
            progress = l.substr(5);
        } else if (l.rfind("ridden ", 0) == 0) {
            end = "ridden";
            o.moved = std::atof(l.c_str() + 7);
        } else if (l == "refused" || l.rfind("nonfinite ", 0) == 0) {
            end = l;
        } else {
            const std::string kind = l.substr(0, l.find(' '));
            if (++eventCounts[kind] == 1)
                firstEvents.push_back(kind + " at step " + l.substr(l.find(' ') + 1));
        }
    }
    for (const std::string& e : firstEvents) {
        const int more = eventCounts[e.substr(0, e.find(' '))] - 1;
        events += (events.empty() ? "" : ", ") + e + (more ? " (and " + std::to_string(more) + " more)" : "");
    }
    const size_t ride = errText.find("\n--- ride\n");
    const std::string built = errText.substr(0, ride);
    const std::string ridden = ride == std::string::npos ? std::string() : errText.substr(ride);
    o.failed = true;
    if (killed || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
        o.what = "took over " + std::to_string(killed ? kSweepWallCap : kSweepCpuCap) + " s (" +
                 (killed ? "wall clock" : "CPU") + ") by step " + progress;
    } else if (errText.find("runtime error:") != std::string::npos) {
        const size_t at = errText.find("runtime error:");
        o.what = "undefined behaviour after step " + progress + ": " + errText.substr(at, errText.find('\n', at) - at);
    } else if (WIFSIGNALED(status)) {
        o.what = std::string("killed by ") + strsignal(WTERMSIG(status)) + " after step " + progress + ": " +
                 SweepLastLine(errText);
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || end.empty()) {
        o.what = "exited " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + " after step " + progress +
                 ": " + SweepLastLine(errText);
    } else if (end.rfind("nonfinite", 0) == 0) {
        o.what = "non-finite after step " + end.substr(10);
    } else if (end == "refused" && k.file.empty()) {
        o.what = "refused";
    } else if (end == "refused") {
        const std::string file = fs::path(k.file).filename().string();
        const std::string leaf = k.key.substr(k.key.rfind('/') == std::string::npos ? 0 : k.key.rfind('/') + 1);
        o.failed = !SweepQuoted(built, {file, leaf}, written);
        o.what = o.failed ? "refused, not named (no line with " + file + ", " + leaf + " and \"= " + written + "\")"
                          : "refused";
    } else if (!events.empty()) {
        o.failed = !SweepNamed(ridden, {v.id}, nullptr);
        o.what = events + (o.failed ? ", not named (no line with " + std::string(v.id) + ")" : "");
    } else {
        o.failed = false;
        o.what = "ridden";
    }
    return o;
}

// Each process sweeps its own copy of the demo data, and the parent loads the
// circuit once for all its children.
class SweepWorldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/morvale_sweep_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = std::string(tmpl) + "/";
        for (const char* f : {"bikes/demo1000", "tyres/demo_slicks", "rider", "karts/demo125", "cars/demo2000"}) {
            fs::create_directories(root_ + f);
            fs::copy(kData + f, root_ + f, fs::copy_options::recursive);
        }
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        BikeRegisterModel();
        ASSERT_EQ(
            PhyWorldLoadTrack(1, kTrack.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1),
            0);
    }
    static void TearDownTestSuite()
    {
        PhyShutdown();
        if (!root_.empty())
            fs::remove_all(root_);
        root_.clear();
    }

    static std::string root_;
};

std::string SweepWorldTest::root_;

class VehicleSweepTest : public SweepWorldTest, public ::testing::WithParamInterface<SweepKey> {};

TEST_P(VehicleSweepTest, EndsRefusedRiddenPutBackOrTakenOut)
{
    ASSERT_FALSE(root_.empty());
    const SweepKey& k = GetParam();
    const SweepVehicle& v = SweepFind(k.vehicle);
    const std::string path = root_ + k.file;
    std::string original;
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        original = ss.str();
    }
    const std::string member = k.member < 0 ? "" : "[" + std::to_string(k.member) + "]";
    for (double value : k.member < 0 ? SweepValues(k.bound) : SweepMemberValues(k.bound)) {
        const std::string text = SweepFormat(value);
        const std::string edited = SweepEdit(original, k.line, text, k.count, k.member);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << edited;
        // The value as the edited line writes it: a member alone keeps the others.
        std::string written;
        {
            std::stringstream lines(edited);
            for (int n = 1; std::getline(lines, written) && n < k.line; n++) {
            }
            written = SweepTrim(written.substr(written.find('=') + 1));
        }
        const SweepOutcome o = SweepRun(v, k, root_, written);
        EXPECT_FALSE(o.failed) << "SWEEP " << k.vehicle << " | " << k.file << " | " << k.key << member << " | " << text
                               << " | " << o.what << " | " << std::fixed << std::setprecision(2) << o.cpuSeconds
                               << " s";
        EXPECT_LE(o.cpuSeconds, kSweepCpuBudget) << "SWEEP " << k.vehicle << " | " << k.file << " | " << k.key << member
                                                 << " | " << text << " | " << o.what << " | over budget";
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
}

std::string SweepName(const ::testing::TestParamInfo<SweepKey>& info)
{
    std::string name =
        fs::path(info.param.file).filename().string() + "_" + std::to_string(info.param.line) + "_" + info.param.key;
    if (info.param.member >= 0)
        name += "_member" + std::to_string(info.param.member);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Bike, VehicleSweepTest, ::testing::ValuesIn(SweepKeys("bike")), SweepName);
INSTANTIATE_TEST_SUITE_P(Kart, VehicleSweepTest, ::testing::ValuesIn(SweepKeys("kart")), SweepName);
INSTANTIATE_TEST_SUITE_P(Car, VehicleSweepTest, ::testing::ValuesIn(SweepKeys("car")), SweepName);

// The unchanged demo vehicles ride and move under the sweep's driving: a case
// that ends ridden has been ridden.
TEST_F(SweepWorldTest, DemoVehiclesRideOff)
{
    ASSERT_FALSE(root_.empty());
    for (const SweepVehicle& v : SweepVehicles()) {
        const SweepOutcome o = SweepRun(v, SweepKey{}, root_, "");
        EXPECT_EQ(o.what, "ridden") << v.name;
        EXPECT_GT(o.moved, 2.0) << v.name;
        EXPECT_LE(o.cpuSeconds, kSweepCpuBudget) << v.name;
    }
}

// A value of a vehicle's own model that no body holds turning to no number
// (its coolant's temperature, which the next step passes to the engine's)
// stops the vehicle as a broken body does: named once with the value, told
// to its owner through the vehicle tick, left stopped; put back, it rides.
struct ModelStop {
    int world, notice, id;
};
std::vector<ModelStop> gModelStops;

int RecordModelStop(int world, int notice, int id, int)
{
    if (notice != 0)
        gModelStops.push_back({world, notice, id});
    return 0;
}

class ModelStateGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gModelStops.clear();
        ASSERT_EQ(PhyInit(2, RecordModelStop), 0);
        BikeRegisterModel();
        ASSERT_EQ(
            PhyWorldLoadTrack(1, kTrack.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1),
            0);
    }
    void TearDown() override { PhyShutdown(); }
};

TEST_F(ModelStateGuardTest, StateThatIsNoNumberStopsAndNamesTheVehicleOnce)
{
    const struct {
        const char* vehicle;
        int kind;
        const char* line; // the log's name of it
        std::function<int32_t*(int id)> running;
        std::function<void(int id)> spoil;
    } cases[] = {
        {"bike", VEH_BIKE_LOCAL, "Bike \"demo1000\"", [](int id) { return &PhyWorldFindBikeLocal(id)->running; },
         [](int id) { PhyWorldFindBikeLocal(id)->run.coolantTemperature = NAN; }},
        {"kart", VEH_KART_LOCAL, "Kart \"demo125\"", [](int id) { return &PhyWorldFindKartLocal(id)->running; },
         [](int id) { PhyWorldFindKartLocal(id)->engineState.waterTemperature = NAN; }},
        {"car", VEH_CAR_LOCAL, "Car \"demo2000\"", [](int id) { return &PhyWorldFindCarLocal(id)->running; },
         [](int id) { PhyWorldFindCarLocal(id)->drive.engine.waterTemperature = NAN; }},
    };
    const auto ride = [](const SweepVehicle& v, int id, int steps) {
        for (int step = 0; step < steps; step++) {
            v.drive(id);
            PhyWorldStep(1, PhyStepMs());
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vehicle);
        const SweepVehicle& v = SweepFind(c.vehicle);
        int id = 0;
        ASSERT_EQ(v.create(kData, &id), 0);
        v.rideOff(id);
        ride(v, id, 100);
        ASSERT_EQ(*c.running(id), 1);
        ASSERT_TRUE(gModelStops.empty());

        c.spoil(id);
        ::testing::internal::CaptureStderr();
        ride(v, id, 250);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(gModelStops.size(), 1u);
        EXPECT_EQ(gModelStops[0].world, 1);
        EXPECT_EQ(gModelStops[0].notice, PHY_TICK_STOPPED + c.kind);
        EXPECT_EQ(gModelStops[0].id, id);
        EXPECT_EQ(*c.running(id), 0);
        const std::string named = std::string(c.line) + " (vehicle " + std::to_string(id) +
                                  " of world 1) stopped: its engine temperature is no number";
        EXPECT_NE(log.find(named), std::string::npos) << log;
        EXPECT_EQ(log.find("stopped"), log.rfind("stopped")) << log;

        // Put back as the reset key puts it, it rides clean.
        v.rideOff(id);
        ride(v, id, 500);
        EXPECT_EQ(*c.running(id), 1);
        EXPECT_EQ(gModelStops.size(), 1u);
        gModelStops.clear();
    }
}

// The copies of the demo bike that ended the game are among the cases.
TEST(VehicleSweepCasesTest, HoldTheBikeCopiesThatEndedTheGame)
{
    const struct {
        const char* file;
        const char* key;
        double value;
    } copies[] = {
        {"bikes/demo1000/demo1000.cfg", "Chassis/FrontLatStiffness", 900000.0},
        {"bikes/demo1000/geometry.cfg", "front_upper", -9.9},
        {"bikes/demo1000/geometry.cfg", "rsusp_joint", 2.97},
        {"bikes/demo1000/demo1000.cfg", "Chassis/Mass", -1.0},
    };
    const std::vector<SweepKey> keys = SweepKeys("bike");
    for (const auto& c : copies) {
        const auto k = std::find_if(keys.begin(), keys.end(), [&](const SweepKey& s) {
            return s.file == c.file && SweepLower(s.key) == SweepLower(c.key);
        });
        ASSERT_NE(k, keys.end()) << c.key;
        const std::vector<double> values = SweepValues(k->bound);
        EXPECT_TRUE(std::any_of(values.begin(), values.end(), [&](double v) { return std::fabs(v - c.value) < 1e-9; }))
            << c.key << " = " << c.value;
    }
}

// Each vehicle's files are where its create call is handed them and hold
// the keys they hold now: a file that moves leaves its vehicle no cases, and
// a filter that matches none passes.
TEST(VehicleSweepCasesTest, EveryVehicleHasItsFilesAndCases)
{
    const struct {
        const char* vehicle;
        size_t wholeKeys; // at least
    } vehicles[] = {{"bike", 900}, {"kart", 1000}, {"car", 1100}};
    for (const auto& c : vehicles) {
        std::vector<std::string> missing;
        const std::vector<SweepKey> keys = SweepKeys(c.vehicle, &missing);
        for (const std::string& f : missing)
            ADD_FAILURE() << c.vehicle << ": no file " << f;
        const size_t whole = static_cast<size_t>(
            std::count_if(keys.begin(), keys.end(), [](const SweepKey& k) { return k.member < 0; }));
        EXPECT_GE(whole, c.wholeKeys) << c.vehicle;
        EXPECT_GT(keys.size(), whole) << c.vehicle << " has no list whose members are tried alone";
    }
}

// A list's members are tried one at a time, the others as the file has them.
TEST(VehicleSweepCasesTest, TriesEachMemberOfAListAlone)
{
    const std::vector<SweepKey> keys = SweepKeys("kart");
    std::vector<int> members;
    for (const SweepKey& k : keys)
        if (k.file == "karts/demo125/engine.cfg" && SweepLower(k.key).ends_with("ratio0") && k.count == 2)
            members.push_back(k.member);
    EXPECT_EQ(members, (std::vector<int>{-1, 0, 1}));
    const std::string text = "a\n  Ratio0 = 13, 29 ; teeth\nb\n";
    EXPECT_EQ(SweepEdit(text, 2, "0", 2, 1), "a\n  Ratio0 = 13, 0\nb\n");
    EXPECT_EQ(SweepEdit(text, 2, "0", 2, 0), "a\n  Ratio0 = 0, 29\nb\n");
    EXPECT_EQ(SweepEdit(text, 2, "0", 2), "a\n  Ratio0 = 0, 0\nb\n");
}

} // namespace
