/*
 * Runs a built test program and supplies helpers the tests share. It locates the source and build
 * trees through TEST_SOURCE_DIR and TEST_BINARY_DIR, falling back to compiled-in defaults, creates
 * fresh scratch directories, and reads and writes whole files in binary mode. run_program forks,
 * sets the child's directory, descriptors, limits and merged environment, and execs the program.
 * It then polls for the exit under a timeout and returns the exit status with the captured
 * standard output and error. The remaining functions build expected text for tests: fatal-error
 * messages, a block of binary bytes, and console output with wall-time lines masked.
 */
#include "program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace test_support {

namespace fs = std::filesystem;

namespace {
std::string binary_dir() {
    const char* dir = std::getenv("TEST_BINARY_DIR");
    return dir ? dir : DEFAULT_TEST_BINARY_DIR;
}
}  // namespace

fs::path tests_source_dir() {
    const char* dir = std::getenv("TEST_SOURCE_DIR");
    return dir ? dir : DEFAULT_TEST_SOURCE_DIR;
}

fs::path tests_binary_dir() { return binary_dir(); }

// A program named prog is looked for at <binary dir>/prog/prog.
std::string program_path(const std::string& name) { return binary_dir() + "/" + name + "/" + name; }

// Slashes and spaces become underscores, so the name stays one path element. The process id keeps
// concurrent test processes apart, and any earlier directory of the same name is removed first, so
// the result starts empty.
fs::path make_scratch_dir(const std::string& name) {
    std::string clean = name;
    for (char& c : clean)
        if (c == '/' || c == ' ') c = '_';
    fs::path dir = fs::path(binary_dir()) / "scratch" / (clean + "." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Truncates any existing file. A path that cannot be opened throws std::runtime_error, as in
// read_file.
void write_file(const fs::path& path, std::string_view contents) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + path.string());
    f.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

// Reads the whole file as raw bytes, so NULs and carriage returns survive.
std::string read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Uses symlink_status, so a dangling link or a directory counts as existing.
bool file_exists(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

// Only regular files directly in dir, sorted; subdirectories are not entered.
std::vector<std::string> list_files(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs with default child settings apart from the address-space limit, which 0 leaves unset.
run_result run_program(const std::string& program, const fs::path& cwd, const std::vector<std::string>& args,
                       const std::vector<std::string>& extra_env, int timeout_seconds, size_t memory_limit) {
    child_setup setup;
    setup.memory_limit = memory_limit;
    return run_program(program, cwd, args, extra_env, timeout_seconds, setup);
}

run_result run_program(const std::string& program, const fs::path& cwd, const std::vector<std::string>& args,
                       const std::vector<std::string>& extra_env, int timeout_seconds, const child_setup& setup) {
    // Output goes to files beside the scratch directory, so a test sees only
    // what the program itself wrote in cwd.
    const fs::path capture = fs::absolute(cwd.parent_path() / (cwd.filename().string() + ".capture"));
    fs::create_directories(capture);
    const std::string out_path = (capture / "stdout").string();
    const std::string err_path = (capture / "stderr").string();

    // An extra entry replaces an inherited one of the same name, and a later
    // extra entry an earlier one: the environment holds each name once.
    const auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    const auto set_later = [&](std::string_view entry, size_t from) {
        for (size_t k = from; k < extra_env.size(); ++k)
            if (name_of(extra_env[k]) == name_of(entry)) return true;
        return false;
    };
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e)
        if (!set_later(*e, 0)) env_strings.emplace_back(*e);
    for (size_t k = 0; k < extra_env.size(); ++k)
        if (!set_later(extra_env[k], k + 1)) env_strings.push_back(extra_env[k]);
    // envp and argv point into env_strings and argv_strings, which are not changed afterwards, so
    // the pointers stay valid through execve.
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_strings{program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_strings) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Both capture files are emptied before the run, so a stream sent to another target reads back
    // as empty rather than as an earlier run's output.
    write_file(out_path, "");
    write_file(err_path, "");
    // An empty target means the capture file, given in the "> path" form so that it is truncated
    // on open.
    const stream_target out_target(setup.stdout_target.empty() ? "> " + out_path : setup.stdout_target);
    const stream_target err_target(setup.stderr_target.empty() ? "> " + err_path : setup.stderr_target);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // In the run's directory first: a target of the shell form is one of its files.
        if (chdir(cwd.c_str()) != 0) _exit(127);
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_target.path.c_str(), out_target.flags, 0644);
        int err = open(err_target.path.c_str(), err_target.flags, 0644);
        // Each setup failure in the child ends it with 127, the same status a failed execve gives.
        if (in < 0 || out < 0 || err < 0) _exit(127);
        // A limit of 0 keeps the inherited limit; otherwise the soft and hard limits are set
        // alike.
        if (setup.memory_limit != 0) {
            const struct rlimit limit = {setup.memory_limit, setup.memory_limit};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        if (setup.file_size_limit != 0) {
            const struct rlimit limit = {setup.file_size_limit, setup.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The program starts with the three standard descriptors alone, or
        // fewer: a closed one is the lowest number its first opening takes.
        for (int fd : {in, out, err})
            if (fd > 2) close(fd);
        // closed_streams is closed after the dup2 calls, so naming 0, 1 or 2 there leaves the
        // program without that stream.
        for (int fd : setup.closed_streams) close(fd);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int wstatus = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    for (;;) {
        // Polls every 2 ms without blocking. r is 0 while the child runs, and EINTR just retries.
        pid_t r = waitpid(pid, &wstatus, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
        // Past the deadline the child is killed and reaped, so a hung program reports 128 plus
        // SIGKILL's number, which is 137.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run_result result;
    // A death by signal maps to 128 plus the signal number.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

stream_target::stream_target(const std::string& target) {
    // ">> log" appends and "> log" truncates, both creating the file; a target without arrows
    // opens an existing file write-only. Spaces after the arrows are skipped, and a target of only
    // arrows and spaces gives an empty path.
    const size_t arrows = target.starts_with(">>") ? 2 : target.starts_with(">") ? 1 : 0;
    path = target.substr(std::min(target.find_first_not_of(' ', arrows), target.size()));
    flags = arrows == 2 ? O_WRONLY | O_CREAT | O_APPEND : arrows == 1 ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY;
}

// True only for the plain form, whose open lacks O_CREAT and so needs the file to exist already.
bool stream_target::needs_path() const { return (flags & O_CREAT) == 0; }

// GCC defines __SANITIZE_THREAD__, while Clang reports the sanitizer through __has_feature.
bool built_with_thread_sanitizer() {
#if defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// True under either address sanitizer or thread sanitizer.
bool built_with_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return built_with_thread_sanitizer();
#endif
#else
    return built_with_thread_sanitizer();
#endif
}

// For example, fatal_line(9, "x", 5, "f") gives "Fatal error 9: x, unit 5, file f" followed by a
// line feed.
std::string fatal_line(int number, const char* what, int unit, const char* file) {
    return "Fatal error " + std::to_string(number) + ": " + what + ", unit " + std::to_string(unit) + ", file " + file +
           "\n";
}

// Two lines: the fatal line naming the file, then the name and the reason.
std::string open_failure(int unit, const std::string& name, const std::string& reason) {
    return fatal_line(9, "permission to access file denied", unit, name.c_str()) + name + ": " + reason + "\n";
}

std::string write_failure(int unit, const char* name) { return fatal_line(38, "error during write", unit, name); }

// 32 lines of 37 bytes, 1184 in all: the four leading bytes, 32 computed bytes and a line feed. A
// computed line feed becomes NUL, so the line count stays 32. The first computed byte is 0, so
// first_difference treats the data as binary.
std::string binary_bytes() {
    std::string b;
    for (int line = 0; line < 32; ++line) {
        b += "\x7f"
             "ELF";
        for (int c = 0; c < 32; ++c) {
            const char byte = static_cast<char>((line * 32 + c) * 37 & 0xff);
            b.push_back(byte == '\n' ? '\0' : byte);
        }
        b.push_back('\n');
    }
    return b;
}

// Lines are cut after each line feed, keeping it. A line starting with " Wall time: " becomes the
// fixed line, gaining a line feed if it was an unterminated last line. All other text is copied
// unchanged.
std::string mask_wall_time(std::string_view text) {
    std::string result;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        size_t stop = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(pos, stop - pos);
        if (line.starts_with(" Wall time: "))
            result += " Wall time: <masked>\n";
        else
            result += line;
        pos = stop;
    }
    return result;
}

}  // namespace test_support
