// The instruction sets the library's kernels exist in, and the one probe of
// what this build and this processor can run.  Every kernel family (the
// distance panels, the map's gapped cell sums, the k-means searches, the
// decomposition's row operations) gives the same bits on every set: the sets change only how
// many independent elements are worked at once, never the order of the
// operations on one element, and products are rounded before they are
// added (no FMA).
#pragma once

namespace lacuna {

enum class InstructionSet { plain = 0, sse2 = 1, avx2 = 2, avx512 = 3 };

// Whether this build and this processor can run `set`.  The wide sets are
// compiled in only for x86-64 with GCC or Clang (their target attributes
// and CPU builtins), and chosen only where the processor (and for AVX-512
// the operating system) supports them.
bool instruction_set_available(InstructionSet set);

// The one fallback rule: the widest available set no wider than `wanted`
// (plain is always available).
InstructionSet widest_available(InstructionSet wanted);

const char* instruction_set_name(InstructionSet set);

}  // namespace lacuna
