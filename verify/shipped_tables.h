#pragma once

#include <span>
#include <string_view>

namespace orvane::verify {

// The tables the library is checked against, compiled in from tests/data at build time: one
// entry per line, without its line end, header included.

// tests/data/published_mie.csv: source,m,k,x,quantity,angle_deg,value,note; values
// transcribed from published tables.
std::span<const std::string_view> publishedTableLines();

// tests/data/mie_reference.csv (scripts/mie_reference.py, in arbitrary precision):
//   sphere,m,k,x,terms,qext,qsca,qabs,qback,g
//   angle,m,k,x,degrees,s1re,s1im,s2re,s2im,s11,s12,s33,s34
// S1, S2 and S34 in Bohren and Huffman's convention (index m + ik).
std::span<const std::string_view> referenceTableLines();

} // namespace orvane::verify
