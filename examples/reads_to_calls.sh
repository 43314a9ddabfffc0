#!/usr/bin/env bash
# From reads to genotype calls with real aligners and callers: simulates a
# small genome, true variants and the reads of several sources, maps them with
# minimap2, counts REF and ALT reads at the true SNPs with bcftools mpileup,
# calls genotypes with genocall and compares every call with the true
# genotype. Builds the three programs as examples/run.sh does and installs
# the missing Debian packages first (job reads-to-calls). Works in
# examples/scratch/reads_to_calls, outside the tracked files.
#
#   examples/reads_to_calls.sh              # 10x per source
#   COVERAGE=20 examples/reads_to_calls.sh  # another coverage
#
# The last line reads "S samples x M markers: called X %, concordant Y %":
# X is the share of the S x M genotypes that genocall called (not ./.), Y the
# share of those calls that equal the true genotype. Below 95 % called or
# 99 % concordant the script ends with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/packages.sh install reads-to-calls
cmake -S . -B build -G Ninja -DBUILD_TESTING=OFF >/dev/null
cmake --build build

coverage=${COVERAGE:-10}
sources=8
threads=$(nproc)
scratch=examples/scratch/reads_to_calls
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"

fail() {  # what failed, its log
  echo "$1 failed; the end of $scratch/$2:" >&2
  tail -n 20 "$2" >&2
  exit 1
}

# A program's console goes to its log. kmerbank and fragsim end some runs that
# stop at a check with status 0, so theirs count as done only with their
# closing line.
run_logged() {  # log, closing line ('' for none), command...
  local log=$1 closing=$2
  shift 2
  if ! "$@" >"$log" 2>&1 || { [ -n "$closing" ] && ! grep -qx " *$closing" "$log"; }; then
    fail "$1" "$log"
  fi
}

echo "== genome and true variants (examples/reads_to_calls.awk)"
awk -v sources="$sources" -f "$root/examples/reads_to_calls.awk"
cp variants.true variants.prior  # the true variants are also kmerbank's prior ones
echo "$(grep -c '^>' reference.fa) chromosomes, $(grep -v '^>' reference.fa | tr -d '\n' | wc -c) bases;" \
  "$(($(wc -l <variants.true) - 1)) true variants, $(wc -l <true_snps.txt) of them SNPs; $sources sources"

echo "== kmerbank"
# The capacities, read off the FASTA and the variant list by the commands of
# the README's sizing guide.
mingap=14 maxgap=40 hashlen=31
chromes=$(grep -c '^>' reference.fa)
maplngth=$(awk '/^>/ {n = 0; next} {sub(/\r$/, ""); sub(/ .*/, ""); n += length($0); if (n > m) m = n} END {print m + 0}' reference.fa)
kmers=$(awk -v g="$mingap" -v G="$maxgap" -v k="$hashlen" 'BEGIN {if (g > k) g = k} /^>/ {p = n = 0; split("", last); next} {sub(/\r$/, ""); sub(/ .*/, ""); s = toupper($0); for (i = 1; i <= length(s); i++) {c = substr(s, i, 1); p++; if (c == "N") n = p; else if (c ~ /[ACGT]/) {if (p - last[c] >= g && p - last[c] <= G && p - n > k && last[c] > n) t++; last[c] = p}}} END {print t + 0}' reference.fa)
prior_snps=$(awk 'NR > 1 && $3 == "SNP" {n++} END {print n + 0}' variants.prior)
maxvar=$(awk 'NR > 1 && NF >= 6 {n++} END {print n + 0}' variants.prior)
maxhash=$((2 * (kmers + 4 * prior_snps) + 1))
maxdup=$kmers
cat >kmerbank.options <<EOF
 $mingap $maxgap $chromes $maplngth $maxhash $maxdup
mingap maxgap chromes maplngth maxhash maxdup
(this line and the one above are not read)
 $hashlen $maxvar 10
hashlen maxvar flanklen
EOF
run_logged kmerbank.log "Program kmerbank completed normally" "$root/build/kmerbank/kmerbank"
echo "$kmers k-mers taken from the reference map, $prior_snps prior SNPs: maxhash $maxhash;" \
  "$(awk '/k-mers stored in hash table after/ {print $1}' kmerbank.log) keys stored"

echo "== fragsim: $sources sources at ${coverage}x, 2 x 150 bases from fragments of 400"
maxinsert=$(awk 'NR > 1 && $3 == "INS" {n += $5} END {print n + 0}' variants.true)
cat >fragsim.options <<EOF
 2 150 400 $maxinsert $maxvar 1
paired maxlngth fraglen maxinsert maxvar outformat (this line and the next are not read)
sources read_depth errate missrate
 $sources $coverage 0.001 0.001
EOF
printf 'simulation seed\n 20260428\n' >simseed
run_logged fragsim.log "Program fragsim finished normally" "$root/build/fragsim/fragsim"
echo "$(awk '/sequence segments written/ {n += $1} END {print n}' fragsim.log) reads"

echo "== minimap2 -ax sr, samtools sort and index"
run_logged mapping.log "" minimap2 -x sr -d reference.mmi reference.fa
for k in $(seq 1 "$sources"); do
  if ! minimap2 -t "$threads" -ax sr -R "@RG\tID:source$k\tSM:source$k" reference.mmi "source$k.1.fq" "source$k.2.fq" \
    2>>mapping.log | samtools sort -@ 4 -o "source$k.bam" - 2>>mapping.log || ! samtools index "source$k.bam" 2>>mapping.log; then
    fail "mapping source$k" mapping.log
  fi
  echo "source$k.bam" >>bams.txt
done
for k in $(seq 1 "$sources"); do samtools flagstat -O tsv "source$k.bam"; done |
  awk -F '\t' '$3 == "primary" {n += $1} $3 == "primary mapped" {m += $1} $3 == "properly paired" {p += $1}
    END {printf "%d reads: %.2f %% mapped, %.2f %% properly paired\n", n, 100 * m / n, 100 * p / n}'

echo "== bcftools mpileup -a AD at the true SNPs"
cut -f 1,2 true_snps.txt >true_snps.regions
samtools faidx reference.fa
if ! bcftools mpileup -f reference.fa -R true_snps.regions -b bams.txt -a AD -I -Ou 2>mpileup.log |
  bcftools query -f '%CHROM\t%POS\t%ALT[\t%AD]\n' >snp_counts.txt 2>>mpileup.log; then
  fail "bcftools mpileup" mpileup.log
fi
echo "$(wc -l <snp_counts.txt) of $(wc -l <true_snps.txt) SNPs covered"

echo "== genocall inputs: markers.txt, frequencies.txt, readdepth.txt"
# The marker list and the REF-allele frequencies of the sources, counted in
# the genotype rows (a SNP's genotype is the character of its record number
# in a row, from column 32 on).
awk 'BEGIN {print "CHROM\tPOS\tID\tQUAL\tFILTER\tREF\tALT\tINFO"}
  {print $1 "\t" $2 "\t" $1 ":" $2 "\t.\tPASS\t" $3 "\t" $4 "\t."}' true_snps.txt >markers.txt
awk 'NR == FNR {row[++rows] = $0; next}
  {ref = 0; for (s = 1; s <= rows; s++) ref += 2 - substr(row[s], 31 + $5, 1)
   printf "%s:%s %s %.4f\n", $1, $2, $3, ref / (2 * rows)}' genotypes.true true_snps.txt >frequencies.txt
# One line per source: name, two columns that genocall only echoes, then two
# characters per marker, its REF read count and the count of its true ALT
# allele, in base 36 (0-9, A-Z). One character holds at most 35, so a larger
# count is held at 35 (at 10x it is rare, and 35 reads of one allele decide
# a call as well as more). A SNP that no read covers is missing from the
# counts: 0 and 0.
awk -v sources="$sources" 'NR == FNR {counts[$1 ":" $2] = $0; next}
  {marker[++markers] = $1 ":" $2; alt[markers] = $4}
  END {
    digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    for (s = 1; s <= sources; s++) code[s] = ""
    for (m = 1; m <= markers; m++) {
      n = split(counts[marker[m]], f, "\t")  # chromosome, position, ALT alleles, one AD per source
      split(f[3], alleles, ",")
      a = 0
      for (i in alleles) if (alleles[i] == alt[m]) a = i + 0
      for (s = 1; s <= sources; s++) {
        r = 0; x = 0
        if (n >= 3 + s) {
          split(f[3 + s], ad, ",")
          r = ad[1] + 0
          if (a) x = ad[a + 1] + 0
        }
        if (r > 35) r = 35
        if (x > 35) x = 35
        code[s] = code[s] substr(digits, r + 1, 1) substr(digits, x + 1, 1)
      }
    }
    for (s = 1; s <= sources; s++) print "source" s, 1000 + s, "source" s ".bam", code[s]
  }' snp_counts.txt true_snps.txt >readdepth.txt

echo "== genocall"
run_logged genocall.log "" "$root/build/genocall/genocall" --variant_input_filename markers.txt \
  --frequency_input_filename frequencies.txt --readdepth_input_filename readdepth.txt \
  --vcf_output_filename calls.vcf --write_allele_depth
# htslib reads the VCF once it is compressed and indexed (it has no ##contig
# lines): this is how the calls are read back.
bgzip -c calls.vcf >calls.vcf.gz
tabix -p vcf calls.vcf.gz
echo "calls.vcf: $(grep -vc '^#' calls.vcf) markers"

echo "== calls against the true genotypes"
bcftools query -f '%CHROM\t%POS[\t%GT]\n' calls.vcf.gz >calls.txt
# Every call against its true genotype: a table of the true genotypes by
# call, then the last line. Below the targets awk ends with status 1.
if ! awk -v sources="$sources" 'NR == FNR {row[++rows] = $0; next}
  FILENAME == "true_snps.txt" {column[$1 ":" $2] = 31 + $5; next}
  {
    for (s = 1; s <= sources; s++) {
      truth = substr(row[s], column[$1 ":" $2], 1)
      call = $(2 + s)
      seen[truth, call]++
      total++
      if (call == "./.") continue
      called++
      concordant += call == (truth == 0 ? "0/0" : truth == 1 ? "0/1" : "1/1")
    }
  }
  END {
    printf "%-8s %8s %8s %8s %8s\n", "true", "0/0", "0/1", "1/1", "./."
    for (t = 0; t <= 2; t++)
      printf "%-8s %8d %8d %8d %8d\n", (t == 0 ? "0/0" : t == 1 ? "0/1" : "1/1"), seen[t, "0/0"], seen[t, "0/1"], seen[t, "1/1"], seen[t, "./."]
    printf "%d samples x %d markers: called %.2f %%, concordant %.2f %%\n", sources, total / sources,
      100 * called / total, called ? 100 * concordant / called : 0
    if (called * 100 < 95 * total || concordant * 100 < 99 * called) exit 1
  }' genotypes.true true_snps.txt calls.txt; then
  echo "below the targets of called at least 95 % and concordant at least 99 % (files in $scratch)" >&2
  exit 1
fi
