// In-place shuffle on the engine's random range. The lower bound 1 is deliberate: the element at
// index 0 never moves, so the first colour of a list is always handed out last in its cycle.
#pragma once

#include "platform/engine/application.h"

#include <utility>
#include <vector>

namespace folio {

class Shuffler {
public:
    template <class T> static void Shuffle(std::vector<T>& array, Application& random) {
        for (int i = static_cast<int>(array.size()) - 1; i >= 1; --i) {
            int j = random.RandomRange(1, i + 1);
            std::swap(array[static_cast<size_t>(i)], array[static_cast<size_t>(j)]);
        }
    }
};

} // namespace folio
