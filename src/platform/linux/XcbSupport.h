#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace brimlet::XcbSupport {

// An xcb reply, freed with the owner.
template <class T>
std::unique_ptr<T, decltype(&std::free)> reply(T* r) {
    return {r, &std::free};
}

// The atom of a name; 0 when the server cannot be asked.
inline uint32_t internAtom(xcb_connection_t* c, const char* name) {
    auto r =
        reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : 0;
}

// The atoms of several names, asked in one go: one round trip, not one each.
inline std::vector<uint32_t> internAtoms(xcb_connection_t* c, const std::vector<const char*>& names) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const char* name : names)
        cookies.push_back(xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name));
    std::vector<uint32_t> atoms;
    atoms.reserve(names.size());
    for (auto cookie : cookies) {
        auto r = reply(xcb_intern_atom_reply(c, cookie, nullptr));
        atoms.push_back(r ? r->atom : 0);
    }
    return atoms;
}

}  // namespace brimlet::XcbSupport
