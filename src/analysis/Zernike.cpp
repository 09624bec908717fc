// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/Zernike.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace cuchilla::analysis {

namespace {

double factorial(int k) {
  double f = 1;
  for (int i = 2; i <= k; ++i) f *= i;
  return f;
}

}  // namespace

ZernikeIndex nollIndex(int j) {
  if (j < 1) throw std::invalid_argument("Noll's index starts at 1");
  int n = 0;
  while ((n + 1) * (n + 2) / 2 < j) ++n;
  // Within order n, |m| rises in steps of 2 from n mod 2, each m > 0 twice: the cosine term
  // at the even j, the sine at the odd.
  const int k = j - (n * (n + 1) / 2 + 1);  // 0 ... n
  int m = n % 2 == 0 ? 2 * ((k + 1) / 2) : 1 + 2 * (k / 2);
  if (m != 0 && j % 2 == 1) m = -m;
  return {n, m};
}

std::string zernikeName(int j) {
  const ZernikeIndex z = nollIndex(j);
  const int m = std::abs(z.m);
  static const char* const kLevel[] = {"", "secondary ", "tertiary ", "quaternary "};
  const auto level = [](int l) { return std::string(l < 4 ? kLevel[l] : ""); };
  if (m == 0) {
    if (z.n == 0) return "piston";
    if (z.n == 2) return "focus";
    return level((z.n - 4) / 2) + "spherical";
  }
  if (m == 1) {
    const std::string axis = z.m > 0 ? " x" : " y";
    if (z.n == 1) return "tilt" + axis;
    return level((z.n - 3) / 2) + "coma" + axis;
  }
  static const char* const kName[] = {"",         "",           "astigmatism",
                                      "trefoil",  "quadrafoil", "pentafoil",
                                      "hexafoil", "heptafoil",  "octafoil"};
  // The cosine term is highest at 0 degrees, the sine term at 90/m.
  char axis[16];
  std::snprintf(axis, sizeof axis, " %g°", z.m > 0 ? 0.0 : std::round(900.0 / m) / 10);
  return level((z.n - m) / 2) + (m < 9 ? kName[m] : "m" + std::to_string(m)) + axis;
}

namespace {

// One term's radial polynomial sum_k c_k r2^q_k (q_k = (n - |m|)/2 - k) and its norm.
struct Term {
  int n = 0, m = 0;
  double norm = 0;
  double coefficient[kMaxNoll] = {};  // by q, from 0
  int top = 0;                        // the highest q
};

const Term& term(int j) {
  static const std::vector<Term> table = [] {
    std::vector<Term> out(kMaxNoll + 1);
    for (int i = 1; i <= kMaxNoll; ++i) {
      Term& t = out[i];
      const ZernikeIndex z = nollIndex(i);
      t.n = z.n;
      t.m = z.m;
      const int m = std::abs(z.m);
      t.top = (z.n - m) / 2;
      for (int k = 0; k <= t.top; ++k) {
        t.coefficient[t.top - k] =
            (k % 2 ? -1 : 1) * factorial(z.n - k) /
            (factorial(k) * factorial((z.n + m) / 2 - k) * factorial((z.n - m) / 2 - k));
      }
      t.norm = std::sqrt(z.n + 1.0) * (m == 0 ? 1 : std::sqrt(2.0));
    }
    return out;
  }();
  if (j < 1 || j > kMaxNoll) throw std::invalid_argument("Zernike terms up to Z37");
  return table[j];
}

}  // namespace

ZernikeValue zernike(int j, double x, double y) {
  const Term& t = term(j);
  const int m = std::abs(t.m);
  // rho^(n-2k) cos(m phi) = (x^2 + y^2)^q Re (x + iy)^m: no singularity at the centre.
  const std::complex<double> w(x, y);
  std::complex<double> power = 1, derivative = 0;  // w^m and m w^(m-1)
  for (int i = 0; i < m; ++i) {
    derivative = derivative * w + power;
    power *= w;
  }
  const double r2 = x * x + y * y;
  double radial = 0, radialD = 0;  // the polynomial in r2 and its derivative (Horner)
  for (int q = t.top; q >= 0; --q) {
    radialD = radialD * r2 + radial;
    radial = radial * r2 + t.coefficient[q];
  }
  // The angular part A = Re or Im of w^m: dA/dx from m w^(m-1), dA/dy from i m w^(m-1).
  const bool sine = t.m < 0;
  const std::complex<double> iy = std::complex<double>(0, 1) * derivative;
  const double a = sine ? power.imag() : power.real();
  const double ax = sine ? derivative.imag() : derivative.real();
  const double ay = sine ? iy.imag() : iy.real();
  ZernikeValue out;
  out.value = t.norm * radial * a;
  out.dx = t.norm * (radialD * 2 * x * a + radial * ax);
  out.dy = t.norm * (radialD * 2 * y * a + radial * ay);
  return out;
}

}  // namespace cuchilla::analysis
