// The game's random generator: PCG32 (XSH RR), the same sequence on every platform, so that
// a seed and an input script replay a session exactly.
#pragma once

#include <cstdint>

namespace Platform {

class Random {
public:
    explicit Random(std::uint64_t seed = 0) { Seed(seed); }

    void Seed(std::uint64_t seed) {
        state_ = 0;
        Next();
        state_ += seed;
        Next();
    }

    std::uint32_t Next() {
        std::uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + Increment;
        auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

    // Uniform integer in 0..max inclusive, without modulo bias. max < 0 gives 0.
    int Uniform(int max) {
        if (max <= 0) {
            return 0;
        }
        std::uint32_t range = static_cast<std::uint32_t>(max) + 1u;
        std::uint32_t limit = (0u - range) % range; // values below this are rejected
        for (;;) {
            std::uint32_t r = Next();
            if (r >= limit) {
                return static_cast<int>(r % range);
            }
        }
    }

    // The generator's whole state: SetState(State()) later goes on with the same sequence (a
    // replay of one run starts from the state its run began with).
    std::uint64_t State() const { return state_; }
    void SetState(std::uint64_t state) { state_ = state; }

private:
    static constexpr std::uint64_t Increment = 1442695040888963407ULL;
    std::uint64_t state_ = 0;
};

} // namespace Platform
