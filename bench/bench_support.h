// What the benchmarks of whole commands share: a prompter that answers yes and shows
// nothing, and the peak resident memory of the process.
#pragma once

#include <sys/resource.h>

#include <string>

#include "core/common/prompter.h"

namespace durafin::bench {

class Quiet : public Prompter {
public:
    void inform(const std::string&) override {}
    bool ask(const std::string&) override { return true; }
};

inline double peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

}  // namespace durafin::bench
