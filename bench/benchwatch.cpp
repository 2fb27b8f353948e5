// Watches one program from outside on an X display, for the start and refresh benchmark.

// Starts one program on an X display and watches it from outside: the X
// server's screen for its first pixels and for the meteogram, /proc for its
// CPU time, memory, context switches and those of its child processes. Sends
// F5 through the XTEST extension and times the new picture. Prints key=value
// lines; the benchmark script turns many runs into one table.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Read from the monotonic clock, so a change of the system time during a run cannot bend a
// duration. Fractions are kept: 1500 microseconds come back as 1.5.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Cut to whole microseconds, so 0.5 sleeps for 500 of them; the sleep may last longer than asked
// but not shorter.
void sleepMs(double ms)
{
    std::this_thread::sleep_for(std::chrono::microseconds(int64_t(ms * 1000)));
}

[[noreturn]] void fail(const char *message)
{
    std::fprintf(stderr, "benchwatch: %s\n", message);
    std::exit(2);
}

struct Options
{
    // Red, green and blue in the low 24 bits, the same form in which the screen's pixels are
    // compared. It counts only when haveSignature is set, so black (0) can be a signature too.
    uint32_t signature = 0;
    bool haveSignature = false;
    // How many pixels must have exactly the signature colour before the picture counts as shown.
    int minCount = 2000;
    bool screen = true;
    bool f5 = false;
    double idleS = 0;
    double timeoutS = 20;
    std::string log;
    std::string beacon;
    // Points into argv and ends with a null pointer, as execvp needs it.
    std::vector<char *> command;
};

// ---- /proc ---------------------------------------------------------------

std::vector<int> processTree(int root)
{
    // One pass over /proc collects (pid, parent) pairs for the whole system; the tree is then
    // built from this list without reading /proc again. A process that ends during the pass yields
    // an empty line and is skipped.
    std::vector<std::pair<int, int>> parentOf;
    if (DIR *dir = opendir("/proc")) {
        while (dirent *entry = readdir(dir)) {
            const int pid = std::atoi(entry->d_name);
            // atoi gives 0 for entries such as "self" or "meminfo", which leaves the process
            // directories.
            if (pid <= 0)
                continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            // The program's name stands in parentheses and may itself hold spaces or brackets, so
            // the fields are counted from the last ')'. In "12 (a) b) S 7" the text after it
            // starts with state S and parent 7.
            const size_t close = line.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream rest(line.substr(close + 2));
            char state;
            int ppid = 0;
            rest >> state >> ppid;
            parentOf.emplace_back(pid, ppid);
        }
        closedir(dir);
    }
    // The vector grows while it is walked, which adds children, then grandchildren. It has to be
    // walked by index, since push_back may move the elements. The root is in the result even if it
    // has no entry in /proc any more.
    std::vector<int> tree{root};
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto &[pid, ppid] : parentOf)
            if (ppid == tree[i])
                tree.push_back(pid);
    return tree;
}

// Running totals since each thread began, so a span of time is measured as the difference of two
// readings.
struct Usage
{
    double cpuMs = 0;
    long long switches = 0;
};

// Summed over every live thread of every process in the tree: /proc/PID/schedstat
// has nanoseconds, where /proc/PID/stat counts only whole clock ticks.
Usage usageOf(const std::vector<int> &pids)
{
    Usage usage;
    for (int pid : pids) {
        const std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
        // A process may end between the listing and this call; it then adds nothing.
        DIR *dir = opendir(taskDir.c_str());
        if (!dir)
            continue;
        while (dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string task = taskDir + "/" + entry->d_name;
            std::ifstream schedstat(task + "/schedstat");
            // Stays 0 if the thread has gone and its file cannot be opened. The first field of
            // schedstat is the time spent on the CPU.
            long long ns = 0;
            schedstat >> ns;
            usage.cpuMs += double(ns) / 1e6;
            std::ifstream status(task + "/status");
            std::string line;
            // Both kinds of switch go into one sum: 30 voluntary and 5 nonvoluntary ones add 35.
            while (std::getline(status, line))
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                    line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                    usage.switches += std::atoll(line.substr(line.find(':') + 1).c_str());
        }
        closedir(dir);
    }
    return usage;
}

// In KiB, summed over the processes. Pss divides each shared page among the processes that map it,
// so its sum does not count such pages twice; the sum of Rss does.
struct Memory
{
    long long pss = 0, rss = 0, anon = 0;
};

Memory memoryOf(const std::vector<int> &pids)
{
    Memory memory;
    for (int pid : pids) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string line;
        while (std::getline(rollup, line)) {
            // A line reads like "Pss:  1234 kB": atoll skips the blanks and stops at the unit. The
            // colon in the prefixes below keeps "Pss:" from also taking lines such as "Pss_Anon:".
            const long long kib = std::atoll(line.substr(line.find(':') + 1).c_str());
            if (line.rfind("Pss:", 0) == 0)
                memory.pss += kib;
            else if (line.rfind("Rss:", 0) == 0)
                memory.rss += kib;
            else if (line.rfind("Anonymous:", 0) == 0)
                memory.anon += kib;
        }
    }
    return memory;
}

// ---- the screen ----------------------------------------------------------

class ScreenWatch
{
public:
    // Sets up one shared memory image the size of the screen, which each grab() overwrites. The
    // display stays the caller's and must outlive this object.
    explicit ScreenWatch(Display *display)
        : display(display)
    {
        const int screen = DefaultScreen(display);
        root = RootWindow(display, screen);
        width = DisplayWidth(display, screen);
        height = DisplayHeight(display, screen);
        if (!XShmQueryExtension(display))
            fail("the X server has no MIT-SHM");
        // Created without pixel memory, because the size of the segment depends on bytes_per_line,
        // which is known only once the image exists.
        image =
            XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                            ZPixmap, nullptr, &shm, width, height);
        shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * height, IPC_CREAT | 0600);
        shm.shmaddr = image->data = static_cast<char *>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = False;
        XShmAttach(display, &shm);
        // The server must have attached before the segment is marked for removal on the next line.
        // Once marked, the segment goes away with its last detach, even if this program exits
        // without running the destructor.
        XSync(display, False);
        shmctl(shm.shmid, IPC_RMID, nullptr);
    }
    ~ScreenWatch()
    {
        XShmDetach(display, &shm);
        XDestroyImage(image);
        shmdt(shm.shmaddr);
    }

    // One copy of the whole screen.
    void grab() { XShmGetImage(display, root, image, 0, 0, AllPlanes); }

    // Reads four bytes a pixel, so it needs a screen with 32 bits per pixel. Rows are found by
    // bytes_per_line, and the top byte, which carries no colour, is masked off.
    uint32_t pixel(int x, int y) const
    {
        return reinterpret_cast<const uint32_t *>(image->data +
                                                  size_t(y) * image->bytes_per_line)[x] &
               0xffffff;
    }

    // Packed to exactly width * height pixels with the top byte cleared; differs() relies on both.
    std::vector<uint32_t> copy() const
    {
        std::vector<uint32_t> pixels(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * width + x] = pixel(x, y);
        return pixels;
    }

    // Expects a vector from copy() of this same screen. It returns at the first pixel that
    // differs, so an unchanged screen is the case that costs a full scan.
    bool differs(const std::vector<uint32_t> &other) const
    {
        for (int y = 0; y < height; ++y) {
            const auto *row =
                reinterpret_cast<const uint32_t *>(image->data + size_t(y) * image->bytes_per_line);
            const uint32_t *theirs = other.data() + size_t(y) * width;
            for (int x = 0; x < width; ++x)
                if ((row[x] & 0xffffff) != theirs[x])
                    return true;
        }
        return false;
    }

    // Exact matches only: a pixel blended with its neighbours, as at a smoothed edge, does not
    // count.
    int count(uint32_t colour) const
    {
        int n = 0;
        for (int y = 0; y < height; ++y) {
            const auto *row =
                reinterpret_cast<const uint32_t *>(image->data + size_t(y) * image->bytes_per_line);
            for (int x = 0; x < width; ++x)
                n += (row[x] & 0xffffff) == colour;
        }
        return n;
    }

    // Looks only at the root's direct children, and only at those that are mapped and viewable.
    // Answers 0 if there is none; of two equally large ones the first listed wins.
    Window largestWindow() const
    {
        Window rootReturn, parent, *children = nullptr;
        unsigned count = 0;
        Window best = 0;
        long bestArea = 0;
        if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable &&
                    long(attributes.width) * attributes.height > bestArea) {
                    bestArea = long(attributes.width) * attributes.height;
                    best = children[i];
                }
            }
            XFree(children);
        }
        return best;
    }

private:
    Display *display;
    Window root;
    int width, height;
    XImage *image;
    XShmSegmentInfo shm{};
};

// ---- the log of the fake service -----------------------------------------

class LogWatch
{
public:
    LogWatch(std::string path, std::string beacon)
        : path(std::move(path))
        , beacon(std::move(beacon))
    {
        // Must be this->path, as the parameter of the same name has been moved from. Opening at
        // the end gives the log's present size, so lines from earlier runs are not taken for this
        // one's. If there is no file yet, start stays 0 and the whole log counts.
        std::ifstream file(this->path, std::ios::ate);
        if (file)
            start = file.tellg();
    }

    bool enabled() const { return !beacon.empty(); }

    // The text after the beacon in its first line, once it is there.
    bool seen(std::string &rest) const
    {
        // Opened afresh on each call and read from the same start, so a line that was only half
        // written at one poll is read whole at a later one.
        std::ifstream file(path);
        file.seekg(start);
        std::string line;
        while (std::getline(file, line))
            if (const size_t at = line.find(beacon); at != std::string::npos) {
                // With the beacon "run=" the line "GET run=42 ok" gives "42 ok".
                rest = line.substr(at + beacon.size());
                return true;
            }
        return false;
    }

    // Append mode puts the mark after whatever the log holds by then. Without --log the path is
    // empty, the file does not open and the mark is dropped.
    void mark(const char *text) const
    {
        std::ofstream file(path, std::ios::app);
        file << "MARK " << text << '\n';
    }

    const std::string path;

private:
    std::string beacon;
    std::streamoff start = 0;
};

Options parse(int argc, char **argv)
{
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i on to the value itself, so that the loop's own step then goes to the next
        // option.
        const auto value = [&] {
            if (i + 1 >= argc)
                fail("an option lacks its value");
            return std::string(argv[++i]);
        };
        if (arg == "--") {
            // The break skips the loop's step, so "--" has to be passed here; the rest of argv is
            // the command, whatever it looks like.
            ++i;
            break;
        } else if (arg == "--signature") {
            options.signature = uint32_t(std::stoul(value(), nullptr, 16));
            options.haveSignature = true;
        } else if (arg == "--min-count") {
            options.minCount = std::stoi(value());
        } else if (arg == "--no-screen") {
            options.screen = false;
        } else if (arg == "--f5") {
            options.f5 = true;
        } else if (arg == "--idle") {
            options.idleS = std::stod(value());
        } else if (arg == "--timeout") {
            options.timeoutS = std::stod(value());
        } else if (arg == "--log") {
            options.log = value();
        } else if (arg == "--beacon") {
            options.beacon = value();
        } else {
            fail("unknown option");
        }
    }
    for (; i < argc; ++i)
        options.command.push_back(argv[i]);
    // The terminator is always added, so a size below 2 means that no command was given.
    options.command.push_back(nullptr);
    if (options.command.size() < 2)
        fail("usage: benchwatch [--signature RRGGBB] [--f5] [--idle S] [--log FILE --beacon "
             "TEXT] [--no-screen] -- command...");
    return options;
}

// Waits until the screen has not changed for `stillMs`; answers the time of its last change.
double settle(ScreenWatch &screen, Clock::time_point start, double stillMs, double timeoutMs)
{
    // Both the answer and timeoutMs count from `start`, not from this call. If nothing moves, the
    // answer is the time of the call. With a last change at 120 and stillMs 500 it returns 120 at
    // about 620.
    screen.grab();
    std::vector<uint32_t> last = screen.copy();
    double lastChange = msSince(start);
    while (msSince(start) - lastChange < stillMs && msSince(start) < timeoutMs) {
        sleepMs(1);
        screen.grab();
        // Taken before the comparison, so that the time spent scanning pixels is not added to the
        // change.
        const double now = msSince(start);
        if (screen.differs(last)) {
            last = screen.copy();
            lastChange = now;
        }
    }
    return lastChange;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    Display *display = options.screen ? XOpenDisplay(nullptr) : nullptr;
    if (options.screen && !display)
        fail("cannot open the display");
    ScreenWatch *screen = display ? new ScreenWatch(display) : nullptr;
    std::vector<uint32_t> empty;
    if (screen) {
        // The screen before the program exists; first pixels are whatever differs from it.
        screen->grab();
        empty = screen->copy();
    }
    const LogWatch log(options.log, options.beacon);

    // Two clocks read together: the wall clock lets this start be set against timestamps from
    // elsewhere, the steady one measures every duration below.
    const auto epochStart = std::chrono::system_clock::now();
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(options.command[0], options.command.data());
        // Reached only if execvp failed. _exit leaves without flushing the output buffers copied
        // from the parent; the parent sees the child end and reports it.
        _exit(127);
    }
    std::printf("start_epoch_ms=%.3f\n",
                std::chrono::duration<double, std::milli>(epochStart.time_since_epoch()).count());

    const double timeoutMs = options.timeoutS * 1000;
    // -1 stands for "not seen", and is printed as such if the timeout passes first.
    double firstPixels = -1, meteogram = -1, beacon = -1;
    std::string beaconText;
    Usage atMeteogram;
    // Poll: the screen every millisecond or so, the log less often.
    for (int round = 0; msSince(start) < timeoutMs; ++round) {
        // Checked before the screen, so a program that has gone stops the run instead of using up
        // the timeout.
        if (waitpid(child, nullptr, WNOHANG) == child)
            fail("the program ended early");
        if (screen) {
            screen->grab();
            // One time for both checks on this grab, so counting pixels delays neither result.
            const double now = msSince(start);
            if (firstPixels < 0 && screen->differs(empty)) {
                firstPixels = now;
                if (!options.haveSignature)
                    atMeteogram = usageOf(processTree(child));
            }
            // Tested on the same grab as the first pixels, so a program that shows its picture at
            // once gets the same time for both. CPU time is read here, or at the first pixels when
            // there is no signature to wait for.
            if (meteogram < 0 && options.haveSignature &&
                screen->count(options.signature) >= options.minCount) {
                meteogram = now;
                atMeteogram = usageOf(processTree(child));
            }
        }
        // Every fourth round, as each look opens and reads the log again. Once the beacon is found
        // the log is left alone, so beaconText keeps the first match.
        if (beacon < 0 && log.enabled() && round % 4 == 0 && log.seen(beaconText))
            beacon = msSince(start);
        // What was not asked for counts as done: without a signature the first pixels are enough,
        // and with neither screen nor beacon the loop ends in its first round.
        const bool screenDone =
            !screen || (firstPixels >= 0 && (!options.haveSignature || meteogram >= 0));
        const bool logDone = !log.enabled() || beacon >= 0;
        if (screenDone && logDone)
            break;
        sleepMs(1);
    }
    // Without a screen the beacon is the only sign of progress, so the CPU time is read there.
    if (!screen && beacon >= 0)
        atMeteogram = usageOf(processTree(child));
    std::printf("first_pixels_ms=%.1f\n", firstPixels);
    std::printf("meteogram_ms=%.1f\n", meteogram);
    if (log.enabled())
        std::printf("beacon_ms=%.1f\nbeacon_text=%s\n", beacon, beaconText.c_str());
    std::printf("cpu_ms=%.1f\n", atMeteogram.cpuMs);

    // Memory once the start-up has come to rest: the later retrievals of the start
    // replace the first picture.
    if (screen)
        settle(*screen, start, 500, msSince(start) + 5000);
    else
        sleepMs(500);
    // The tree is listed anew, since child processes may have come or gone since the start.
    const Memory memory = memoryOf(processTree(child));
    std::printf("pss_kib=%lld\nrss_kib=%lld\nanon_kib=%lld\n", memory.pss, memory.rss, memory.anon);

    if (options.f5 && screen) {
        // Into the next second, so that the refresh asks for a picture URL of its own.
        sleepMs(1000);
        const Window window = screen->largestWindow();
        // XTEST keys go to whichever window has the focus, so it is set here without relying on a
        // window manager.
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        // A key first that does nothing: a program sets up its keyboard map at the first key
        // it gets, a one-off of tens of milliseconds that is no part of a refresh.
        const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
        XSync(display, False);
        sleepMs(300);
        // Grabbed after the pause, so anything the first key or the focus changed is already part
        // of the comparison picture.
        screen->grab();
        const std::vector<uint32_t> before = screen->copy();
        log.mark("f5");
        const KeyCode key = XKeysymToKeycode(display, XK_F5);
        // Listed once and used for both readings around the key, so the difference compares the
        // same processes.
        const std::vector<int> tree = processTree(child);
        const Usage beforeF5 = usageOf(tree);
        const Clock::time_point pressed = Clock::now();
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XSync(display, False);
        // Something changes (the spinner, then the picture): the end is the last change
        // before the screen stays still with the meteogram on it.
        bool changed = false;
        // Three seconds for any first change; after that the key counts as having had no effect
        // and -1 is printed.
        while (msSince(pressed) < 3000 && !changed) {
            screen->grab();
            changed = screen->differs(before);
            if (!changed)
                sleepMs(1);
        }
        if (changed) {
            // Timed from the key press. If the last change comes 180 ms after it, the loop runs on
            // to about 880 ms and the answer is 180.
            const double last = settle(*screen, pressed, 700, 5000);
            // Counts on the last grab settle() made, which is the screen at rest. If the signature
            // is missing there, as when an error took the picture's place, the time is given as
            // -1.
            const bool shown =
                !options.haveSignature || screen->count(options.signature) >= options.minCount;
            std::printf("f5_ms=%.1f\n", shown ? last : -1.0);
            // Less at the mercy of other work on the machine than the time on the clock; it
            // includes the 700 ms of stillness, when a healthy program uses nothing.
            std::printf("f5_cpu_ms=%.1f\n", usageOf(tree).cpuMs - beforeF5.cpuMs);
        } else {
            std::printf("f5_ms=-1\n");
        }
        log.mark("f5 done");
    }

    if (options.idleS > 0) {
        // Past the few seconds a program may keep its last connections open for the next
        // request before it closes them: idle is what comes after.
        sleepMs(6000);
        // The same list serves both readings, so a process started during the wait is not counted.
        const std::vector<int> tree = processTree(child);
        const Usage before = usageOf(tree);
        sleepMs(options.idleS * 1000);
        const Usage after = usageOf(tree);
        std::printf("idle_cpu_ms=%.2f\nidle_switches=%lld\n", after.cpuMs - before.cpuMs,
                    after.switches - before.switches);
    }

    for (int pid : processTree(child))
        kill(pid, SIGTERM);
    // Up to 200 waits of 10 ms, two seconds in all, for a clean exit; waitpid answers 0 as long as
    // the child runs.
    for (int i = 0; i < 200 && waitpid(child, nullptr, WNOHANG) == 0; ++i)
        sleepMs(10);
    // Listed again, for whatever is still there after SIGTERM.
    for (int pid : processTree(child))
        kill(pid, SIGKILL);
    // Blocks only if the child was not collected in the loop above; otherwise it returns at once.
    waitpid(child, nullptr, 0);
    // Before the display is closed, because the destructor still talks to the server through it.
    delete screen;
    if (display)
        XCloseDisplay(display);
    return 0;
}
