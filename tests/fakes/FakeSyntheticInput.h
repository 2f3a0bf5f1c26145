/*
 * Counts trust requests and pastes. requestTrust() grants nothing; the test sets `trusted` itself,
 * and pastes count either way.
 */
#pragma once

#include "platform/SyntheticInput.h"

namespace brimlet::test {

class FakeSyntheticInput final : public SyntheticInput {
public:
    bool isTrusted() override { return trusted; }
    void requestTrust() override { ++trustRequests; }
    void postPaste() override { ++pastes; }

    bool trusted = false;
    int trustRequests = 0;
    int pastes = 0;
};

}  // namespace brimlet::test
