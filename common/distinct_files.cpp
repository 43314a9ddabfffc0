// The check that no output is the same file as an input or another output,
// at each opening and at each claim of an output name.
#include "common/distinct_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/run_end.h"

namespace common {

namespace {

// The stop of a run whose file (the one being opened or emptied) is the same
// file as an earlier one: written whole, since names make it longer than a
// free-format line.
[[noreturn]] void same_file_stop(bool input, const std::string& name, const earlier_file& other) {
    stop_with_whole_line(std::string(input ? "Input file " : "Output file ") + name + " is the same file as " +
                         (other.input ? "input file " : "output file ") + other.name);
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

void enter_run_file(run_file& file, std::optional<file_identity> id, bool input) {
    if (std::optional<earlier_file> other = register_run_file(file, id, input))
        same_file_stop(input, file.path(), *other);
}

void output_claims::claim(const std::string& name) {
    const std::optional<file_identity> id = identity_of(name.c_str());
    if (!id) {
        // Not there yet: two names whose opening would make the same file.
        std::optional<file_place> place = creation_place(name);
        if (!place) return;
        const auto [earlier, added] = places_.try_emplace(std::move(*place), name);
        if (!added && earlier->second != name) same_file_stop(false, name, {earlier->second, false});
        return;
    }
    if (!id->regular) return;
    if (std::optional<earlier_file> other = file_under_output(*id, name)) same_file_stop(false, name, *other);
    const auto [earlier, added] = claimed_.try_emplace(*id, name);
    if (!added && earlier->second != name) same_file_stop(false, name, {earlier->second, false});
}

}  // namespace common
