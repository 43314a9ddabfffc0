// A read's FASTQ header and binary records; the read files of a source,
// which take whole reads; the emptying of an earlier run's read files before
// the first source.
#include "fragsim/read_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "common/distinct_files.h"
#include "common/fixed_width.h"
#include "common/record_file.h"
#include "fragsim/fragsim.h"

namespace fragsim {

namespace {

// Record A of a read: 19 data bytes.
constexpr size_t record_a_data = 4 + 4 + 1 + 4 + 1 + 4 + 1;

}  // namespace

int64_t binary_read_size(int32_t m) {
    return static_cast<int64_t>(common::framed_size(record_a_data)) + common::chained_size(m);
}

char* put_binary_read(char* out, const read_fields& r, const char* bases) {
    using common::bytes_of;
    out = common::put_record(out, {bytes_of(r.id), bytes_of(r.nseg), bytes_of(r.readno), bytes_of(r.m), bytes_of(r.c),
                                   bytes_of(r.pos), bytes_of(r.strand)});
    return common::put_chained_record(out, bases, r.m);  // record B, a chain when it is longer than a record holds
}

char* put_fastq_header(char* o, const read_fields& r) {
    *o++ = '@';
    o = common::put_int(o, r.pairno);
    *o++ = '/';
    o = common::put_fixed_int(o, r.readno, 1);
    char* const chromosome = o;
    o = common::put_fixed_int(o, r.c, 3);
    if (chromosome[0] != ' ') {  // a full field would join the read number: a blank goes first
        std::memmove(chromosome + 1, chromosome, 3);
        chromosome[0] = ' ';
        ++o;
    }
    o = common::put_fixed_int(o, r.pos, 10);
    o = common::put_fixed_int(o, r.id, 10);
    o = common::put_fixed_int(o, r.pairno, 12);
    o = common::put_fixed_int(o, r.m, 6);
    *o++ = ' ';
    *o++ = r.strand;
    *o++ = '\n';
    return o;
}

source_files::source_files(int32_t outformat, int32_t K, const read_file_names& names)
    : binary_(writes_binary(outformat)),
      fastq_(writes_fastq(outformat)),
      unf_(unit_of(K), names.unf),
      fq1_(unit_of(K) + 1, names.fq1),
      fq2_(unit_of(K) + 2, names.fq2) {
    if (binary_) unf_.open();
    if (fastq_) {
        fq1_.open();
        fq2_.open();
    }
}

void source_files::append(std::string_view binary, std::string_view fastq1, std::string_view fastq2) {
    if (binary_) unf_.write_bytes(binary.data(), binary.size());
    if (fastq_) {
        fq1_.write_bytes(fastq1.data(), fastq1.size());
        fq2_.write_bytes(fastq2.data(), fastq2.size());
    }
}

void source_files::close() {
    unf_.close();
    fq1_.close();
    fq2_.close();
}

// A run that ends early then leaves no file that could pass for a complete
// one, and a run that ends normally writes each of them anyway. Only regular
// files are cut; a name that is something else (a directory, a device) meets
// its error or its use in its source's turn.
void cut_earlier_read_files(int32_t outformat, int32_t sources) {
    common::output_claims claims;
    const auto cut = [&claims](const std::string& name) {
        claims.claim(name);  // never an input or another output of the run
        struct stat st {};
        if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
        // A file that cannot be cut here cannot be written either: its
        // source's opening or first write reports the error.
        [[maybe_unused]] const int status = truncate(name.c_str(), 0);
    };
    for (int32_t K = 1; K <= sources; ++K) {
        const read_file_names names(base_name(K));
        if (writes_binary(outformat)) cut(names.unf);
        if (writes_fastq(outformat)) {
            cut(names.fq1);
            cut(names.fq2);
        }
    }
}

}  // namespace fragsim
