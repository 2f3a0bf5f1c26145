/*
 * Turns one hook input into an event, posts it, and for a permission request holds the agent until
 * an answer arrives or the wait ends. The wait runs through the store: the pending file is
 * written, the event is posted, and the loop then polls for a decision under the event's id.
 * Invalid JSON, an application that is not running or input that gives no event ends the call with
 * nothing to print.
 */
#include "core/agents/AgentHookBridge.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "core/agents/AgentHookInstaller.h"
#include "core/agents/AgentHookOutput.h"
#include "core/storage/BrimletCommand.h"

namespace brimlet {

double AgentHookBridge::longestWait() {
    // Start-up, the last poll and the closing post fit easily in this margin.
    constexpr double margin = 10.0;
    return AgentHookInstaller::permissionTimeout - margin;
}

void AgentHookBridge::sleepFor(double seconds) {
    if (!(seconds > 0)) return;
    struct timespec request {};
    request.tv_sec = static_cast<time_t>(seconds);
    request.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
    // nanosleep writes the time left back into request, so an interrupted sleep resumes instead of
    // starting over.
    while (::nanosleep(&request, &request) != 0 && errno == EINTR) {
    }
}

bool AgentHookBridge::applicationRuns(const AgentAppStatus& status) const {
    return isAlive && isAlive(status.pid, status.processStartTime);
}

std::optional<std::string> AgentHookBridge::handle(std::string_view input) const {
    auto json = JSONValue::parse(input);
    if (!json) return std::nullopt;
    auto status = store.loadAppStatus();
    if (!status || !applicationRuns(*status)) return std::nullopt;

    std::string hookEventName;
    if (const JSONValue* name = (*json)["hook_event_name"]) hookEventName = name->stringValue().value_or("");
    AgentEventKind kind = AgentEventKindInfo::fromHookEventName(hookEventName);
    std::optional<AgentTerminal> terminal;
    if (AgentEventKindInfo::capturesTerminal(kind))
        terminal = AgentTerminal::capture(environment, captureTTY ? captureTTY() : std::nullopt);

    auto parsed = AgentEvent::parse(*json, agent, makeUUIDString(), now(), terminal, pid);
    if (!parsed) return std::nullopt;
    AgentEvent event = std::move(*parsed);
    auto send = [&](const AgentEvent& e) {
        if (post) post(e);
    };

    // A wait of NaN or below zero means none; a huge one is cut to what the agent allows.
    double wait = std::min(status->waitSeconds, longestWait());
    // std::min keeps its first argument when that is NaN, so NaN reaches this test and counts as
    // no wait; with the arguments swapped it would become 650 seconds.
    if (kind != AgentEventKind::permissionRequest || !status->approvalsEnabled || !(wait > 0)) {
        send(event);
        return std::nullopt;
    }

    event.waitsForDecision = true;
    // The file is written before the event is posted, so a receiver that reacts at once can find
    // it. If writing fails, the event goes out as one that expects no answer.
    if (!store.writePending(event)) {
        event.waitsForDecision = false;
        send(event);
        return std::nullopt;
    }
    send(event);

    std::optional<AgentDecisionRecord> decision;
    Date start = now();
    Date deadline = start.adding(wait);
    Date lastCheck = now();
    while (now() < deadline) {
        decision = store.takeDecision(event.id);
        if (decision) break;
        // Ends the wait early when the application quits or approvals are switched off, instead of
        // holding the agent until the deadline.
        if (now().secondsSince(lastCheck) >= statusInterval) {
            lastCheck = now();
            auto current = store.loadAppStatus();
            if (!current || !applicationRuns(*current) || !current->approvalsEnabled) break;
        }
        if (sleep) sleep(pollInterval);
    }
    // An answer may land after the last poll, during the final sleep or just before the status
    // check ended the loop.
    if (!decision) decision = store.takeDecision(event.id);

    if (!decision) {
        send(AgentEvent::resolved(event, AgentDecision::terminal, now()));
        store.removePending(event.id);
        return std::nullopt;
    }
    const JSONValue* suggestions = (*json)["permission_suggestions"];
    auto text = AgentHookOutput::permission(decision->decision, agent, decision->message, suggestions);
    store.removePending(event.id);
    return text;
}

}  // namespace brimlet
