#pragma once
// The VCF 4.1 output: meta lines and the fixed header columns, the sample
// columns, one data line per marker, and the closing of the file.
#include "common/file_writer.h"
#include "genocall/marker_input.h"
#include "genocall/options.h"
#include "genocall/readdepth_input.h"

namespace genocall {

/// The open VCF file: lines are composed in its writer's buffer and handed
/// to the file in large blocks, each write checked.
struct vcf_file {
    common::file_writer out;
    const char* name = nullptr;
};

/// Creates or empties the file named vcf_output_filename and writes the meta
/// lines and the fixed header columns (no line end), flushed to the file.
/// A name that is the same file as an input is refused first, the file left
/// as it is: one message naming both options. An open failure writes
/// "\nERROR: vcf output file %s failed to open\n". Every failure gives false.
[[nodiscard]] bool start_vcf(const runtime_options& opt, vcf_file& vcf);

/// Completes the header with one column per sample and writes one data line
/// per marker; a marker's field of each distinct count pair is computed once.
/// A write error writes "\nERROR: vcf output file %s write failed\n" and
/// gives false.
[[nodiscard]] bool write_vcf_body(vcf_file& vcf, const runtime_options& opt, const marker_table& markers,
                                  const sample_table& samples);

/// Writes what the buffer still holds and closes the VCF file. A write error
/// ("\nERROR: vcf output file %s write failed\n") or a close error
/// ("\nERROR: vcf output file %s failed to close\n") gives false.
[[nodiscard]] bool close_vcf(vcf_file& vcf);

}  // namespace genocall
