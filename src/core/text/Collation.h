#pragma once

#include <compare>
#include <memory>
#include <string>
#include <string_view>

namespace brimlet {

// The order of texts in a list sorted "A to Z" as the user's language reads
// it: "Äpfel" sorts among the a's in German and after "z" in Swedish.
// Immutable once made; one value may be shared between threads.
class Collation {
public:
    enum class Strength {
        ignoringCase,  // "note" and "NOTE" are equal; accents still count
        full,          // case counts too, lower case first where the locale says so
    };

    // The collation locale of the environment: LC_ALL, LC_COLLATE, then LANG.
    // The C and POSIX locales sort in the root order: their byte order would
    // put every capital before every lower-case letter.
    static Collation forCurrentLocale(Strength strength = Strength::full);
    // An ICU locale id ("de_DE", "sv"); "" and unknown locales sort in the
    // root order.
    explicit Collation(const std::string& localeID, Strength strength = Strength::full);

    // The locale's order alone: texts it does not tell apart are equivalent.
    std::weak_ordering compare(std::string_view a, std::string_view b) const;
    // The locale's order, then case and accents, then the code points: equal
    // only for the same bytes, so a sort never depends on the input order.
    std::strong_ordering compareWithTieBreak(std::string_view a, std::string_view b) const;

    // For std::sort and ordered containers: compareWithTieBreak(a, b) < 0.
    bool operator()(std::string_view a, std::string_view b) const { return compareWithTieBreak(a, b) < 0; }

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

}  // namespace brimlet
