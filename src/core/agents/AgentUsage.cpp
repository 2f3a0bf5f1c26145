/*
 * Sums the four counted kinds of tokens in pairs, each addition saturating instead of overflowing.
 */
#include "core/agents/AgentUsage.h"

#include "core/agents/AgentNumbers.h"

namespace brimlet {

int64_t AgentUsage::totalTokens() const {
    using AgentNumbers::saturatingAdd;
    return saturatingAdd(saturatingAdd(inputTokens, outputTokens), saturatingAdd(cacheReadTokens, cacheWriteTokens));
}

}  // namespace brimlet
