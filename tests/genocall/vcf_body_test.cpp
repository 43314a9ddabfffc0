// The data lines of the VCF file against the same lines written sample by
// sample with the C library's "%4.3f" and "%d": the writer computes and
// formats each distinct count pair of a marker once and copies it to the
// other samples, over blocks of markers copied column by column, and must
// give the same bytes for every flag combination, for frequencies that give
// not-a-number and very large posteriors, for counts up to 255 and for
// missing calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/float_mode.h"
#include "genocall/genotype_model.h"
#include "genocall/marker_input.h"
#include "genocall/options.h"
#include "genocall/readdepth_input.h"
#include "genocall/run_stop.h"
#include "genocall/vcf_writer.h"
#include "program_run.h"

namespace {

constexpr int32_t marker_count = 150;  // more than one block of markers, the last one partial
constexpr int32_t sample_count = 300;

char* text_copy(const std::string& s) {
    char* copy = static_cast<char*>(std::calloc(s.size() + 1, 1));
    std::memcpy(copy, s.data(), s.size());
    return copy;
}

// Frequencies of every kind the model meets: inside 0..1, its ends, outside
// it (posteriors far from 0..1, some wider than a cached field) and not a number.
double frequency_of(int32_t k, std::mt19937_64& random) {
    const double kinds[] = {0.5, 0.0, 1.0,    1.5,    -0.2,     std::numeric_limits<double>::quiet_NaN(),
                            0.3, 1e8, -3.5e5, 0.9999, 12345.678};
    const size_t kind = static_cast<size_t>(k) % 16;
    if (kind < std::size(kinds)) return kinds[kind];
    return std::uniform_real_distribution<double>(0.0, 1.0)(random);
}

// Counts mostly of 0..35 with many repeats, some up to 255.
uint8_t count_of(std::mt19937_64& random) {
    const uint64_t draw = random() % 100;
    if (draw < 80) return static_cast<uint8_t>(random() % 16);
    if (draw < 95) return static_cast<uint8_t>(random() % 36);
    return static_cast<uint8_t>(random() % 256);
}

void fill_tables(genocall::marker_table& markers, genocall::sample_table& samples) {
    std::mt19937_64 random(20261210);
    markers.line_count = marker_count + 1;
    markers.markers = marker_count;
    markers.chromosome = static_cast<int32_t*>(std::calloc(marker_count + 1, sizeof(int32_t)));
    markers.position = static_cast<int32_t*>(std::calloc(marker_count + 1, sizeof(int32_t)));
    markers.ref = static_cast<char**>(std::calloc(marker_count + 1, sizeof(char*)));
    markers.alt = static_cast<char**>(std::calloc(marker_count + 1, sizeof(char*)));
    markers.frequency = static_cast<double*>(std::calloc(marker_count + 1, sizeof(double)));
    for (int32_t k = 0; k < marker_count; ++k) {
        markers.chromosome[k] = 1 + k / 100;
        markers.position[k] = 1000 + 10 * k;
        markers.ref[k] = text_copy("A");
        markers.alt[k] = text_copy(k % 7 == 0 ? "GT" : "C");
        markers.frequency[k] = frequency_of(k, random);
    }
    samples.name = static_cast<char**>(std::calloc(genocall::max_samples, sizeof(char*)));
    samples.counts = static_cast<uint8_t**>(std::calloc(genocall::max_samples, sizeof(uint8_t*)));
    samples.samples = sample_count;
    for (int32_t j = 0; j < sample_count; ++j) {
        std::string name = std::to_string(j);
        name.insert(0, 1, 'S');  // not "S" + ...: GCC warns wrongly on a literal added to a string
        samples.name[j] = text_copy(name);
        samples.counts[j] = static_cast<uint8_t*>(std::malloc(2 * marker_count));
        for (int32_t c = 0; c < 2 * marker_count; ++c) samples.counts[j][c] = count_of(random);
    }
}

std::string printed(const char* format, double v) {
    char text[400];
    const int n = std::snprintf(text, sizeof text, format, v);
    return std::string(text, static_cast<size_t>(n));
}

// The header's sample columns and the data lines, one sample at a time.
std::string expected_body(const genocall::runtime_options& opt, const genocall::marker_table& markers,
                          const genocall::sample_table& samples, int& wide_fields) {
    std::string body;
    for (int32_t j = 0; j < samples.samples; ++j) {
        body += '\t';
        body += samples.name[j];
    }
    body += "\n";
    const genocall::error_logs logs = genocall::make_error_logs(opt.error_rate);
    for (int32_t k = 0; k < markers.markers; ++k) {
        char fixed[256];
        std::snprintf(fixed, sizeof fixed, "%d\t%d\t%d:%d:%s:%s\t%s\t%s\t.\tPASS\t.\tGT", markers.chromosome[k],
                      markers.position[k], markers.chromosome[k], markers.position[k], markers.ref[k], markers.alt[k],
                      markers.ref[k], markers.alt[k]);
        body += fixed;
        if (opt.write_genotype_probabilities) body += ":GP";
        if (opt.write_dosage) body += ":DS";
        if (opt.write_allele_depth) body += ":DP";
        for (int32_t j = 0; j < samples.samples; ++j) {
            const uint8_t r = samples.counts[j][2 * k];
            const uint8_t a = samples.counts[j][2 * k + 1];
            const genocall::posteriors post = genocall::genotype_posteriors(r, a, markers.frequency[k], logs);
            std::string field = "\t";
            field += genocall::call_genotype(r + a, post, opt.missing_min_read_depth, opt.best_call_probability);
            if (opt.write_genotype_probabilities) {
                field += ':';
                field += printed("%4.3f", post.p00);
                field += ',';
                field += printed("%4.3f", post.p01);
                field += ',';
                field += printed("%4.3f", post.p11);
            }
            if (opt.write_dosage) {
                field += ':';
                field += printed("%4.3f", genocall::dosage(post));
            }
            if (opt.write_allele_depth) {
                field += ':';
                field += std::to_string(r);
                field += ',';
                field += std::to_string(a);
            }
            if (field.size() > 64) ++wide_fields;
            body += field;
        }
        body += "\n";
    }
    return body;
}

TEST(vcf_body, matches_the_lines_written_sample_by_sample) {
    common::set_flush_to_zero();
    const auto dir = test_support::make_scratch_dir("genocall.vcf_body");
    const std::string path = (dir / "calls.vcf").string();
    int wide_fields = 0;
    int not_numbers = 0;
    for (int flags = 0; flags < 8; ++flags)
        for (const double e : {0.001, 0.0})
            for (const int32_t min_depth : {1, -1, 6}) {
                SCOPED_TRACE("flags " + std::to_string(flags) + " e " + std::to_string(e) + " min " +
                             std::to_string(min_depth));
                genocall::runtime_options opt;
                opt.write_genotype_probabilities = flags & 1;
                opt.write_dosage = (flags >> 1) & 1;
                opt.write_allele_depth = (flags >> 2) & 1;
                opt.error_rate = e;
                opt.missing_min_read_depth = min_depth;
                opt.vcf_output_filename = const_cast<char*>(path.c_str());
                genocall::marker_table markers;
                genocall::sample_table samples;
                fill_tables(markers, samples);
                const std::string expected = expected_body(opt, markers, samples, wide_fields);
                genocall::vcf_file vcf;
                ASSERT_TRUE(genocall::start_vcf(opt, vcf));
                ASSERT_TRUE(genocall::write_vcf_body(vcf, opt, markers, samples));
                ASSERT_TRUE(genocall::close_vcf(vcf));
                genocall::release_markers(markers);
                genocall::release_samples(samples);
                const std::string written = test_support::read_file(path);
                const size_t header_end = written.find("\tFORMAT") + 7;
                ASSERT_TRUE(written.substr(header_end) == expected) << "first difference at byte " << [&] {
                    const std::string got = written.substr(header_end);
                    size_t i = 0;
                    while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
                    return i;
                }();
                if (expected.find("nan") != std::string::npos) ++not_numbers;
            }
    // The fixture reaches the fields too wide to keep and the not-a-number posteriors.
    EXPECT_GT(wide_fields, 0);
    EXPECT_GT(not_numbers, 0);
}

}  // namespace
