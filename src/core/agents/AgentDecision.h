#pragma once

#include "core/storage/StringEnum.h"

namespace brimlet {

// The user's answer to a permission request. `terminal` gives no answer from
// the panel, so the agent asks in its own terminal.
BRIMLET_STRING_ENUM(AgentDecision, allow, allowAlways, deny, terminal);

}  // namespace brimlet
