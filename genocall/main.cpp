// genocall: turns per-sample REF and ALT read counts at a list of markers
// into VCF 4.1 genotype calls with posteriors, dosages and read counts. Each
// phase that can fail writes its message and gives false; the run then stops
// here with status 1.
#include "common/float_mode.h"
#include "common/run_start.h"
#include "genocall/marker_input.h"
#include "genocall/options.h"
#include "genocall/readdepth_input.h"
#include "genocall/run_stop.h"
#include "genocall/vcf_writer.h"

int main(int argc, char** argv) {
    common::prepare_process();
    genocall::refuse_console_on_named_files(argc, argv);
    common::set_flush_to_zero();
    genocall::runtime_options opt;
    genocall::marker_table markers;
    genocall::sample_table samples;
    genocall::vcf_file vcf;
    genocall::print_compile_stamp(__DATE__, __TIME__);
    char** args = genocall::copy_arguments(argc, argv);
    // Every way out lets go of what the run holds (the files close as their
    // holders go).
    const auto end = [&](int status) {
        genocall::release_markers(markers);
        genocall::release_samples(samples);
        genocall::release_options(opt, args, argc);
        return status;
    };
    if (!genocall::runtime_options_string(argc, args, opt)) return end(genocall::stopped());
    genocall::print_unset_flags(opt);
    if (!genocall::check_required_options(opt)) return end(genocall::stopped());
    genocall::check_error_rate(opt);
    genocall::print_call_thresholds(opt);

    if (!genocall::read_markers(opt, markers)) return end(genocall::stopped());
    // A console that cannot be written stops the run before the VCF exists.
    if (!genocall::console_written()) return end(1);
    if (!genocall::start_vcf(opt, vcf)) return end(genocall::stopped());
    if (!genocall::open_depth_file(opt, samples)) return end(genocall::stopped());
    if (!genocall::read_depth_lines(opt, markers.line_count, samples)) return end(genocall::stopped());
    if (!genocall::write_vcf_body(vcf, opt, markers, samples)) return end(genocall::stopped());
    if (!genocall::close_vcf(vcf)) return end(genocall::stopped());
    genocall::close_depth_file(samples);
    return end(genocall::console_written() ? 0 : 1);
}
