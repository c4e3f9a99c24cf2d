// The practical floor of a name lookup: a perfect-hash table of the registered names,
// generated at build time (perfectHashGenerator.cpp). One hash of the name and one comparison
// answer each lookup.
#ifndef BENCH_PERFECTNAMEHASH_H
#define BENCH_PERFECTNAMEHASH_H

namespace vellum_bench {

// The identifier the registry maps the name to, or 0; a null URI names the empty namespace.
unsigned int perfectHashMap(const unsigned short* nsUri, const unsigned short* localName);

}  // namespace vellum_bench

#endif  // BENCH_PERFECTNAMEHASH_H
