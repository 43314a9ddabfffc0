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
    genocall::print_compile_stamp(__DATE__, __TIME__);
    char** args = genocall::copy_arguments(argc, argv);
    if (!genocall::runtime_options_string(argc, args, opt)) return genocall::stopped();
    genocall::print_unset_flags(opt);
    if (!genocall::check_required_options(opt)) return genocall::stopped();
    genocall::check_error_rate(opt);
    genocall::print_call_thresholds(opt);

    genocall::marker_table markers;
    if (!genocall::read_markers(opt, markers)) return genocall::stopped();
    // A console that cannot be written stops the run before the VCF exists.
    if (!genocall::console_written()) return 1;
    genocall::vcf_file vcf;
    if (!genocall::start_vcf(opt, vcf)) return genocall::stopped();
    genocall::sample_table samples;
    if (!genocall::open_depth_file(opt, samples)) return genocall::stopped();
    if (!genocall::read_depth_lines(opt, markers.line_count, samples)) return genocall::stopped();
    if (!genocall::write_vcf_body(vcf, opt, markers, samples)) return genocall::stopped();
    if (!genocall::close_vcf(vcf)) return genocall::stopped();
    genocall::close_depth_file(samples);
    genocall::release_markers(markers);
    genocall::release_samples(samples);

    genocall::release_options(opt, args, argc);
    return genocall::console_written() ? 0 : 1;
}
