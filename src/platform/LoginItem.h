#pragma once

#include <expected>
#include <string>

namespace brimlet {

// Starting the application when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    // A readable error when the change could not be made.
    virtual std::expected<void, std::string> setEnabled(bool enabled) = 0;
    virtual bool isEnabled() = 0;
};

}  // namespace brimlet
