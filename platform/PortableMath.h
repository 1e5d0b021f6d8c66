// Trigonometry computed the same to the last bit on every system. The C libraries' sin, cos and
// atan2 (glibc's, Windows', the browser's) may round differently in the last place; the game's
// movements and its physics feed such results back into themselves, so one differing bit lets a
// recorded run (seed and buttons) play out differently on another system. These use only +, -,
// *, / and sqrt, which IEEE 754 rounds exactly, in a fixed order (the build contracts nothing
// into fused multiply-adds), and are within a few units in the last place of the true values.
// For arguments of the size the game meets (|x| < 10^6); NaN and infinities give NaN.
//
// PortableMath.cpp also replaces the C library's sinf, cosf, sincosf and atan2f, which the physics
// library calls, with these.
#pragma once

namespace Platform {

double Sin(double x);
double Cos(double x);
// The angle of (x, y) in [-pi, pi], as atan2(y, x).
double Atan2(double y, double x);
// sqrt(x * x + y * y).
double Hypot(double x, double y);

} // namespace Platform
