/*
 * Runs fault tables case by case, and supplies the spoilers and disk checks that cases are built
 * from. For each case, run_fault_table makes a fresh scratch directory and lets
 * program.write_inputs lay down sound inputs. It then applies the case's spoiler and runs the
 * program with the case's limits, streams and environment. Finally it checks the exit status,
 * standard error, parts of standard output and the case's own check. Spoilers and checks are
 * closures that capture their arguments by value, so one table can serve every case, each in its
 * own directory.
 */
#include "fault_table.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <exception>

namespace test_support {

namespace fs = std::filesystem;

namespace {

// Thrown by a spoiler that cannot make its fault on this machine (no
// /dev/full); the runner passes the case over.
struct missing_device {};

}  // namespace

void run_fault_table(const fault_program& program, const std::vector<fault_case>& cases) {
    for (const fault_case& c : cases) {
        SCOPED_TRACE(program.name + " fault: " + c.label);
        if (c.memory_limit != 0 && built_with_sanitizer()) continue;
        // These skips match the header: no memory-limit case in sanitizer builds and no
        // file-size-limit case in thread-sanitizer builds.
        if (c.file_size_limit != 0 && built_with_thread_sanitizer()) continue;
        const auto target_missing = [](const std::string& target) {
            const stream_target t(target);
            // An empty target means the stream is captured. A target that needs a path is skipped
            // when that path is not writable here, for example a machine without /dev/full.
            return !target.empty() && t.needs_path() && access(t.path.c_str(), W_OK) != 0;
        };
        if (target_missing(c.stdout_target) || target_missing(c.stderr_target)) continue;
        const fs::path dir = make_scratch_dir(program.name + "_fault_" + c.label);
        program.write_inputs(dir);
        try {
            // The spoiler runs after write_inputs, so it always alters a complete set of sound
            // inputs. If it throws missing_device, the case is passed over rather than failed.
            if (c.spoil) c.spoil(dir);
        } catch (const missing_device&) {
            continue;
        }
        std::vector<std::string> env = program.env;
        // The case's variables are appended after the program's own list, never replacing that
        // list.
        env.insert(env.end(), c.env.begin(), c.env.end());
        child_setup setup;
        setup.memory_limit = c.memory_limit;
        setup.file_size_limit = c.file_size_limit;
        setup.closed_streams = c.closed_streams;
        setup.stdout_target = c.stdout_target;
        setup.stderr_target = c.stderr_target;
        // A non-empty c.args replaces the program's whole command line; it does not add to it.
        const run_result r = run_program(program_path(program.name), dir, c.args.empty() ? program.args : c.args, env,
                                         program.timeout_seconds, setup);
        // Only the first 4000 characters of each stream go into the message, which keeps failures
        // from huge outputs readable.
        EXPECT_EQ(r.status, c.status) << r.out.substr(0, 4000) << r.err.substr(0, 4000);
        EXPECT_EQ(r.err, c.err);
        if (!c.out_part.empty()) {
            EXPECT_NE(r.out.find(c.out_part), std::string::npos) << r.out.substr(0, 4000);
        }
        if (!c.out_absent.empty()) {
            EXPECT_EQ(r.out.find(c.out_absent), std::string::npos) << r.out.substr(0, 4000);
        }
        // A check that cannot read a file it expects fails its case only.
        try {
            // The check runs even when the status or standard error already failed, so the on-disk
            // state of a wrong run is still reported.
            if (c.check) c.check(dir, r);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

spoil_fn directory_named(std::string name) {
    return [name](const fs::path& dir) {
        // fs::remove deletes a file or empty directory of that name, and returns false without
        // throwing when there is none. create_directory then leaves an empty directory in its
        // place.
        fs::remove(dir / name);
        fs::create_directory(dir / name);
    };
}

spoil_fn missing(std::string name) {
    return [name](const fs::path& dir) { fs::remove(dir / name); };
}

spoil_fn full_disk_under(std::string name) {
    return [name](const fs::path& dir) {
        // Throwing here makes run_fault_table skip the case on machines without a writable
        // /dev/full.
        if (access("/dev/full", W_OK) != 0) throw missing_device{};
        fs::remove(dir / name);
        fs::create_symlink("/dev/full", dir / name);
    };
}

spoil_fn file_holding(std::string name, std::string contents) {
    return [name, contents](const fs::path& dir) { write_file(dir / name, contents); };
}

spoil_fn all_of(std::vector<spoil_fn> spoilers) {
    return [spoilers](const fs::path& dir) {
        for (const auto& s : spoilers) s(dir);
    };
}

spoil_fn link_named(std::string name, std::string target) {
    return [name, target](const fs::path& dir) {
        fs::remove(dir / name);
        // The target is used as given, so a relative target resolves from the link's own
        // directory.
        fs::create_symlink(target, dir / name);
    };
}

spoil_fn hard_link_named(std::string name, std::string target) {
    return [name, target](const fs::path& dir) {
        fs::remove(dir / name);
        // Unlike link_named, the target is taken inside dir, so both names refer to one file of
        // the scratch directory.
        fs::create_hard_link(dir / target, dir / name);
    };
}

spoil_fn nul_filled(std::string name, std::string head, size_t size) {
    return [name, head, size](const fs::path& dir) {
        write_file(dir / name, head);
        // resize_file extends the file with zero bytes past head; a size below head's length cuts
        // head short.
        fs::resize_file(dir / name, size);
    };
}

void expect_prefix_of(const std::string& actual, const std::string& whole, const std::string& what) {
    // An empty actual always passes, as does actual equal to whole; this accepts any output cut
    // short at any byte.
    EXPECT_TRUE(whole.starts_with(actual)) << what << " (" << actual.size() << " bytes) is not a prefix of the "
                                           << whole.size() << " bytes of a sound run";
}

disk_check_fn all_checks(std::vector<disk_check_fn> checks) {
    return [checks](const fs::path& dir, const run_result& r) {
        for (const auto& check : checks) check(dir, r);
    };
}

disk_check_fn file_is(std::string name, std::string contents) {
    return [name, contents](const fs::path& dir, const run_result&) {
        const fs::path path = dir / name;
        // A missing file compares as "<missing>", so a case expecting content fails on it rather
        // than throwing.
        const std::string held = file_exists(path) ? read_file(path) : "<missing>";
        // EXPECT_TRUE on the comparison keeps possibly large or binary contents out of the failure
        // message.
        EXPECT_TRUE(held == contents) << name << " is not as it should be";
    };
}

disk_check_fn no_file(std::string name) {
    return [name](const fs::path& dir, const run_result&) { EXPECT_FALSE(file_exists(dir / name)) << name; };
}

disk_check_fn console_is(std::string text, std::function<std::string(std::string_view)> mask) {
    return [text, mask](const fs::path&, const run_result& r) {
        // With no mask, the wall-time lines are masked before the exact comparison.
        EXPECT_EQ(mask ? mask(r.out) : mask_wall_time(r.out), text);
    };
}

disk_check_fn last_line_is(std::string line) {
    return [line](const fs::path&, const run_result& r) {
        EXPECT_EQ(last_text_line(r.out), line) << r.out.substr(0, 2000);
    };
}

disk_check_fn last_line_starts_with(std::string start) {
    return [start](const fs::path&, const run_result& r) {
        EXPECT_TRUE(last_text_line(r.out).starts_with(start)) << last_text_line(r.out).substr(0, 200);
    };
}

std::string last_text_line(const std::string& text) {
    // Trailing line feeds are skipped before searching. For "ab\ncd\n\n", end is 4 (the 'd'), the
    // newline is at 2, start is 3, and the result is "cd". A text of only line feeds, or an empty
    // text, gives "".
    const size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    const size_t newline = text.rfind('\n', end);
    const size_t start = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(start, end - start + 1);
}

}  // namespace test_support
