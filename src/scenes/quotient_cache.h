// Scenes whose waves read a point's coordinate only through a whole quotient (a height
// divided by a step, truncated) meet few quotients in a mesh of hundreds of points:
// each quotient's value is made once a frame, the first time a point needs it, by the
// expression the point itself would have used, so the values are the same bits.
#pragma once

#include <algorithm>
#include <iterator>

namespace mirelo {

template <typename Value>
struct QuotientCache {
    static constexpr int reach = 40;            // quotients -40 .. 40; any other is made every time
    Value value[2 * reach + 1];
    bool known[2 * reach + 1];

    void forget() { std::fill(std::begin(known), std::end(known), false); }   // when the wave moves on

    template <typename Make>
    Value get(int quotient, Make make)
    {
        if (quotient < -reach || quotient > reach)
            return make(quotient);
        const int i = quotient + reach;
        if (!known[i]) {
            value[i] = make(quotient);
            known[i] = true;
        }
        return value[i];
    }
};

} // namespace mirelo
