// Attacks on the tool while it replaces a file, for figures that can be made again (see
// bench/replace-attack): kills at a random moment after its temporary file appears, a reader
// that polls the target during ordinary replaces, and two tools replacing one file at once.
//
//   tcoder_replace_attack [--kills N] [--replaces N] [--races N] [--seed S] [--windows-names]
//                         FOLDER -- COMMAND...
//
// COMMAND starts the tool (the Linux one, or the Windows one through Wine); it is given
// "encode --out TARGET TABLE". --windows-names hands it Wine's names (Z:\...) for the files.
// FOLDER is emptied and used. The exit status is 0 when no attack found a fault.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <poll.h>
#include <random>
#include <signal.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The counts are rounds per attack; a count of 0 skips that attack's loop. The command holds the
// words after "--", to which start() adds the tool's own arguments.
struct Options {
    int kills = 100;
    int replaces = 30;
    int races = 40;
    unsigned seed = 1;
    bool windowsNames = false;
    fs::path folder;
    std::vector<std::string> command;
};

// Eleven 32-bit words, lowest byte first whatever the host's order, 44 bytes in all. Tables of
// different weight differ in the fifth word alone.
std::string Table(int32_t weight) {
    const int32_t words[] = {3, 4, 1, 2, weight, 2, 3, 3, 3, 4, 1};
    std::string bytes;
    for (const int32_t w : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((static_cast<uint32_t>(w) >> shift) & 0xFFu);
    return bytes;
}

// The stream is a temporary, destroyed at the end of the statement, so the bytes are written out
// and the file closed before the function returns.
void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened gives a marker text, which kills() tells apart from an empty file:
// the marker counts as a lost target, an empty text as a wrong one.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool IsTemporary(const std::string& name) {
    return name.starts_with(".tcoder-");
}

// Every name in the folder but the ones the attack put there.
std::vector<std::string> Leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        // The target and the two tables are expected; anything else is a leftover, whether or not
        // it has the temporary prefix.
        if (name != "out.txt" && !name.ends_with(".prs"))
            names.push_back(name);
    }
    return names;
}

// Drives the tool as a child process against one target in one folder. run() first records what
// the tool writes for each table, and the three attacks then judge the target against these texts,
// so they cannot run before it.
class Attack {
public:
    // Empties the folder with everything below it. o_ is declared before random_, so the seed is
    // read after the options have been moved in.
    explicit Attack(Options o) : o_(std::move(o)), random_(o_.seed) {
        fs::remove_all(o_.folder);
        fs::create_directories(o_.folder);
        // canonical() needs an existing path, hence after the creation. It makes the path
        // absolute, which name() relies on when it puts "Z:" in front, and the target is derived
        // from it.
        o_.folder = fs::canonical(o_.folder);
        target_ = o_.folder / "out.txt";
        Put(o_.folder / "a.prs", Table(5));
        Put(o_.folder / "b.prs", Table(7));
    }

    // Returns 0 when the three attacks pass, 1 when at least one finds a fault, and 2 when the
    // tool fails even in a plain run.
    int run() {
        // The results the tool writes for each table, from a plain run each.
        for (const char* table : {"a.prs", "b.prs"}) {
            // Removed first, so that the text read below comes from this run and not from the one
            // before.
            fs::remove(target_);
            const pid_t pid = start(table);
            if (!exitedWell(Wait(pid))) {
                std::cerr << "the tool does not write " << table << '\n';
                return 2;
            }
            results_.push_back(Bytes(target_));
        }
        bool sound = kills();
        // The call stands before the &&, so the attack runs even when an earlier one has failed
        // and its figures are still printed.
        sound = reader() && sound;
        sound = races() && sound;
        return sound ? 0 : 1;
    }

private:
    // With Windows names, /tmp/x/out.txt becomes Z:\tmp\x\out.txt.
    std::string name(const fs::path& path) const {
        if (!o_.windowsNames)
            return path.string();
        std::string n = "Z:" + path.string();
        std::replace(n.begin(), n.end(), '/', '\\');
        return n;
    }

    // Returns at once with the child's process id. The caller must pass it to Wait(), or the ended
    // child stays a zombie.
    pid_t start(const char* table) const {
        std::vector<std::string> words = o_.command;
        words.insert(words.end(), {"encode", "--out", name(target_), name(o_.folder / table)});
        const pid_t pid = ::fork();
        if (pid == 0) {
            // execvp wants an array of mutable strings that ends in a null pointer. The pointers
            // lead into words, which must not change after this.
            std::vector<char*> argv;
            for (std::string& w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            // The tool's messages are dropped to keep them out of the report. If the command
            // cannot be started, the child leaves through _exit(127), which does not flush the
            // output buffers it inherited from the parent; exitedWell() then sees a failure.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    // Gives the raw status, to be taken apart with the W... macros. A wait interrupted by a signal
    // is taken up again.
    static int Wait(pid_t pid) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
    // The exit code has a meaning only after a normal exit, so WIFEXITED is asked first; death by
    // a signal counts as a failure.
    static bool exitedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

    // A killed Windows program's handles are closed by the Wine server after the kill: its
    // temporary file goes a moment later. Waited for, up to ten seconds.
    bool temporaryFileStays() const {
        const auto until = Clock::now() + std::chrono::seconds(10);
        // The folder is looked at before the clock, so a folder without temporary files returns at
        // once. Leftovers of other kinds do not prolong the wait; kills() counts them.
        for (;;) {
            const auto left = Leftovers(o_.folder);
            if (std::none_of(left.begin(), left.end(), IsTemporary))
                return false;
            if (Clock::now() > until)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // In each round an earlier file is put in place, the tool is started on a.prs and killed up to
    // 9.999 ms after its temporary file shows up. The target must then hold either the earlier
    // text or the complete new result.
    bool kills() {
        std::uniform_int_distribution<int> delay(0, 9999); // microseconds
        int lost = 0, temporary = 0, other = 0, killed = 0, wrong = 0;
        const int watch = ::inotify_init1(IN_CLOEXEC);
        for (int k = 0; k < o_.kills; ++k) {
            // Numbered, so the earlier text of one round cannot be mistaken for that of another.
            const std::string earlier = "the earlier file " + std::to_string(k);
            Put(target_, earlier);
            // Set after Put(), so that writing the earlier file raises no event here, and before
            // the start, so that the tool's first file is not missed.
            const int w = ::inotify_add_watch(watch, o_.folder.c_str(), IN_CREATE | IN_MOVED_TO);
            const pid_t pid = start("a.prs");
            const bool seen = awaitTemporary(watch, pid);
            // Without a temporary file the tool has already ended, and there is nothing to kill.
            // The child has not been reaped in either case, so its process id cannot have passed
            // to another process.
            if (seen) {
                std::this_thread::sleep_for(std::chrono::microseconds(delay(random_)));
                ::kill(pid, SIGKILL);
            }
            const int status = Wait(pid);
            ::inotify_rm_watch(watch, w);
            // A tool that finished before the signal reached it ends normally and is not counted
            // as killed.
            killed += WIFSIGNALED(status) ? 1 : 0;
            const std::string now = Bytes(target_);
            if (now == "<missing>")
                ++lost;
            else if (now != earlier && now != results_[0])
                ++wrong;
            // Comes before the leftovers are removed below, since it has to see whether the file
            // goes away by itself. It counts rounds, while other counts files.
            if (temporaryFileStays())
                ++temporary;
            for (const std::string& left : Leftovers(o_.folder)) {
                other += IsTemporary(left) ? 0 : 1;
                fs::remove(o_.folder / left);
            }
        }
        ::close(watch);
        std::cout << "kills: " << o_.kills << " runs, " << killed
                  << " killed while replacing; target lost " << lost << ", neither old nor new "
                  << wrong << ", temporary file left " << temporary << ", other file left " << other
                  << '\n';
        // The number of kills that landed is printed but has no part in the verdict.
        return lost == 0 && wrong == 0 && temporary == 0 && other == 0;
    }

    // Until a temporary file appears in the folder (true) or the tool ends without one.
    static bool awaitTemporary(int watch, pid_t pid) {
        // Aligned for inotify_event, because the bytes are read through a pointer to that type.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            // Waits at most 1 ms for events, so that the end of the tool is noticed as well.
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 1) > 0) {
                const ssize_t n = ::read(watch, buffer, sizeof buffer);
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                    // An event without a name has len 0, for example the one that reports a
                    // removed watch, and its name must not be read.
                    if (e->len > 0 && IsTemporary(e->name))
                        return true;
                    // Events vary in size: a fixed header followed by len bytes of name, padding
                    // included. One read can bring several of them.
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                }
            }
            int status = 0;
            // WNOWAIT leaves the ended child to be waited for, so that the caller's Wait() still
            // gets its status.
            if (::waitpid(pid, &status, WNOHANG | WNOWAIT) == pid)
                return false;
        }
    }

    // While the tool replaces the target again and again, a second thread asks for it without a
    // pause. A replace that removed the old file before putting the new one in place would show up
    // as a missing target.
    bool reader() {
        std::atomic<bool> done{false};
        std::uint64_t checks = 0, missing = 0;
        std::thread poller([&] {
            struct stat st {};
            while (!done.load()) {
                ++checks;
                if (::stat(target_.c_str(), &st) != 0)
                    ++missing;
            }
        });
        int failed = 0;
        // The tables alternate, a.prs in even rounds and b.prs in odd ones, so successive replaces
        // come from different input.
        for (int r = 0; r < o_.replaces; ++r)
            failed += exitedWell(Wait(start(r % 2 ? "b.prs" : "a.prs"))) ? 0 : 1;
        // The counters are plain integers written by the poller; they may be read here only
        // because join() has ended that thread first.
        done = true;
        poller.join();
        std::cout << "reader: " << o_.replaces << " replaces, " << failed << " failed; " << checks
                  << " checks of the target, missing " << missing << '\n';
        return failed == 0 && missing == 0;
    }

    // Both tools are started before either is waited for, so that their replaces can overlap.
    // Whichever comes last, the target must hold one of the two complete results.
    bool races() {
        int failedRaces = 0, failedTools = 0, left = 0, wrong = 0;
        for (int r = 0; r < o_.races; ++r) {
            Put(target_, "the earlier file");
            const pid_t a = start("a.prs");
            const pid_t b = start("b.prs");
            // Both waits are carried out, as + does not stop early the way && does. If both tools
            // fail, failedTools grows by 2 and failedRaces by 1.
            const int failures = (exitedWell(Wait(a)) ? 0 : 1) + (exitedWell(Wait(b)) ? 0 : 1);
            failedTools += failures;
            failedRaces += failures > 0 ? 1 : 0;
            const std::string now = Bytes(target_);
            // The earlier text counts as wrong too: after two tools it must have been replaced.
            wrong += now == results_[0] || now == results_[1] ? 0 : 1;
            for (const std::string& name : Leftovers(o_.folder)) {
                ++left;
                fs::remove(o_.folder / name);
            }
        }
        std::cout << "races: " << o_.races << " races of two tools, " << failedRaces
                  << " with a failed tool (" << failedTools << " tools); target neither result "
                  << wrong << ", files left " << left << '\n';
        return failedRaces == 0 && wrong == 0 && left == 0;
    }

    Options o_;
    std::mt19937 random_;
    fs::path target_;
    // Index 0 is the result for a.prs and index 1 the one for b.prs, in the order run() records
    // them.
    std::vector<std::string> results_;
};

} // namespace

int main(int argc, char** argv) {
    Options o;
    int i = 1;
    // Takes the argument after the option and moves i onto it; the loop's own ++i then goes on to
    // the next option. An option at the end of the line stops the program with status 64.
    const auto number = [&](const char* what) {
        if (i + 1 >= argc) {
            std::cerr << what << " needs a number\n";
            std::exit(64);
        }
        return std::stoi(argv[++i]);
    };
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string a = argv[i];
        if (a == "--kills")
            o.kills = number("--kills");
        else if (a == "--replaces")
            o.replaces = number("--replaces");
        else if (a == "--races")
            o.races = number("--races");
        else if (a == "--seed")
            o.seed = static_cast<unsigned>(number("--seed"));
        else if (a == "--windows-names")
            o.windowsNames = true;
        else if (o.folder.empty())
            o.folder = a;
        else {
            std::cerr << "tcoder_replace_attack: unknown argument " << a << '\n';
            return 64;
        }
    }
    // Steps over the "--". Without one, i is already argc, the command stays empty and the usage
    // text follows.
    for (++i; i < argc; ++i)
        o.command.push_back(argv[i]);
    if (o.folder.empty() || o.command.empty()) {
        std::cerr << "usage: tcoder_replace_attack [--kills N] [--replaces N] [--races N] "
                     "[--seed S] [--windows-names] FOLDER -- COMMAND...\n";
        return 64;
    }
    ::signal(SIGPIPE, SIG_IGN);
    return Attack(std::move(o)).run();
}
