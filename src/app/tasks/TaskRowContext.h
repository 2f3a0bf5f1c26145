#pragma once

namespace brimlet {

// Where a task row, card or chip row stands: the chips it shows depend on it.
enum class TaskRowContext { today, inbox, day };

}  // namespace brimlet
