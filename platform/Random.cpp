/*
 * Each call returns the same generator, so callers share one sequence.
 */
#include "Random.h"

namespace quorlane {

TRandomSource& GlobalRandom() noexcept
{
    static TRandomSource Source;
    return Source;
}

} // namespace quorlane
