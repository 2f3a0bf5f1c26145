#pragma once

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "support/X11Client.h"

namespace brimlet::test {

// A slave pointer of the server (Xvfb's XTEST pointer) with properties the
// test puts on it and takes off again.
struct PointerDevice {
    X11 x;
    std::optional<xcb_input_device_id_t> id;
    std::vector<xcb_atom_t> added;

    PointerDevice() {
        if (!x.ok()) return;
        auto r =
            reply(xcb_input_xi_query_device_reply(x.c, xcb_input_xi_query_device(x.c, XCB_INPUT_DEVICE_ALL), nullptr));
        if (!r) return;
        for (auto it = xcb_input_xi_query_device_infos_iterator(r.get()); it.rem; xcb_input_xi_device_info_next(&it))
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER) {
                id = it.data->deviceid;
                break;
            }
    }
    ~PointerDevice() {
        for (xcb_atom_t atom : added) xcb_input_xi_delete_property(x.c, *id, atom);
        xcb_flush(x.c);
    }
    xcb_atom_t atom(const char* name) {
        auto r = reply(xcb_intern_atom_reply(x.c, xcb_intern_atom(x.c, 0, std::strlen(name), name), nullptr));
        return r ? r->atom : 0;
    }
    template <class T>
    void set(const char* name, std::vector<T> values) {
        xcb_atom_t property = atom(name);
        added.push_back(property);
        // The request carries the items padded to four bytes, and xcb copies
        // that much from the buffer it is given.
        std::vector<uint8_t> padded((values.size() * sizeof(T) + 3) / 4 * 4);
        std::memcpy(padded.data(), values.data(), values.size() * sizeof(T));
        xcb_input_xi_change_property(x.c, *id, XCB_PROP_MODE_REPLACE, sizeof(T) * 8, property, XCB_ATOM_INTEGER,
                                     static_cast<uint32_t>(values.size()), padded.data());
        // A round trip: the server has the property before anyone asks.
        std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
    }
};

}  // namespace brimlet::test
