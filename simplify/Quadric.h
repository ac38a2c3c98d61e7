#pragma once
// `Quadric`: the squared distance from a plane a*x + b*y + c*z + d = 0, as ten doubles
// q0..q9 = a^2, 2ab, 2ac, 2ad, b^2, 2bc, 2bd, c^2, 2cd, d^2. Private to the cost methods.

namespace zel {

struct Quadric {
    double q[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

    static Quadric Plane(double a, double b, double c, double d) {
        Quadric k;
        k.q[0] = a * a;
        k.q[1] = 2 * a * b;
        k.q[2] = 2 * a * c;
        k.q[3] = 2 * a * d;
        k.q[4] = b * b;
        k.q[5] = 2 * b * c;
        k.q[6] = 2 * b * d;
        k.q[7] = c * c;
        k.q[8] = 2 * c * d;
        k.q[9] = d * d;
        return k;
    }

    Quadric& operator+=(const Quadric& o) {
        for (int i = 0; i < 10; i++)
            q[i] += o.q[i];
        return *this;
    }
    Quadric operator+(const Quadric& o) const {
        Quadric r = *this;
        return r += o;
    }
    // Adds w times each component of o.
    void AddWeighted(const Quadric& o, double w) {
        for (int i = 0; i < 10; i++)
            q[i] += w * o.q[i];
    }

    // The value at (x, y, z), in the evaluation order the penalties are defined with.
    double Eval(double x, double y, double z) const {
        return (z * q[7] + x * q[2] + q[8]) * z + (x * q[0] + y * q[1] + q[3]) * x +
               (z * q[5] + y * q[4] + q[6]) * y + q[9];
    }
};

} // namespace zel
