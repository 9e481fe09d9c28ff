// Which inputs a virtual button accepts. Stored as an int in scene data.
#pragma once

namespace folio {

enum class StateClickButton {
    VIRTUAL_CLICK = 0,
    MANUAL_CLICK = 1,
    VIRTUAL_AND_MANUAL_CLICK = 2,
};

} // namespace folio
