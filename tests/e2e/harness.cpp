/*
 * Runs the built game as a child process and measures what it leaves behind. Each GameRun gets a
 * fresh temporary folder with links to the built binary and its Data. A test writes Game.ini,
 * input and environment into the GameRun, then calls Run or RunFrames. Afterwards it reads the
 * run's files, debug log and settings. Run starts its own Xvfb unless the test names a DISPLAY,
 * and it watches the progress file so that a slow run is not taken for a hang. ReadPng,
 * MeanColour, RegionDifference and RegionNear turn screenshots into numbers that tests compare.
 */
#include "harness.h"
#include "platform/win/profile.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <png.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

// An empty KORVANE_GAME_DIR counts as unset, so the compiled-in KORVANE_GAME_DIR path is used.
std::string GameDirectory()
{
    const char* env = std::getenv("KORVANE_GAME_DIR");
    return env && *env ? env : KORVANE_GAME_DIR;
}

namespace {

void CopyTree(const std::string& from, const std::string& to)
{
    // A failed copy is only reported; the run goes on without it.
    std::string cmd = "cp -r '" + from + "' '" + to + "'";
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "e2e: cannot copy %s\n", from.c_str());
}

// An X server of the run's own: games run side by side on one display take the focus
// from each other, and a game without focus pauses its clock. Off with
// KORVANE_E2E_OWN_DISPLAY=0, or when Xvfb is not installed (the runner's DISPLAY is used).
class OwnDisplay {
public:
    OwnDisplay()
    {
        const char* use = std::getenv("KORVANE_E2E_OWN_DISPLAY");
        if (use && *use == '0')
            return;
        // The pipe carries Xvfb's -displayfd answer. The child keeps the write end and the parent
        // reads from the other.
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // The server goes with the test, even when the test is killed.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            // The server's output goes to /dev/null so that it does not mix with the test's
            // output.
            int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            // Reached only if execlp fails, for example when Xvfb is not installed. The parent
            // then reads end-of-file, gets no number and falls back to the runner's display.
            _exit(127);
        }
        // The parent closes its copy of the write end so that read sees end-of-file once the child
        // exits, instead of waiting out the 30 s.
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        // Polls in 200 ms steps for up to 30 s, taking one byte at a time until the newline that
        // ends the number.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0)
                continue;
            char c;
            if (read(fds[0], &c, 1) != 1)
                break;
            if (c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            std::fprintf(stderr, "e2e: no display of the run's own; using the runner's\n");
            Stop();
            return;
        }
        name_ = ":" + number;
    }
    ~OwnDisplay() { Stop(); }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;
    // ":N", or empty when the runner's display is used.
    const std::string& Name() const { return name_; }

private:
    void Stop()
    {
        // The pid_ check makes Stop harmless to call twice. The destructor after the fallback Stop
        // in the constructor does nothing.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
    std::string name_;
};
} // namespace

// A missing, unparsable or non-positive value gives 300. For example, "abc" parses to 0 and gives
// 300, while "45" gives 45.
int StallSeconds()
{
    const char* env = std::getenv("KORVANE_E2E_STALL_SECONDS");
    const long v = env ? std::strtol(env, nullptr, 10) : 0;
    return v > 0 ? int(v) : 300;
}

void UseOwnDisplay()
{
    // Kept until the process ends; its destructor stops the server.
    static OwnDisplay display;
    if (!display.Name().empty())
        setenv("DISPLAY", display.Name().c_str(), 1);
}

GameRun::GameRun(const std::string& name)
{
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, null-terminated copy of the
    // template.
    std::string tmpl = "/tmp/korvane-e2e-" + name + "-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    dir_ = buf.data();
    // The binary and Data are linked, not copied, so a test that reshapes Data must unlink the
    // link first. Save is copied so the game can write saves without touching the built set.
    std::string game = GameDirectory();
    if (symlink((game + "/korvane").c_str(), Path("korvane").c_str()) != 0)
        std::perror("symlink korvane");
    struct stat st {};
    if (stat((game + "/Data").c_str(), &st) == 0)
        if (symlink((game + "/Data").c_str(), Path("Data").c_str()) != 0)
            std::perror("symlink Data");
    // The start-logo picture and the program's icon lie beside Data/, as on a player's machine.
    for (const char* beside : {"logo", "Icons"})
        if (stat((game + "/" + beside).c_str(), &st) == 0)
            if (symlink((game + "/" + beside).c_str(), Path(beside).c_str()) != 0)
                std::perror(beside);
    if (stat((game + "/Save").c_str(), &st) == 0)
        CopyTree(game + "/Save", Path("Save"));
    // A private XDG_RUNTIME_DIR with mode 0700 is given to the game, and ALSOFT_DRIVERS=null keeps
    // OpenAL silent.
    mkdir(Path("runtime").c_str(), 0700);
    env_["ALSOFT_DRIVERS"] = "null";
    env_["XDG_RUNTIME_DIR"] = Path("runtime");
}

GameRun::~GameRun()
{
    // Any non-empty value not starting with '0' keeps the folder for inspection.
    const char* keep = std::getenv("KORVANE_KEEP_RUNS");
    if (keep && *keep && *keep != '0')
        return;
    std::string cmd = "rm -rf '" + dir_ + "'";
    (void)std::system(cmd.c_str());
}

void GameRun::WriteFile(const std::string& relative, const std::string& text) const
{
    // Truncates any earlier file and writes the text byte for byte.
    std::ofstream out(Path(relative), std::ios::binary);
    out << text;
}

std::string GameRun::ReadFile(const std::string& relative) const
{
    // A file that cannot be opened gives an empty string. Run's progress check relies on this
    // before the first frame.
    std::ifstream in(Path(relative), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool GameRun::Exists(const std::string& relative) const
{
    return access(Path(relative).c_str(), F_OK) == 0;
}

std::string GameRun::IniValue(const char* section, const char* key, const char* fallback) const
{
    char buf[256];
    // The result is cut to the 255 characters the buffer holds.
    GetPrivateProfileString(section, key, fallback, buf, sizeof buf, Path("Game.ini").c_str());
    return buf;
}

// Splits debug.txt on '\n' only, so tests can compare whole lines with ==.
std::vector<std::string> GameRun::DebugLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFile("debug.txt"));
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The script goes to input.txt, and KORVANE_INPUT points the game at it.
void GameRun::SetInput(const std::string& script)
{
    WriteFile("input.txt", script);
    SetEnv("KORVANE_INPUT", Path("input.txt"));
}

RunResult GameRun::Run(int timeoutSeconds)
{
    RunResult result;
    std::string outPath = Path("stdout.txt"), errPath = Path("stderr.txt"), progressPath = Path("progress.txt");
    // Removed so that a file left by an earlier Run of the same GameRun cannot count as progress.
    unlink(progressPath.c_str());
    // A test that names its own DISPLAY keeps it.
    std::optional<OwnDisplay> display;
    // The display lives only for this call, and its server is stopped after the game has been
    // reaped.
    if (!env_.count("DISPLAY"))
        display.emplace();
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return result;
    }
    if (pid == 0) {
        // The game runs in the run's folder, where it finds ./korvane, Data and Game.ini. Exit
        // code 126 marks a failed chdir, apart from 127 for a failed exec.
        if (chdir(dir_.c_str()) != 0)
            _exit(126);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
            dup2(out, 1);
        if (err >= 0)
            dup2(err, 2);
        // The test's own switches must not leak in from the runner's environment.
        for (const char* v : {"KORVANE_FRAMES", "KORVANE_INPUT", "KORVANE_SCREENSHOT", "KORVANE_SHOT_FRAMES",
                              "KORVANE_DEVICE_LOST"})
            unsetenv(v);
        setenv("KORVANE_PROGRESS", progressPath.c_str(), 1);
        // Applied after the unsetenv loop, so the values the test set are the ones the game sees.
        for (const auto& [k, v] : env_)
            setenv(k.c_str(), v.c_str(), 1);
        if (display && !display->Name().empty())
            setenv("DISPLAY", display->Name().c_str(), 1);
        execl("./korvane", "korvane", static_cast<char*>(nullptr));
        _exit(127);
    }
    // A busy machine makes a run slower, never a failure: the game is taken for hung only when
    // it draws no frame for a while (StallSeconds), and a run that draws on and on without
    // ending is stopped at ten times the seconds the test allows on a quiet machine.
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    // A run has at most timeoutSeconds times kSlowMachineFactor. With a factor of ten, Run(120)
    // may last up to 1200 s, provided frames keep coming.
    const auto cap = started + std::chrono::seconds(timeoutSeconds) * kSlowMachineFactor;
    const auto stall = std::chrono::seconds(StallSeconds());
    auto lastProgress = started, lastLook = started;
    std::string progress;
    int status = 0;
    for (;;) {
        // Checks the child every 20 ms without blocking.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (r < 0 && errno != EINTR)
            break;
        const auto now = Clock::now();
        // Reads the progress file at most once a second; any change in its contents counts as a
        // new frame.
        if (now - lastLook >= std::chrono::seconds(1)) {
            lastLook = now;
            const std::string seen = ReadFile("progress.txt");
            if (seen != progress) {
                progress = seen;
                lastProgress = now;
            }
        }
        if (now - lastProgress > stall || now > cap) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timedOut = true;
            // The frame shown is the progress file's leading number, or 0 if the game never wrote
            // one.
            const long seconds = long(std::chrono::duration_cast<std::chrono::seconds>(now - started).count());
            std::fprintf(stderr, "e2e: %s killed after %ld s at frame %ld: %s\n", dir_.c_str(), seconds,
                         std::strtol(progress.c_str(), nullptr, 10),
                         now > cap ? "it never ended" : "no new frame for too long, a hang");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Only one of exitCode or signal is set; the other keeps RunResult's default.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.out = ReadFile("stdout.txt");
    result.err = ReadFile("stderr.txt");
    return result;
}

RunResult GameRun::RunFrames(int frames, const std::string& shotFrames, int timeoutSeconds)
{
    // Unlike tests that set KORVANE_SCREENSHOT themselves, this call creates the shots folder
    // first.
    mkdir(Path("shots").c_str(), 0755);
    SetEnv("KORVANE_SCREENSHOT", Path("shots"));
    SetEnv("KORVANE_SHOT_FRAMES", shotFrames);
    SetEnv("KORVANE_FRAMES", std::to_string(frames));
    return Run(timeoutSeconds);
}

bool ReadPng(const std::string& path, Image* image)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // The format is chosen after the header is read, so every file comes out as 4 bytes per pixel
    // whatever it stores. The p[0]..p[3] indexing used elsewhere depends on this.
    png.format = PNG_FORMAT_RGBA;
    image->width = int(png.width);
    image->height = int(png.height);
    image->rgba.assign(PNG_IMAGE_SIZE(png), 0);
    // A row stride of 0 means the rows are packed one after another.
    if (!png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    return true;
}

std::vector<std::string> ListPngs(const std::string& dir)
{
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".png") == 0)
                files.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    // Paths sort as strings, so frame_115.png comes before frame_55.png.
    std::sort(files.begin(), files.end());
    return files;
}

namespace {
// Intersects the region with the picture, and the width and height never go negative. For example,
// x -10 and width 30 on a picture 100 wide give x 0 and width 20.
Region Clip(const Image& image, const Region& r)
{
    Region c;
    c.x = std::max(0, r.x);
    c.y = std::max(0, r.y);
    int x2 = std::min(image.width, r.x + r.width), y2 = std::min(image.height, r.y + r.height);
    c.width = std::max(0, x2 - c.x);
    c.height = std::max(0, y2 - c.y);
    return c;
}
} // namespace

Colour MeanColour(const Image& image, const Region& region)
{
    Colour sum;
    Region r = Clip(image, region);
    double n = double(r.width) * r.height;
    // An empty clipped region returns a default-constructed Colour instead of dividing by zero.
    if (n <= 0)
        return sum;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            const std::uint8_t* p = image.Pixel(x, y);
            sum.r += p[0];
            sum.g += p[1];
            sum.b += p[2];
            sum.a += p[3];
        }
    sum.r /= n;
    sum.g /= n;
    sum.b /= n;
    sum.a /= n;
    return sum;
}

// Gives the mean absolute difference per RGB channel, from 0 to 255. For example, two pixels where
// one differs by 30 in each channel give 180 / 6 = 30.
double RegionDifference(const Image& a, const Image& b, const Region& region)
{
    // Pictures of different sizes give -1, which no positive threshold in a test accepts.
    if (a.width != b.width || a.height != b.height)
        return -1.0;
    Region r = Clip(a, region);
    double n = double(r.width) * r.height * 3;
    if (n <= 0)
        return 0.0;
    double sum = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(a.Pixel(x, y)[c]) - int(b.Pixel(x, y)[c]));
    return sum / n;
}

// Compares the mean colour channel by channel, ignoring alpha; each of r, g and b must lie within
// the tolerance.
bool RegionNear(const Image& image, const Region& region, const Colour& expected, double tolerance)
{
    Colour m = MeanColour(image, region);
    return std::abs(m.r - expected.r) <= tolerance && std::abs(m.g - expected.g) <= tolerance &&
           std::abs(m.b - expected.b) <= tolerance;
}
