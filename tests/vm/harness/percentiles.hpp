#pragma once
// Nearest-rank order statistics of a set of samples: each figure is one of
// the samples, so a figure never sits between two latencies that happened.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace latency {

struct summary {
    std::size_t samples = 0;
    double median = 0;
    double p99 = 0;
    double max = 0;
};

// The smallest sample that at least fraction of all samples are at or below.
inline double nearest_rank(const std::vector<double>& sorted, double fraction)
{
    const auto rank =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[rank == 0 ? 0 : rank - 1];
}

inline summary summarize(std::vector<double> samples)
{
    summary out;
    if (samples.empty())
        return out;
    std::sort(samples.begin(), samples.end());
    out.samples = samples.size();
    out.median = nearest_rank(samples, 0.5);
    out.p99 = nearest_rank(samples, 0.99);
    out.max = samples.back();
    return out;
}

} // namespace latency
