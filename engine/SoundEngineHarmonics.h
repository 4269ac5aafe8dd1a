#pragma once

#include <array>
#include <cstddef>

// The harmonic tables of the built-in sound's oscillators, worked out at compile time.
// Only the engine's oscillator passes include this.
namespace ruzel::sound
{
// Sums of harmonics without a sine per harmonic. Dividing the recurrence
// sin((j+1)x) = 2 cos x sin(jx) - sin((j-1)x) by sin x gives the Chebyshev polynomials
// of the second kind, sin(jx) = sin x U(j-1)(cos x), so any weighted sum of sin(jx)
// is sin x times one polynomial in cos x. Its coefficients are worked out here, at
// compile time, from the same recurrence; the oscillators evaluate it by Horner's rule.
template <size_t N>
using Polynomial = std::array<double, N>;  // coefficients of cos^0 .. cos^(N-1)

// weights[j - 1] is the weight of sin(jx).
template <size_t N>
constexpr Polynomial<N> harmonicPolynomial (const std::array<double, N>& weights, double scale)
{
    Polynomial<N> sum {};
    Polynomial<N> previous {};  // U(j-2)
    Polynomial<N> current {};   // U(j-1)
    current[0] = 1.0;

    for (size_t j = 1; j <= N; ++j)
    {
        for (size_t i = 0; i < N; ++i)
            sum[i] += scale * weights[j - 1] * current[i];

        Polynomial<N> next {};
        for (size_t i = 0; i < N; ++i)
            next[i] = (i > 0 ? 2.0 * current[i - 1] : 0.0) - previous[i];

        previous = current;
        current = next;
    }
    return sum;
}

// The band-limited saw S(x) = sum over j = 1..m of sin(jx) / j, scaled.
constexpr Polynomial<9> sawPolynomial (int m, double scale)
{
    std::array<double, 9> weights {};
    for (int j = 1; j <= m; ++j)
        weights[(size_t) j - 1] = 1.0 / j;
    return harmonicPolynomial (weights, scale);
}

template <size_t M>
constexpr std::array<Polynomial<9>, M> sawPolynomials (double scale)
{
    std::array<Polynomial<9>, M> table {};
    for (size_t m = 0; m < M; ++m)
        table[m] = sawPolynomial ((int) m, scale);
    return table;
}

// Indexed by the partial count m, 3..9.
constexpr auto softSawPolynomials = sawPolynomials<10> (0.62 * 0.75);
constexpr auto stringsPolynomials = sawPolynomials<10> (0.42 * 0.62);

// Triangle: 0.85 (sin p - sin 3p / 9 + sin 5p / 25 - sin 7p / 49), the upper two
// partials only where the band allows them.
constexpr Polynomial<7> trianglePolynomials[3] = {
    harmonicPolynomial<7> ({ 1.0, 0.0, -1.0 / 9.0, 0.0, 0.0, 0.0, 0.0 }, 0.85),
    harmonicPolynomial<7> ({ 1.0, 0.0, -1.0 / 9.0, 0.0, 1.0 / 25.0, 0.0, 0.0 }, 0.85),
    harmonicPolynomial<7> ({ 1.0, 0.0, -1.0 / 9.0, 0.0, 1.0 / 25.0, 0.0, -1.0 / 49.0 }, 0.85),
};

// The Warm Pad and the Organ are sums of harmonics of half the phase, p/2:
// sin p, sin 2p, sin 3p, sin 4p are its 2nd, 4th, 6th and 8th harmonics.
constexpr auto padPolynomial = harmonicPolynomial<6> ({ 0.28, 0.44, 0.0, 0.22, 0.0, 0.08 }, 1.0 / 1.55);
constexpr auto padModulatedPolynomial = harmonicPolynomial<6> ({ 0.0, 0.0, 0.0, 1.0, 0.0, 0.0 }, 0.14 / 1.55);
constexpr auto organPolynomial = harmonicPolynomial<8> ({ 0.3, 0.55, 0.0, 0.28, 0.0, 0.18, 0.0, 0.14 }, 0.55);
} // namespace ruzel::sound
