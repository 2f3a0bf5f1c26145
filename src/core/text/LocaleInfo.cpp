/*
 * Reads the user's locale from the environment and asks ICU about its measurement system. The
 * environment is read again on each call, so a changed variable shows in the next result.
 */
#include "core/text/LocaleInfo.h"

#include <unicode/ulocdata.h>

#include <cstdlib>

namespace brimlet::LocaleInfo {

std::string currentLocaleID(const char* categoryVariable) {
    // The first variable that is set and not empty wins; an empty one counts as unset.
    for (const char* name : {"LC_ALL", categoryVariable, "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string id(value);
        // "en_US.UTF-8@euro" -> "en_US"
        size_t cut = id.find_first_of(".@");
        if (cut != std::string::npos) id.resize(cut);
        // Compared after the cut, so "C.UTF-8" counts as C too.
        if (id == "C" || id == "POSIX") return "en_US_POSIX";
        return id;
    }
    return "en_US_POSIX";
}

bool usesUSMeasurementSystem(const std::string& localeID) {
    UErrorCode status = U_ZERO_ERROR;
    UMeasurementSystem system = ulocdata_getMeasurementSystem(localeID.c_str(), &status);
    // The British system is a separate value in ICU and gives false, as does a failed lookup.
    return U_SUCCESS(status) && system == UMS_US;
}

bool currentLocaleUsesUSMeasurementSystem() {
    return usesUSMeasurementSystem(currentLocaleID("LC_MEASUREMENT"));
}

}  // namespace brimlet::LocaleInfo
