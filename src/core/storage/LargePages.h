#pragma once

#include <cstddef>

namespace brimlet::LargePages {

// Asks for large pages under a buffer of many megabytes about to be filled
// (the records of a very long list, the text of a large file), so that it is
// mapped a few faults at a time rather than thousands. Only advice: where
// large pages are off or none is free, small ones serve. Smaller buffers are
// left alone.
void advise(void* data, size_t bytes);

}  // namespace brimlet::LargePages
