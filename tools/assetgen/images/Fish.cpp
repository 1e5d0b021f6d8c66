// The cast: eight fish characters, one row of the sheet each. Frame 0 is the portrait, 1–2 swimming (the
// tail wiggles), 3–4 hanging head up on the hook, bent one way and the other. Every fish is described in its
// own body coordinates (u along the body, positive towards the head; v across, positive towards the belly)
// and painted by mapping each pixel of the frame back into those coordinates, so that the bent and turned
// frames stay the same character.
#include "images/Painters.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

enum class Pose { Portrait, SwimA, SwimB, HookA, HookB };

enum class EyeStyle { Round, Big, Sleepy, Angry, Glow, Sparkle };

struct FishLook {
    // Body profile (pixels): nose at u = head, body ends at u = tail, widest at u = widest.
    double head;
    double tail;
    double widest;
    double height;  // half height at the widest point
    double waist;   // half height where the tail starts
    double tailLen; // length of the tail fin
    double tailFan; // half height of the tail fin at its end
    double fork;    // 0 round tail .. 1 deeply forked
    double finFrom; // dorsal fin from u = finFrom to u = finTo
    double finTo;
    double finHigh; // its height
    double finLow;  // height of the belly fin (0: none)
    double lift;    // shifts the body's top/bottom: > 0 makes the back taller than the belly
    // Colours.
    Rgb outline;
    Rgb back;
    Rgb body;
    Rgb belly;
    Rgb fin;
    Rgb finDark;
    Rgb accent;
    Rgb accent2;
    EyeStyle eye;
    double eyeU; // eye position, relative to the nose
    double eyeV;
};

const FishLook Cast[8] = {
    // Chibitoge: a tiny round spiky puffer, sandy yellow with brown spots.
    {8.5,
     -6,
     0,
     8.0,
     3.0,
     5,
     4.5,
     0.0,
     -4,
     4,
     0,
     0,
     0.0,
     Hex("#5a3a10"),
     Hex("#d8a838"),
     Hex("#f4d270"),
     Hex("#fff4d0"),
     Hex("#f0b848"),
     Hex("#c88828"),
     Hex("#a0642a"),
     Hex("#ffffff"),
     EyeStyle::Big,
     -5.5,
     -1.5},
    // Winter Uniform: navy with a white sailor collar and a red bow.
    {11,
     -7,
     1,
     6.8,
     2.6,
     6,
     5.5,
     0.45,
     -4,
     5,
     3.2,
     2.4,
     0.1,
     Hex("#0c1430"),
     Hex("#1a2a60"),
     Hex("#26408a"),
     Hex("#4a64b0"),
     Hex("#1e3070"),
     Hex("#101c48"),
     Hex("#ffffff"),
     Hex("#e02838"),
     EyeStyle::Round,
     -4.5,
     -1.5},
    // Summer Uniform: white with a navy collar and a red bow.
    {11,
     -7,
     1,
     6.8,
     2.6,
     6,
     5.5,
     0.45,
     -4,
     5,
     3.2,
     2.4,
     0.1,
     Hex("#203050"),
     Hex("#d8e0f0"),
     Hex("#ffffff"),
     Hex("#ffffff"),
     Hex("#b8c8e8"),
     Hex("#8898c0"),
     Hex("#26408a"),
     Hex("#e02838"),
     EyeStyle::Round,
     -4.5,
     -1.5},
    // Moonheron: pale and slender with long flowing fins and a golden crescent.
    {11,
     -5,
     2,
     5.2,
     2.0,
     9,
     7.5,
     0.75,
     -7,
     7,
     6.5,
     4.5,
     0.0,
     Hex("#303a60"),
     Hex("#b8c0e8"),
     Hex("#e4e8fa"),
     Hex("#ffffff"),
     Hex("#c8d4ff"),
     Hex("#8c9ad8"),
     Hex("#ffd84a"),
     Hex("#f0a020"),
     EyeStyle::Round,
     -4.0,
     -1.2},
    // Talvane Moriyo: an old green carp with moss, scales and whiskers.
    {12,
     -8,
     0,
     7.4,
     3.2,
     6,
     6.0,
     0.35,
     -5,
     5,
     3.0,
     2.0,
     0.15,
     Hex("#1a3010"),
     Hex("#3e6e2a"),
     Hex("#5e9a40"),
     Hex("#c8d890"),
     Hex("#4a7a30"),
     Hex("#2e5020"),
     Hex("#2e5a22"),
     Hex("#a8c870"),
     EyeStyle::Sleepy,
     -4.5,
     -1.8},
    // Grendor: big, red and armoured, with steel spines.
    {13.5,
     -8,
     1,
     9.5,
     3.8,
     6,
     6.5,
     0.3,
     -6,
     7,
     4.5,
     3.0,
     0.1,
     Hex("#3a0808"),
     Hex("#a01818"),
     Hex("#d83828"),
     Hex("#f0a070"),
     Hex("#c0c8d0"),
     Hex("#707880"),
     Hex("#ff7050"),
     Hex("#701010"),
     EyeStyle::Angry,
     -5.5,
     -2.5},
    // Ombrix-san: a dark purple shadow with ragged fins and bright eyes.
    {12,
     -7,
     2,
     7.2,
     2.8,
     7,
     7.0,
     0.6,
     -6,
     6,
     4.5,
     3.5,
     0.0,
     Hex("#0c0618"),
     Hex("#2a1640"),
     Hex("#3e2260"),
     Hex("#5a3a80"),
     Hex("#2a1640"),
     Hex("#180c28"),
     Hex("#7a4aa8"),
     Hex("#ffe040"),
     EyeStyle::Glow,
     -4.5,
     -1.6},
    // Her Grace Mirel-chan: golden, crowned, with pink fins.
    {11.5,
     -6,
     1,
     7.6,
     2.8,
     8,
     7.5,
     0.55,
     -5,
     5,
     4.0,
     3.0,
     0.05,
     Hex("#5a3000"),
     Hex("#e8a020"),
     Hex("#ffd040"),
     Hex("#fff4b0"),
     Hex("#ff9ac8"),
     Hex("#e060a0"),
     Hex("#ff6a8a"),
     Hex("#4ac8ff"),
     EyeStyle::Sparkle,
     -4.5,
     -1.5},
};

enum class Part { None, Body, Fin, Tail, Extra };

// Half height of the body at u (0 outside the body).
double HalfHeight(const FishLook& f, double u) {
    if (u > f.head || u < f.tail) {
        return 0;
    }
    if (u >= f.widest) {
        double s = (u - f.widest) / (f.head - f.widest);
        return f.height * std::sqrt(std::max(0.0, 1 - s * s * s));
    }
    double s = (f.widest - u) / (f.widest - f.tail);
    return f.waist + (f.height - f.waist) * std::sqrt(std::max(0.0, 1 - s * s));
}

struct Sample {
    Part part = Part::None;
    Rgb colour;
};

// What the fish of the given type shows at body point (u, v).
Sample Classify(int type, double u, double v, double fanScale) {
    const FishLook& f = Cast[type];
    Sample s;
    double h = HalfHeight(f, u);
    double top = -h * (1 + f.lift);
    double bottom = h * (1 - f.lift);
    if (h > 0 && v >= top && v <= bottom) {
        s.part = Part::Body;
        double rel = (v - top) / (bottom - top); // 0 at the back, 1 at the belly
        s.colour = rel < 0.3 ? f.back : (rel > 0.68 ? f.belly : f.body);
        // Per-character markings.
        switch (type) {
        case 0: // brown spots
            if (rel < 0.65 &&
                Hash01(static_cast<int>(std::floor(u / 3)), static_cast<int>(std::floor(v / 3)), 5) > 0.72) {
                s.colour = f.accent;
            }
            break;
        case 1:
        case 2: // sailor collar: a square flap over the shoulders with a stripe, and a bow under the chin
            // The flap slants back from the nape; its rear and lower edges carry a stripe.
            if (u < f.head - 6 && u > f.head - 13 + rel * 4 && rel < 0.5) {
                bool edge = u < f.head - 12 + rel * 4 || rel > 0.38;
                s.colour = edge ? (type == 1 ? f.body : f.back) : f.accent;
            }
            if (u > f.head - 7 && u < f.head - 4 && rel > 0.62 && rel < 0.92) {
                s.colour = f.accent2;
            }
            break;
        case 3: // crescent mark on the flank
        {
            double cu = u - 0.5;
            double cv = v - 0.5;
            double r1 = std::hypot(cu, cv);
            double r2 = std::hypot(cu - 1.6, cv - 0.8);
            if (r1 < 3.2 && r2 > 2.8) {
                s.colour = f.accent;
            }
            break;
        }
        case 4: // moss patches and scale arcs
            if (rel < 0.7 && Fbm(u / 2.5 + 10, v / 2.5 + 10, 44, 2) > 0.62) {
                s.colour = f.accent;
            } else if (rel > 0.2 && rel < 0.75 && u < f.head - 6 &&
                       std::fmod(u + 20 + std::fabs(std::fmod(v + 20, 3.0) - 1.5), 3.0) < 0.8) {
                s.colour = Mix(s.colour, f.back, 0.6);
            }
            break;
        case 5: // armour plates: dark bands with bright leading edges
            if (u < f.head - 6) {
                double m = std::fmod(u + 40, 4.0);
                if (m < 0.9) {
                    s.colour = f.accent2;
                } else if (m < 1.8 && rel < 0.7) {
                    s.colour = f.accent;
                }
            }
            if (u > f.head - 3 && rel > 0.55 && rel < 0.7) {
                s.colour = White; // teeth
            }
            break;
        case 6: // drifting wisps of lighter purple
            if (Fbm(u / 3.0, v / 1.5, 66, 2) > 0.63) {
                s.colour = f.accent;
            }
            break;
        case 7: // a shine along the back and scales of light
            if (rel > 0.12 && rel < 0.28 && u > f.tail + 2 && u < f.head - 3) {
                s.colour = Hex("#fff8d0");
            } else if (rel > 0.35 && rel < 0.65 &&
                       std::fmod(u + 40 + (std::fmod(v + 20, 2.0) < 1 ? 1.0 : 0.0), 2.0) < 0.6) {
                s.colour = Hex("#f8b830");
            }
            break;
        default:
            break;
        }
        return s;
    }
    // Tail fin behind the body.
    if (u < f.tail && u >= f.tail - f.tailLen) {
        double t = (f.tail - u) / f.tailLen;
        double half = f.waist * 0.8 + t * (f.tailFan * fanScale - f.waist * 0.8);
        double forkCut = 1 - f.fork * (1 - std::fabs(v) / std::max(half, 0.1));
        if (std::fabs(v) <= half && t <= forkCut) {
            s.part = Part::Tail;
            bool ray = std::fmod(std::fabs(v) + 10, 2.0) < 1.0;
            s.colour = ray ? f.fin : f.finDark;
            if (type == 6 && Hash01(static_cast<int>(u * 2), static_cast<int>(v * 2), 67) > 0.8) {
                s.part = Part::None; // ragged
            }
            return s;
        }
    }
    // Dorsal fin along the back.
    if (h > 0 && u >= f.finFrom && u <= f.finTo && v < top) {
        double t = (u - f.finFrom) / (f.finTo - f.finFrom);
        double high = f.finHigh * std::sin(std::clamp(t, 0.0, 1.0) * 3.14159 * 0.85 + 0.3);
        if (type == 3 || type == 7) {
            high = f.finHigh * (0.4 + 0.6 * (1 - t)); // swept back and flowing
        }
        if (type == 0 || type == 5) {
            high *= (std::fmod(u + 20, 2.5) < 1.2) ? 1.0 : 0.45; // spines
        }
        if (v >= top - high) {
            s.part = Part::Fin;
            s.colour = (type == 5) ? (std::fmod(u + 20, 2.5) < 1.2 ? f.fin : f.finDark) : f.fin;
            if (v > top - 1.2) {
                s.colour = f.finDark;
            }
            return s;
        }
    }
    // Belly fin.
    if (h > 0 && f.finLow > 0 && u >= f.tail + 1 && u <= f.tail + 5 && v > bottom) {
        double t = (u - f.tail - 1) / 4.0;
        if (v <= bottom + f.finLow * (1 - std::fabs(t - 0.3))) {
            s.part = Part::Fin;
            s.colour = f.finDark;
            return s;
        }
    }
    // Spikes of the puffer all round its body.
    if (type == 0) {
        double a = std::atan2(v, u);
        double r = std::hypot(u, v);
        double spike = std::fmod(a * 8 / 3.14159 + 20.5, 2.0);
        if (u > f.tail - 1 && r < 11.5 && r > 7.0 && std::fabs(spike - 1.0) < 0.45 * (11.5 - r) / 4.5) {
            s.part = Part::Fin;
            s.colour = f.finDark;
            return s;
        }
    }
    // Mirel-chan's crown, on top of the head.
    if (type == 7) {
        double cu = u - (f.head - 6);
        if (cu > -3.5 && cu < 3.5) {
            double hb = HalfHeight(f, f.head - 6) * (1 + f.lift);
            double base = -hb + 0.5;
            double rise = base - v;
            double points = 4.5 - 2.5 * std::fabs(std::sin(cu * 3.14159 / 2.3));
            if (rise >= 0 && rise < points) {
                s.part = Part::Extra;
                s.colour = rise < 1.5 ? Hex("#ffb000") : Hex("#ffe060");
                if (rise < 1.5 && std::fabs(cu) < 0.8) {
                    s.colour = Hex("#e02040");
                }
                return s;
            }
        }
    }
    // Grendor's and the carp's whiskers / jaw spike at the nose.
    if (type == 4 && u > f.head - 2 && u < f.head + 3 && v > 0.8 && v < 1.8 + (u - f.head + 2) * 0.8 &&
        v > (u - f.head + 2) * 0.8) {
        s.part = Part::Extra;
        s.colour = f.finDark;
        return s;
    }
    return s;
}

struct Placement {
    double cx, cy; // frame point of body origin
    double scale;  // pixels per body unit
    bool headUp;   // hanging on the hook
    double bend;   // sideways displacement of the tail's end, pixels
    double fan;    // spread of the tail fin (1 = open)
};

// How far behind the bending point u lies, 0 there and 1 at the end of the tail.
double Behind(const FishLook& f, const Placement& p, double u) {
    double from = p.headUp ? f.head : f.widest;
    double to = f.tail - f.tailLen;
    return std::max(0.0, (from - u) / (from - to));
}

// Body coordinates of pixel centre (px, py).
void ToBody(const FishLook& f, const Placement& p, double px, double py, double& u, double& v) {
    double dx = (px - p.cx) / p.scale;
    double dy = (py - p.cy) / p.scale;
    if (p.headUp) {
        u = -dy;
        v = dx;
    } else {
        u = dx;
        v = dy;
    }
    // Bend: the part behind the bending point swings sideways, more towards the tail.
    double behind = Behind(f, p, u);
    v -= p.bend * behind * behind;
}

void FromBody(const FishLook& f, const Placement& p, double u, double v, double& px, double& py) {
    double behind = Behind(f, p, u);
    v += p.bend * behind * behind;
    if (p.headUp) {
        px = p.cx + v * p.scale;
        py = p.cy - u * p.scale;
    } else {
        px = p.cx + u * p.scale;
        py = p.cy + v * p.scale;
    }
}

void DrawEye(Canvas& c, const FishLook& f, int x, int y, Pose pose) {
    const Rgb white = White;
    const Rgb pupil = Hex("#101018");
    bool hooked = pose == Pose::HookA || pose == Pose::HookB;
    if (hooked) {
        // Squeezed shut: a little ">" (the fish faces right before it is turned head up, so it looks like "v").
        Rgb lid = f.eye == EyeStyle::Glow ? Hex("#ffe040") : pupil;
        c.Set(x - 1, y - 1, lid);
        c.Set(x, y, lid);
        c.Set(x + 1, y - 1, lid);
        c.Set(x - 1, y + 1, Hex("#6ac8ff")); // a tear
        return;
    }
    switch (f.eye) {
    case EyeStyle::Big:
        c.FillRect(x - 1, y - 1, x + 2, y + 2, white);
        c.FillRect(x, y - 1, x + 2, y + 2, pupil);
        c.Set(x, y - 1, white);
        c.Set(x - 2, y, f.outline);
        break;
    case EyeStyle::Round:
        c.FillRect(x - 1, y - 1, x + 2, y + 2, white);
        c.FillRect(x, y, x + 2, y + 2, pupil);
        c.Set(x + 1, y, white);
        break;
    case EyeStyle::Sleepy:
        c.FillRect(x - 1, y, x + 2, y + 2, white);
        c.FillRect(x, y + 1, x + 2, y + 2, pupil);
        c.FillRect(x - 2, y - 1, x + 3, y, Hex("#e8f0d0")); // bushy white eyebrow
        break;
    case EyeStyle::Angry:
        c.FillRect(x - 1, y - 1, x + 2, y + 2, Hex("#ffe040"));
        c.FillRect(x, y, x + 1, y + 2, pupil);
        c.Set(x - 2, y - 2, pupil);
        c.Set(x - 1, y - 2, pupil);
        c.Set(x, y - 2, pupil);
        c.Set(x + 1, y - 1, pupil);
        c.Set(x + 2, y - 1, pupil);
        break;
    case EyeStyle::Glow:
        c.FillRect(x - 1, y - 1, x + 2, y + 2, Hex("#ffe040"));
        c.Set(x, y, white);
        c.Set(x + 2, y, Hex("#c09020"));
        c.Set(x - 2, y, Hex("#c09020"));
        break;
    case EyeStyle::Sparkle:
        c.FillRect(x - 1, y - 1, x + 2, y + 2, pupil);
        c.Set(x - 1, y - 1, white);
        c.Set(x + 1, y + 1, Hex("#4ac8ff"));
        c.Set(x - 2, y - 1, pupil); // lashes
        c.Set(x - 2, y - 2, pupil);
        c.Set(x - 1, y + 2, Hex("#ff8ab0")); // blush
        c.Set(x, y + 2, Hex("#ff8ab0"));
        break;
    }
}

Canvas PaintOne(int type, Pose pose) {
    const FishLook& f = Cast[type];
    Canvas cell(32, 32);
    Placement p{16, 16, 1.0, false, 0, 1.0};
    double fullTail = f.tail - f.tailLen;
    double mid = (f.head + fullTail) / 2;
    // The portrait is drawn a little larger, so the face fills more of the frame.
    double big = std::min(1.15, 29.0 / (f.head - fullTail));
    switch (pose) {
    case Pose::Portrait:
        p = {16 - mid * big, 16, big, false, 0, 1.0};
        break;
    case Pose::SwimA:
        p = {16 - mid, 16, 1.0, false, 3.5, 1.0};
        break;
    case Pose::SwimB:
        p = {16 - mid, 16, 1.0, false, -3.0, 0.6};
        break;
    case Pose::HookA:
        p = {16, 2 + f.head, 1.0, true, 5.0, 0.8};
        break;
    case Pose::HookB:
        p = {16, 2 + f.head, 1.0, true, -5.0, 1.0};
        break;
    }
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            double u = 0;
            double v = 0;
            ToBody(f, p, x + 0.5, y + 0.5, u, v);
            Sample s = Classify(type, u, v, p.fan);
            if (s.part != Part::None) {
                cell.Set(x, y, s.colour);
            }
        }
    }
    cell.Outline(Key, f.outline);
    double ex = 0;
    double ey = 0;
    FromBody(f, p, f.head + f.eyeU, f.eyeV, ex, ey);
    DrawEye(cell, f, static_cast<int>(std::floor(ex)), static_cast<int>(std::floor(ey)), pose);
    // Mouth at the nose.
    double mx = 0;
    double my = 0;
    FromBody(f, p, f.head - 0.6, 1.2, mx, my);
    cell.Set(static_cast<int>(std::floor(mx)), static_cast<int>(std::floor(my)), f.outline);
    if (type == 4) {
        // The old carp's whiskers droop from the corner of the mouth.
        for (int k = 1; k <= 3; ++k) {
            double wx = 0;
            double wy = 0;
            FromBody(f, p, f.head - 1.0 - k * 0.4, 1.8 + k, wx, wy);
            cell.Set(static_cast<int>(std::floor(wx)), static_cast<int>(std::floor(wy)), Hex("#e8f0d0"));
        }
    }
    if (pose == Pose::Portrait) {
        // A smile in the portrait.
        cell.Set(static_cast<int>(std::floor(mx)) - 1, static_cast<int>(std::floor(my)) + 1, f.outline);
        cell.Set(static_cast<int>(std::floor(mx)) - 2, static_cast<int>(std::floor(my)) + 1, f.outline);
    }
    if (type == 7) {
        // Sparkles around the princess.
        const int spots[5][2] = {{3, 4}, {27, 6}, {5, 26}, {28, 24}, {16, 2}};
        for (int i = 0; i < 5; ++i) {
            if ((i + static_cast<int>(pose)) % 2 == 0) {
                continue;
            }
            int sx = spots[i][0];
            int sy = spots[i][1];
            if (cell.Get(sx, sy) != Key) {
                continue;
            }
            cell.Set(sx, sy, White);
            cell.Set(sx - 1, sy, Hex("#fff080"));
            cell.Set(sx + 1, sy, Hex("#fff080"));
            cell.Set(sx, sy - 1, Hex("#fff080"));
            cell.Set(sx, sy + 1, Hex("#fff080"));
        }
    }
    return cell;
}

} // namespace

Canvas PaintFish() {
    Canvas c(256, 256);
    const Pose poses[5] = {Pose::Portrait, Pose::SwimA, Pose::SwimB, Pose::HookA, Pose::HookB};
    for (int type = 0; type < 8; ++type) {
        for (int k = 0; k < 5; ++k) {
            c.Blit(PaintOne(type, poses[k]), k * 32, type * 32, false);
        }
    }
    return c;
}

} // namespace assetgen
