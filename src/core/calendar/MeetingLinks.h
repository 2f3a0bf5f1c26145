#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlet {

// Finds an event's video-meeting join link by the host of the links in its
// URL, location and notes, in that order.
namespace MeetingLinks {

// The meeting services' hosts: a domain covers its subdomains.
inline constexpr std::array<std::string_view, 12> hosts = {
    "zoom.us",     "meet.google.com",    "teams.microsoft.com", "teams.live.com",  "webex.com", "whereby.com",
    "meet.jit.si", "facetime.apple.com", "chime.aws",           "gotomeeting.com", "around.co", "app.slack.com",
};

// Every link in the text, in text order: "scheme://…" links, and bare
// "host.tld/…" words, which are taken as https.
std::vector<std::string> links(std::string_view text);
// The link's host, lower-cased, without user, port or path; empty when none.
std::string host(std::string_view url);
bool isMeetingHost(std::string_view lowerCaseHost);

// The first http or https link to a meeting host: the URL field first, then
// the location, then the notes. Other schemes never count: the link is opened.
std::optional<std::string> joinURL(const std::optional<std::string>& url, const std::optional<std::string>& location,
                                   const std::optional<std::string>& notes);

}  // namespace MeetingLinks

}  // namespace brimlet
