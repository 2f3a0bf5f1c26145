/*
 * Writes small calendar folders for tests: item() makes the collection's folder if needed, wraps
 * the components with ics() and stores the result as one file.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/text/Calendar.h"
#include "support/TestSupport.h"

namespace brimlet::test {

// One VCALENDAR around the given components, with CRLF line ends.
inline std::string ics(const std::string& components) {
    // The components must end with a newline of their own, or END:VCALENDAR would join their last
    // line. They use a bare \n, as the loop below puts a \r before each one.
    std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\n" + components + "END:VCALENDAR\n";
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

// A vdir tree in a temporary folder: root/<collection>/<name>.ics.
struct VdirTree {
    TempDir folder;
    std::filesystem::path root() const { return folder.path() / "calendars"; }

    std::filesystem::path collection(const std::string& name, const std::string& displayName = {},
                                     const std::string& color = {}) {
        auto path = root() / name;
        std::filesystem::create_directories(path);
        if (!displayName.empty()) writeFile(path / "displayname", displayName + "\n");
        if (!color.empty()) writeFile(path / "color", color + "\n");
        return path;
    }
    void item(const std::string& collectionName, const std::string& file, const std::string& components) {
        // Called without a display name or colour, so files of that kind written earlier stay as
        // they are.
        collection(collectionName);
        writeFile(root() / collectionName / (file + ".ics"), ics(components));
    }
};

}  // namespace brimlet::test
