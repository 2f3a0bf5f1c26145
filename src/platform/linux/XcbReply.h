#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace brimlet::XcbReply {

// An xcb reply, freed with it.
template <class T>
std::unique_ptr<T, decltype(&std::free)> owned(T* reply) {
    return {reply, &std::free};
}

// The atom of a name, interned on `c`; 0 when the server does not answer.
inline uint32_t internAtom(xcb_connection_t* c, const char* name) {
    auto r =
        owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : 0;
}

}  // namespace brimlet::XcbReply
