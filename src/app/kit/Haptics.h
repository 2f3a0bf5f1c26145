#pragma once

namespace brimlet {

// Feedback of the pointing device, gated by the preference `haptics`.
namespace Haptics {

void tap();          // the alignment pattern
void levelChange();  // the level-change pattern

}  // namespace Haptics

}  // namespace brimlet
