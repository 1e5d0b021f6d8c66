#include "platform/PortableMath.h"

// No <cmath> here: this file defines the C library's sinf, cosf, sincosf and atan2f itself (see
// the end), which the headers would declare with other exception specifications. The few
// exactly rounded operations needed come from the compiler's built-ins.

namespace Platform {

namespace {

// pi/2 in three parts of at most 33 significant bits, so that k times a part is exact for every
// |k| < 2^20, and 2/pi.
constexpr double PiOver2Part1 = 1.57079632673412561417e+00;
constexpr double PiOver2Part2 = 6.07710050630396597660e-11;
constexpr double PiOver2Part3 = 2.02226624871116645580e-21;
constexpr double TwoOverPi = 6.36619772367581382433e-01;
// pi/2 and pi as a double and the rest.
constexpr double PiOver2 = 1.57079632679489655800e+00;
constexpr double PiOver2Low = 6.12323399573676603587e-17;
constexpr double Pi = 3.14159265358979311600e+00;
constexpr double PiLow = 1.22464679914735320717e-16;

// Taylor coefficients 1/n!, made by the compiler (exact division, rounded once).
constexpr double Fact(int n) {
    return n <= 1 ? 1.0 : n * Fact(n - 1);
}
// 1/n!, a constant of the program (a call of Fact is not always folded by every compiler).
template <int N> constexpr double InverseFact = 1.0 / Fact(N);

// sin(r) for |r| <= pi/4: r - r^3/3! + ... - r^19/19!; the next term is below 2^-70 of r.
double SinKernel(double r) {
    const double z = r * r;
    double p = -InverseFact<19>;
    p = p * z + InverseFact<17>;
    p = p * z - InverseFact<15>;
    p = p * z + InverseFact<13>;
    p = p * z - InverseFact<11>;
    p = p * z + InverseFact<9>;
    p = p * z - InverseFact<7>;
    p = p * z + InverseFact<5>;
    p = p * z - InverseFact<3>;
    return r + r * (z * p);
}

// cos(r) for |r| <= pi/4: 1 - r^2/2! + ... + r^20/20!.
double CosKernel(double r) {
    const double z = r * r;
    double p = InverseFact<20>;
    p = p * z - InverseFact<18>;
    p = p * z + InverseFact<16>;
    p = p * z - InverseFact<14>;
    p = p * z + InverseFact<12>;
    p = p * z - InverseFact<10>;
    p = p * z + InverseFact<8>;
    p = p * z - InverseFact<6>;
    p = p * z + InverseFact<4>;
    // 1 - z/2 + z^2 * p, with the large terms added last.
    const double half = 0.5 * z;
    return (1.0 - half) + ((1.0 - (1.0 - half)) - half + z * (z * p));
}

// x = r + n * pi/2 with |r| <= pi/4 (nearly); returns n mod 4.
int Reduce(double x, double& r) {
    const double k = __builtin_floor(x * TwoOverPi + 0.5);
    r = ((x - k * PiOver2Part1) - k * PiOver2Part2) - k * PiOver2Part3;
    return static_cast<int>(static_cast<long long>(k) & 3);
}

// atan(x) for |x| <= 7/16: x - x^3/3 + x^5/5 - ... - x^51/51 (the next term is below 2^-60 of x).
double AtanKernel(double x) {
    const double z = x * x;
    double p = -1.0 / 51;
    for (int n = 49; n >= 3; n -= 2) {
        p = p * z + ((n / 2) % 2 == 0 ? 1.0 : -1.0) / n;
    }
    return x + x * (z * p);
}

// atan(x) for x >= 0: atan(c) + atan(t) for the nearest c of 0, 1/2, 1, 3/2 and infinity, with
// t = (x - c) / (1 + x c) and atan(c) as a double and the rest.
double AtanPositive(double x) {
    if (x < 7.0 / 16) {
        return AtanKernel(x);
    }
    double t = 0.0;
    double high = 0.0;
    double low = 0.0;
    if (x < 11.0 / 16) {
        t = (2.0 * x - 1.0) / (2.0 + x);
        high = 4.63647609000806093515e-01;
        low = 2.26987774529616870924e-17;
    } else if (x < 19.0 / 16) {
        t = (x - 1.0) / (x + 1.0);
        high = 7.85398163397448278999e-01;
        low = 3.06161699786838301793e-17;
    } else if (x < 39.0 / 16) {
        t = (x - 1.5) / (1.0 + 1.5 * x);
        high = 9.82793723247329054082e-01;
        low = 1.39033110312309984516e-17;
    } else {
        t = -1.0 / x;
        high = PiOver2;
        low = PiOver2Low;
    }
    return high + (AtanKernel(t) + low);
}

} // namespace

double Sin(double x) {
    if (!__builtin_isfinite(x)) {
        return x - x;
    }
    if (x == 0.0) {
        return x; // keeps the sign of a zero
    }
    double r = 0.0;
    switch (Reduce(x, r)) {
    case 0:
        return SinKernel(r);
    case 1:
        return CosKernel(r);
    case 2:
        return -SinKernel(r);
    default:
        return -CosKernel(r);
    }
}

double Cos(double x) {
    if (!__builtin_isfinite(x)) {
        return x - x;
    }
    double r = 0.0;
    switch (Reduce(x, r)) {
    case 0:
        return CosKernel(r);
    case 1:
        return -SinKernel(r);
    case 2:
        return -CosKernel(r);
    default:
        return SinKernel(r);
    }
}

double Atan2(double y, double x) {
    if (__builtin_isnan(x) || __builtin_isnan(y)) {
        return x + y;
    }
    if (x == 0.0) {
        if (y == 0.0) {
            // atan2(+-0, +0) = +-0, atan2(+-0, -0) = +-pi.
            return __builtin_signbit(x) ? __builtin_copysign(Pi, y) : y;
        }
        return y > 0.0 ? PiOver2 : -PiOver2;
    }
    if (__builtin_isinf(x) || __builtin_isinf(y)) {
        // Multiples of pi/4.
        const double a = __builtin_isinf(x) ? (__builtin_isinf(y) ? PiOver2 / 2 : 0.0) : PiOver2;
        const double b = x > 0.0 ? a : Pi - a;
        return __builtin_signbit(y) ? -b : b;
    }
    const double a = AtanPositive(__builtin_fabs(y / x));
    if (x > 0.0) {
        return __builtin_signbit(y) ? -a : a;
    }
    const double b = (Pi - a) + PiLow;
    return __builtin_signbit(y) ? -b : b;
}

double Hypot(double x, double y) {
    return __builtin_sqrt(x * x + y * y);
}

} // namespace Platform

// The C library's single-precision functions, replaced by the portable ones in every program that
// links this file: the physics library calls them (Box2D's rotations; compilers may join a sinf and
// a cosf of the same angle into one sincosf). A definition in the program takes precedence over
// the C library's, for static libraries linked into it and, on Linux, for shared ones (the Debian
// libbox2d) alike.
extern "C" {

float sinf(float x) {
    return static_cast<float>(Platform::Sin(x));
}

float cosf(float x) {
    return static_cast<float>(Platform::Cos(x));
}

void sincosf(float x, float* s, float* c) {
    *s = static_cast<float>(Platform::Sin(x));
    *c = static_cast<float>(Platform::Cos(x));
}

float atan2f(float y, float x) {
    return static_cast<float>(Platform::Atan2(y, x));
}
}
