#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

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

}  // namespace brimlet::XcbSupport
