/*
 * Stands in for the media players of a desktop. A fetch is logged, queued with its reply and,
 * unless `deferReplies` is set, answered from `players` before fetch() returns. Commands, seeks,
 * raises and launches are only logged and change no snapshot, so a test edits `players` itself and
 * then calls `changeHandler` to announce the change.
 */
#pragma once

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/MediaPlayers.h"

namespace brimlet::test {

// Players the test describes in `players`; reads are answered at once (or
// kept for answer() with deferReplies), commands recorded.
class FakeMediaPlayers final : public MediaPlayers {
public:
    void fetch(std::optional<std::vector<std::string>> busNames, Reply reply) override {
        fetches.push_back(busNames);
        // The log entry above needs its copy of `busNames` first, because this line moves the list
        // away.
        pending.push_back({std::move(busNames), std::move(reply)});
        if (!deferReplies) answerAll();
    }
    void command(const std::string& busName, Command command) override { commands.emplace_back(busName, command); }
    void setPosition(const std::string& busName, const std::string& trackID, double seconds) override {
        positions.emplace_back(busName, trackID, seconds);
    }
    void raise(const std::string& busName, const std::string& desktopEntry) override {
        raised.emplace_back(busName, desktopEntry);
    }
    bool isInstalled(const std::string& desktopEntry) override { return installed.count(desktopEntry) > 0; }
    void launch(const std::string& desktopEntry) override { launched.push_back(desktopEntry); }
    void setChangeHandler(std::function<void()> handler) override { changeHandler = std::move(handler); }
    bool reportsChanges() const override { return reportsEveryChange; }

    bool reportsEveryChange = false;

    // Answers the reads kept so far, from `players` as they are now.
    void answerAll() {
        // The queue is emptied before any reply runs, so a reply that calls fetch() again adds to
        // a fresh `pending` and not to the vector being looped over.
        auto reads = std::move(pending);
        pending.clear();
        for (auto& [names, reply] : reads) {
            std::vector<MediaPlayerSnapshot> answer;
            // No name list means every player, while an empty list matches none. Names without a
            // player are left out, and the answer follows the order of `players`, not that of the
            // request.
            for (const auto& player : players)
                if (!names || std::find(names->begin(), names->end(), player.busName) != names->end())
                    answer.push_back(player);
            reply(answer);
        }
    }

    std::vector<MediaPlayerSnapshot> players;
    bool deferReplies = false;
    std::vector<std::pair<std::optional<std::vector<std::string>>, Reply>> pending;
    std::vector<std::optional<std::vector<std::string>>> fetches;
    std::vector<std::pair<std::string, Command>> commands;
    std::vector<std::tuple<std::string, std::string, double>> positions;
    std::vector<std::pair<std::string, std::string>> raised;
    std::set<std::string> installed;
    std::vector<std::string> launched;
    std::function<void()> changeHandler;
};

}  // namespace brimlet::test
