// The registry of the run's files: taking in, closing and leaving, the
// look for an earlier file that a new one clashes with, and the completion
// of every open file at the end of the run.
#include "common/run_files.h"

namespace common {

namespace {

struct entry {
    run_file* file;
    std::optional<file_identity> id;  // regular files only
    std::string name;
    bool input;
    bool open;  // completed at every end
};

// Process-wide, as the files are: any thread may open a file or end the run
// (the outputs of fragsim's sources are opened by the threads of the source
// loop). Never destroyed, so a file that outlives the static objects still
// leaves it safely.
struct registry {
    std::mutex lock;
    std::vector<entry> files;
    run_file* console = nullptr;
};

registry& files() {
    static registry* r = new registry;
    return *r;
}

std::optional<earlier_file> clashing_file(const std::vector<entry>& entries, const file_identity& id,
                                          const std::string& name, bool input) {
    for (const entry& e : entries)
        if (e.id == id && e.name != name && (!input || !e.input)) return earlier_file{e.name, e.input};
    return std::nullopt;
}

void forget(std::vector<entry>& entries, const run_file& file) {
    std::erase_if(entries, [&file](const entry& e) { return e.file == &file; });
}

}  // namespace

std::optional<earlier_file> register_run_file(run_file& file, std::optional<file_identity> id, bool input) {
    if (id && !id->regular) id.reset();
    std::lock_guard<std::mutex> g(files().lock);
    auto& entries = files().files;
    forget(entries, file);  // a reopening
    if (id)
        if (std::optional<earlier_file> other = clashing_file(entries, *id, file.path(), input)) return other;
    entries.push_back({&file, id, file.path(), input, true});
    return std::nullopt;
}

std::optional<earlier_file> file_under_output(const file_identity& id, const std::string& name) {
    std::lock_guard<std::mutex> g(files().lock);
    return clashing_file(files().files, id, name, false);
}

void register_console(run_file& console) {
    std::lock_guard<std::mutex> g(files().lock);
    files().console = &console;
}

void close_run_file(run_file& file) {
    std::lock_guard<std::mutex> g(files().lock);
    for (entry& e : files().files)
        if (e.file == &file) e.open = false;
}

void leave_run_file(run_file& file) {
    std::lock_guard<std::mutex> g(files().lock);
    forget(files().files, file);
}

std::unique_lock<std::mutex> complete_open_files(std::vector<const run_file*>& failed) {
    std::unique_lock<std::mutex> held(files().lock);
    for (const entry& e : files().files)
        if (e.open && !e.file->complete_at_end()) failed.push_back(e.file);
    if (files().console) files().console->complete_at_end();
    return held;
}

}  // namespace common
