/*
 * Orders texts by a locale's rules through ICU, with plain fallbacks when ICU cannot help. The
 * constructor builds one or two collators into an Impl that stays constant afterwards and is
 * shared by the copies of a Collation. compare asks the first collator alone, while
 * compareWithTieBreak starts from its answer and refines ties until only identical bytes are
 * equal.
 */
#include "core/text/Collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include "core/text/LocaleInfo.h"
#include "core/text/Text.h"

namespace brimlet {

struct Collation::Impl {
    Strength strength = Strength::full;
    // Null when ICU has no collation data; the code points decide then.
    std::unique_ptr<icu::Collator> collator;
    // The same locale with case counting, for ties of an ignoringCase order.
    std::unique_ptr<icu::Collator> caseSensitive;
};

namespace {

// An empty id gives the root order. Null on failure, which sends compare to its own fallback
// instead of failing construction.
std::unique_ptr<icu::Collator> makeCollator(const std::string& localeID, icu::Collator::ECollationStrength strength) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = localeID.empty() ? icu::Locale::getRoot() : icu::Locale(localeID.c_str());
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) return nullptr;
    collator->setStrength(strength);
    return collator;
}

std::weak_ordering ordering(UCollationResult result) {
    if (result == UCOL_LESS) return std::weak_ordering::less;
    if (result == UCOL_GREATER) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

std::weak_ordering compareWith(const icu::Collator& collator, std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = collator.compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                   icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    // A comparison that fails inside ICU is decided by bytes, so the caller still gets an order.
    return U_SUCCESS(status) ? ordering(result) : std::weak_ordering(a <=> b);
}

}  // namespace

Collation Collation::forCurrentLocale(Strength strength) {
    std::string id = LocaleInfo::currentLocaleID("LC_COLLATE");
    // LocaleInfo reports C, POSIX and an unset environment under this id; an empty id makes
    // makeCollator choose the root order.
    if (id == "en_US_POSIX") id.clear();
    return Collation(id, strength);
}

Collation::Collation(const std::string& localeID, Strength strength) {
    auto impl = std::make_shared<Impl>();
    impl->strength = strength;
    // Tertiary strength tells case apart; secondary stops at accents, so "note" and "NOTE" tie.
    impl->collator =
        makeCollator(localeID, strength == Strength::full ? icu::Collator::TERTIARY : icu::Collator::SECONDARY);
    // With full strength the first collator already counts case, so a second one would only repeat
    // it.
    if (strength == Strength::ignoringCase) impl->caseSensitive = makeCollator(localeID, icu::Collator::TERTIARY);
    impl_ = std::move(impl);
}

std::weak_ordering Collation::compare(std::string_view a, std::string_view b) const {
    if (impl_->collator) return compareWith(*impl_->collator, a, b);
    if (impl_->strength == Strength::ignoringCase) return Text::lowercased(a) <=> Text::lowercased(b);
    return a <=> b;
}

// With ignoringCase, "note" and "NOTE" tie in compare and the case-counting collator separates
// them. The bytes decide what is left, such as "é" as one code point or as "e" with a combining
// accent: the latter starts with 0x65 and comes before 0xC3.
std::strong_ordering Collation::compareWithTieBreak(std::string_view a, std::string_view b) const {
    std::weak_ordering primary = compare(a, b);
    if (primary < 0) return std::strong_ordering::less;
    if (primary > 0) return std::strong_ordering::greater;
    if (impl_->caseSensitive) {
        std::weak_ordering withCase = compareWith(*impl_->caseSensitive, a, b);
        if (withCase < 0) return std::strong_ordering::less;
        if (withCase > 0) return std::strong_ordering::greater;
    }
    // UTF-8 byte order is code point order.
    return a <=> b;
}

}  // namespace brimlet
