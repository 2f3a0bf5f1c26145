#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/vdir/VdirCollection.h"

namespace brimlet {

class DefaultsStore;

// The folder that holds the user's calendars and reminders lists as vdirs
// (the layout the common CalDAV sync tools keep), shared by the calendar
// service and the reminders sync. Nothing here parses iCalendar: this is the
// folder structure only.
class VdirStoreRoot {
public:
    // The setting in the standard defaults domain; a text, "~" expanded.
    static constexpr std::string_view settingKey = "calendars.root";

    // The root the setting names, else the default `~/.calendars`.
    static VdirStoreRoot fromDefaults(const DefaultsStore& defaults);
    static std::filesystem::path defaultPath();

    explicit VdirStoreRoot(std::filesystem::path path, bool isDefault = false)
        : path_(std::move(path)), isDefault_(isDefault) {}

    const std::filesystem::path& path() const { return path_; }
    bool isDefault() const { return isDefault_; }

    // The root exists as a folder. A missing root (an unmounted drive, a
    // mistyped setting) is "unavailable": nothing is ever created inside it.
    bool isAvailable() const;
    // Creates the root only when it is the default path and missing; a
    // configured root is never created.
    std::expected<void, std::string> createIfDefault() const;

    // The collections, sorted by id: every folder directly under the root
    // that holds a `.ics` file or a `displayname` file; for any other folder
    // directly under the root, those of its own subfolders. Hidden folders and
    // links are passed over. Fails when the root (or a folder in it) cannot
    // be listed, so a caller never mistakes an unreadable root for an empty one.
    std::expected<std::vector<VdirCollection>, std::string> collections() const;
    // The collection with the id among collections(); never a path built from
    // the id. Nothing when it is not there (or the root is unreadable).
    std::optional<VdirCollection> collection(std::string_view id) const;

    // A new collection directly under the root: a folder named with a new
    // UUID, its `displayname` and `color` written. Fails on an unavailable root.
    std::expected<VdirCollection, std::string> createCollection(std::string_view displayName,
                                                                std::string_view color) const;

    // Reads one collection folder's `displayname` and `color`; the id as given.
    static VdirCollection describe(const std::filesystem::path& folder, std::string id);

private:
    std::filesystem::path path_;
    bool isDefault_ = false;
};

}  // namespace brimlet
