#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brimlet {

// Path operations on absolute file paths, shared by the tray and the
// clipboard so that every caller splits a name the same way. A name that
// begins with "." and has no other ".", or that ends with ".", has no
// extension ("/a/.profile", "/a/notes.").
namespace ItemPath {

// "/a/b.txt" → "b.txt"; trailing slashes are ignored; "/" → "/"; "" → "".
std::string lastComponent(std::string_view path);
// The extension of the last component, as written ("" when none).
std::string extension(std::string_view path);
// The last component without "." and its extension.
std::string baseName(std::string_view path);
// The path without its last component: "/a/b.txt" → "/a"; "/b" → "/".
std::string deletingLastComponent(std::string_view path);
// The folder joined with the name by exactly one "/".
std::string appending(std::string_view folder, std::string_view name);

// Whether `path` lies inside `folder`, judged on both paths made absolute
// and lexically normal. A path that climbs with ".." is never inside, so no
// spelling can make an outside file look like one of the folder's own.
bool isInside(std::string_view path, std::string_view folder);

// A path's exact bytes as a local file URL ("file:///r%E9sum%E9.txt"):
// file names are bytes, not always UTF-8, and JSON text cannot hold them.
std::string fileURL(std::string_view path);
// The exact path of a local file URL ("file:///…" or "file://localhost/…"),
// or nothing for any other URL or one with a NUL byte.
std::optional<std::string> pathFromFileURL(std::string_view url);

}  // namespace ItemPath

}  // namespace brimlet
