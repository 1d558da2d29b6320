#pragma once
// A plain record of the program state, apart so that the cell edit's texts
// (workspace/CellEditText.h) need neither widgets nor the rest of the state.
#include "text/Text.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace morvane {

// A cell's value as the console shows it. `shown` is the console's text as
// it hands it back ("\r\n" line ends); `added` lists the bytes of `shown`
// that are not the value's (offset, length): the "\r" in front of a lone
// "\n", and the breaks that cut a very long line for display.
struct ConsoleValue {
    Text shown;
    std::vector<std::pair<std::size_t, std::size_t>> added;
    bool lineFeeds = false; // the value's lines end in a lone "\n"
    bool cut = false;       // only the start of the value is shown
    bool faithful = true;   // the console hands back exactly these bytes
};

} // namespace morvane
