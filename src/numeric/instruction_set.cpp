/*
 * Decides which kernel instruction sets can run here, from a compile-time platform test and a
 * processor probe whose answers are kept after the first call. instruction_set_available settles
 * plain and the builds without x86-64 support before it consults the cached answers, and
 * widest_available steps down through the enum values until that test says yes.
 */
#include "numeric/instruction_set.h"

namespace lacuna {
namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
constexpr bool kX86 = true;

bool processor_supports(InstructionSet set) {
    __builtin_cpu_init();
    switch (set) {
        case InstructionSet::plain:
        case InstructionSet::sse2:
            return true;  // part of x86-64
        case InstructionSet::avx2:
            return __builtin_cpu_supports("avx2");
        // Asks for AVX2 as well, so a yes for avx512 implies a yes for avx2.
        case InstructionSet::avx512:
            // The builtin includes the operating system's support for the
            // wide registers.
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f");
    }
    return false;
}
#else
constexpr bool kX86 = false;

bool processor_supports(InstructionSet set) { return set == InstructionSet::plain; }
#endif

// The processor's answers, probed on the first call.  One guarded static:
// the panel kernels ask once per probe row.
struct ProcessorSupport {
    bool avx2;
    bool avx512;
};

const ProcessorSupport& processor_support() {
    // Initialised once even when several threads arrive together, as C++ guarantees for a local
    // static; later calls only read it.
    static const ProcessorSupport support{processor_supports(InstructionSet::avx2),
                                          processor_supports(InstructionSet::avx512)};
    return support;
}

}  // namespace

bool instruction_set_available(InstructionSet set) {
    if (set == InstructionSet::plain) return true;
    // Without the x86-64 build even sse2 is refused, so widest_available ends at plain.
    if (!kX86) return false;
    switch (set) {
        case InstructionSet::plain:
        case InstructionSet::sse2:
            return true;
        case InstructionSet::avx2:
            return processor_support().avx2;
        case InstructionSet::avx512:
            return processor_support().avx512;
    }
    return false;
}

InstructionSet widest_available(InstructionSet wanted) {
    // Relies on the enum values rising with width. With avx512 (3) wanted on a processor that
    // stops at AVX2, 3 is refused and 2 is returned; 0 needs no test.
    for (int set = static_cast<int>(wanted); set > 0; --set) {
        if (instruction_set_available(static_cast<InstructionSet>(set))) {
            return static_cast<InstructionSet>(set);
        }
    }
    return InstructionSet::plain;
}

const char* instruction_set_name(InstructionSet set) {
    switch (set) {
        case InstructionSet::plain: return "plain";
        case InstructionSet::sse2: return "sse2";
        case InstructionSet::avx2: return "avx2";
        case InstructionSet::avx512: return "avx512";
    }
    return "?";
}

}  // namespace lacuna
