/*
 * Maps an ambient sound to its display title and to its symbol name. The returned views point at
 * string literals, so they stay valid for the whole run.
 */
#include "core/focus/FocusSound.h"

namespace brimlet::FocusSoundInfo {

std::string_view title(FocusSound sound) {
    switch (sound) {
        case FocusSound::off:
            return "Off";
        case FocusSound::white:
            return "White Noise";
        case FocusSound::pink:
            return "Pink Noise";
        case FocusSound::brown:
            return "Brown Noise";
        case FocusSound::rain:
            return "Rain";
        case FocusSound::ocean:
            return "Ocean Waves";
    }
    // Reached only by a value outside the enumeration, which is then shown as off. The switch has
    // no default case, so compilers can warn about a new sound without a title.
    return "Off";
}

std::string_view symbol(FocusSound sound) {
    switch (sound) {
        case FocusSound::off:
            return "speaker.slash";
        case FocusSound::white:
            return "waveform";
        case FocusSound::pink:
            return "waveform.path";
        case FocusSound::brown:
            return "water.waves";
        case FocusSound::rain:
            return "cloud.rain";
        case FocusSound::ocean:
            return "wind";
    }
    return "speaker.slash";
}

}  // namespace brimlet::FocusSoundInfo
