#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace brimlet {

// One setting as a control sees it: its key (the control's object name), the
// value now, and the write a user's change makes.
template <class T>
struct PrefBinding {
    std::string key;
    std::function<T()> get;
    std::function<void(T)> set;
};

}  // namespace brimlet

// The binding of the Preferences property `name` (setter set##Name).
#define BRIMLET_PREF(prefs, name, Name)                                                                            \
    ::brimlet::PrefBinding<std::decay_t<decltype((prefs).name())>> {                                               \
#name, [p = &(prefs)] { return p->name(); }, [p = &(prefs)](std::decay_t <decltype((prefs).name())>        \
                                                                        value) { p->set##Name(std::move(value)); } \
    }
