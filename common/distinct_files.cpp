// The files of a run told apart by device and inode: the check that no
// output is the same file as an input or another output, at each opening and
// at each claim of an output name.
#include "common/distinct_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

#include "common/run_end.h"
#include "common/unit_file.h"

namespace common {

namespace {

struct run_file {
    const unit_file* file;
    file_identity id;
    std::string name;
    bool input;
};

// Process-wide, as the files are: the outputs of fragsim's sources are
// opened by the threads of the source loop. Never destroyed, so a unit file
// that outlives the static objects still leaves it safely.
struct run_files {
    std::mutex lock;
    std::vector<run_file> files;
};

run_files& registry() {
    static run_files* r = new run_files;
    return *r;
}

// The stop of a run whose file (the one being opened or emptied) is the same
// file as an earlier one: written whole, since names make it longer than a
// free-format line.
[[noreturn]] void same_file_stop(bool input, const std::string& name, bool other_input, const std::string& other) {
    stop_with_whole_line(std::string(input ? "Input file " : "Output file ") + name + " is the same file as " +
                         (other_input ? "input file " : "output file ") + other);
}

// The earlier file of the run that this one would write over, or that would
// write over it; nullptr when none.
const run_file* clashing_file(const std::vector<run_file>& files, const file_identity& id, const std::string& name,
                              bool input) {
    for (const run_file& f : files)
        if (f.id == id && f.name != name && (!input || !f.input)) return &f;
    return nullptr;
}

// The directory part of a path as the system reads it ("." for a bare name),
// never shortened by text: "a/.." is left to the system, which follows a
// link a before it goes up.
std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where the opening of name would make its file, when name does not exist:
// its symbolic links followed one by one (a relative target from the link's
// own directory) up to the first name that is missing. None when the chain
// ends in a file that exists now, in a loop, or where no directory could
// hold the file.
std::optional<file_place> creation_place(const std::string& name) {
    std::string path = name;
    for (int links = 0; links <= 40; ++links) {  // the system's own limit of links in a chain
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return std::nullopt;
            const size_t slash = path.rfind('/');
            const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
            struct stat dir {};
            if (base.empty() || base == "." || base == ".." || stat(directory_of(path).c_str(), &dir) != 0 ||
                !S_ISDIR(dir.st_mode))
                return std::nullopt;
            return file_place{dir.st_dev, dir.st_ino, base};
        }
        if (!S_ISLNK(st.st_mode)) return std::nullopt;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return std::nullopt;
        target.resize(static_cast<size_t>(n));
        path = target[0] == '/' ? target : directory_of(path) + "/" + target;
    }
    return std::nullopt;
}

}  // namespace

void enter_run_file(const unit_file& file, bool input, int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const file_identity id{st.st_dev, st.st_ino};
    run_file clash{};
    {
        std::lock_guard<std::mutex> g(registry().lock);
        auto& files = registry().files;
        std::erase_if(files, [&file](const run_file& f) { return f.file == &file; });  // a reopening
        const run_file* other = clashing_file(files, id, file.path(), input);
        if (!other) {
            files.push_back({&file, id, file.path(), input});
            return;
        }
        clash = *other;
    }
    same_file_stop(input, file.path(), clash.input, clash.name);
}

void leave_run_file(const unit_file& file) {
    std::lock_guard<std::mutex> g(registry().lock);
    std::erase_if(registry().files, [&file](const run_file& f) { return f.file == &file; });
}

void output_claims::claim(const std::string& name) {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) {
        // Not there yet: two names whose opening would make the same file.
        std::optional<file_place> place = creation_place(name);
        if (!place) return;
        const auto [earlier, added] = places_.try_emplace(std::move(*place), name);
        if (!added && earlier->second != name) same_file_stop(false, name, false, earlier->second);
        return;
    }
    if (!S_ISREG(st.st_mode)) return;
    const file_identity id{st.st_dev, st.st_ino};
    run_file clash{};
    {
        std::lock_guard<std::mutex> g(registry().lock);
        const run_file* other = clashing_file(registry().files, id, name, false);
        if (other) clash = *other;
    }
    if (clash.file) same_file_stop(false, name, clash.input, clash.name);
    const auto [earlier, added] = claimed_.try_emplace(id, name);
    if (!added && earlier->second != name) same_file_stop(false, name, false, earlier->second);
}

}  // namespace common
