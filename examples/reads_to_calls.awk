# The genome and the true variants of examples/reads_to_calls.sh, written
# into the current directory. Every awk writes the same files: the random
# numbers come from the generator below (the "minimal standard" generator
# x := 48271 x mod (2^31 - 1), exact in awk's double-precision numbers), not
# from awk's own rand().
#
#   awk -v sources=8 -f examples/reads_to_calls.awk
#
# reference.fa    chromosomes 1, 2 and 3 of 1.5, 1.0 and 0.5 Mb of random
#                 bases, 60 a line; chromosome 1 has a gap of 5,000 N,
#                 chromosome 2 a soft-masked (lower-case) stretch of 20,000
#                 bases
# variants.true   one variant every 300 to 1,700 bases (never within 1,000
#                 bases of a chromosome's end or 500 of the gap): nine in ten
#                 SNPs, the rest insertions and deletions of 1 to 10 bases,
#                 each as fragsim accepts it
# genotypes.true  one row per source, one genotype per variant, drawn under
#                 Hardy-Weinberg proportions from an alternate-allele
#                 frequency between 0.05 and 0.95; no variant has the same
#                 genotype in every source
# true_snps.txt   one line per SNP: chromosome, position, REF, ALT and the
#                 SNP's record number in variants.true (its genotype column)

function uniform() {  # a draw in (0, 1)
    state = (state * 48271) % 2147483647
    return state / 2147483647
}

function pick(n) {  # a draw of 0 .. n-1
    return int(uniform() * n)
}

function base_at(c, p) {  # the base at position p of chromosome c, in upper case
    return toupper(substr(line[c, int((p - 1) / 60)], (p - 1) % 60 + 1, 1))
}

function other_base(b) {  # one of the three bases that differ from b
    return substr("ACGT", (index("ACGT", b) + pick(3)) % 4 + 1, 1)
}

function random_bases(n,    s) {
    s = ""
    while (n-- > 0) s = s substr("ACGT", pick(4) + 1, 1)
    return s
}

function add_variant(c, p, type, allele,    s, g, n0, q) {
    nvar++
    printf "%d %d %s 0 %d %s\n", c, p, type, length(allele), allele > "variants.true"
    if (type == "SNP") printf "%d\t%d\t%s\t%s\t%d\n", c, p, base_at(c, p), allele, nvar > "true_snps.txt"
    q = 0.05 + 0.9 * uniform()
    do {  # the sources' genotypes, drawn again while all are the same
        n0 = 0
        for (s = 1; s <= sources; s++) {
            g[s] = (uniform() < q) + (uniform() < q)
            n0 += g[s] == g[1]
        }
    } while (n0 == sources)
    for (s = 1; s <= sources; s++) genotypes[s] = genotypes[s] g[s]
}

BEGIN {
    if (sources < 1) sources = 8
    state = 20260428
    length_of[1] = 1500000; length_of[2] = 1000000; length_of[3] = 500000
    gap_chrome = 1; gap_from = 700001; gap_to = 705000
    mask_chrome = 2; mask_from = 300001; mask_to = 320000

    for (c = 1; c <= 3; c++) {
        printf ">%d\n", c > "reference.fa"
        for (i = 0; i * 60 < length_of[c]; i++) {
            n = length_of[c] - i * 60
            s = random_bases(n < 60 ? n : 60)
            for (k = 1; k <= length(s); k++) {  # the gap and the soft-masked stretch
                p = i * 60 + k
                if (c == gap_chrome && p >= gap_from && p <= gap_to)
                    s = substr(s, 1, k - 1) "N" substr(s, k + 1)
                else if (c == mask_chrome && p >= mask_from && p <= mask_to)
                    s = substr(s, 1, k - 1) tolower(substr(s, k, 1)) substr(s, k + 1)
            }
            line[c, i] = s
            print s > "reference.fa"
        }
    }

    print "chrom location type unused length allele" > "variants.true"
    for (c = 1; c <= 3; c++) {
        for (p = 1000 + 300 + pick(1401); p <= length_of[c] - 1000; p += 300 + pick(1401)) {
            if (c == gap_chrome && p >= gap_from - 500 && p <= gap_to + 500) continue
            u = uniform()
            n = 1 + pick(10)
            if (u < 0.9) {
                add_variant(c, p, "SNP", other_base(base_at(c, p)))
            } else if (u < 0.95) {  # inserted after p: its first base differs from the base after p
                allele = random_bases(n)
                if (substr(allele, 1, 1) == base_at(c, p + 1))
                    allele = other_base(base_at(c, p + 1)) substr(allele, 2)
                add_variant(c, p, "INS", allele)
            } else {  # the n bases from p on, moved on until the base after them differs from the first
                while (base_at(c, p) == base_at(c, p + n)) p++
                allele = ""
                for (k = 0; k < n; k++) allele = allele base_at(c, p + k)
                add_variant(c, p, "DEL", allele)
            }
        }
    }

    for (s = 1; s <= sources; s++)
        printf "%10d%10d%10d %s\n", 1000 + s, 0, nvar, genotypes[s] > "genotypes.true"
}
